#pragma once
// The game in the page's canvas: WebGL through the GL ES 2 renderer, the
// fixed-step loop on the browser's animation frames, input, the page's
// lifecycle and the store in the browser's storage.
#include <string>

#include "platform/headless/Options.h"

namespace platform {

// Starts the game and returns at once; the browser's animation frames drive
// it from then on. Returns non-zero when it could not start.
int runWeb(const Options& options);

// The state dump of the page's game ("" before it runs).
std::string webDumpState();

// pagehide: the page is put away or closed (the background hook, if the
// page was not hidden before, and the store committed); pageshow: back.
void webPageHidden();
void webPageShown();
// The phone on its side (true) or upright again.
void webSetTurned(bool turned);
// Android's Back: true when it opened the game's pause menu.
bool webBack();

}  // namespace platform
