#pragma once
#include <functional>
#include <string>
#include <vector>

namespace eng {

// The platform installs the opener; headless runs record the addresses only.
using UrlOpener = std::function<bool(const std::string& url)>;
void setUrlOpener(UrlOpener opener);
// The opener installed now (empty for none), to put back after a while
// without one.
UrlOpener urlOpener();
bool openURL(const std::string& url);
// Every address asked for in this process (tests read it).
const std::vector<std::string>& openedUrls();

}  // namespace eng
