#pragma once
#include <string>

namespace platform {

// Only web and mail addresses are handed on; nothing else can reach the
// system's opener.
bool isOpenableUrl(const std::string& url);

// Installs the desktop opener: xdg-open, started directly (no shell), not
// waited for; at most once a second, and never while a replay plays.
void installDesktopUrlOpener(bool replaying = false);

}  // namespace platform
