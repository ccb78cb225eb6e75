#pragma once
// The files a run writes (--record, --trace, --dump, --audio-out,
// --screenshot) checked before anything is opened: none may be the store
// or a file the run reads (a mistyped option would overwrite the records),
// no two may be the same file, and each must be writable where it is, so a
// long run is not played through only to fail at its end.
#include <string>

#include "platform/headless/Options.h"

namespace platform {

// False with one line in `error` naming the option and the problem.
bool checkOutputPaths(const Options& options, std::string& error);

}  // namespace platform
