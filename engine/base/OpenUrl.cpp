/*
 * Records each requested address before handing it to the installed opener, whose answer openURL
 * returns. With no opener the address is still recorded and the answer is false.
 */
#include "engine/base/OpenUrl.h"

namespace eng {

namespace {
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
std::vector<std::string>& opened() {
    static std::vector<std::string> v;
    return v;
}
}  // namespace

void setUrlOpener(UrlOpener o) {
    opener() = std::move(o);
}

UrlOpener urlOpener() {
    return opener();
}

bool openURL(const std::string& url) {
    opened().push_back(url);
    if (auto& o = opener()) return o(url);
    return false;
}

const std::vector<std::string>& openedUrls() {
    return opened();
}

}  // namespace eng
