#pragma once
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Options.h"

namespace platform {

// Opens the window (or the offscreen surface), runs the frame loop until the
// window closes, a signal arrives or --frames is reached. Returns the exit
// code (0 clean, 1 no usable GL).
int runDesktop(const Options& options, NamedFiles files = {});

}  // namespace platform
