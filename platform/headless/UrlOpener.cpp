#include "platform/headless/UrlOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/OpenUrl.h"
#include "platform/headless/UrlGate.h"

namespace platform {

bool isOpenableUrl(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 && url.size() > 8;
    const bool mail = url.rfind("mailto:", 0) == 0 && url.size() > 7;
    if (!web && !mail) return false;
    // No spaces or control characters: the address goes to another program
    // as one argument and must stay one address.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

void installDesktopUrlOpener(bool replaying) {
    auto gate = std::make_shared<UrlGate>(replaying);
    eng::setUrlOpener([gate, replaying](const std::string& url) {
        if (!isOpenableUrl(url)) {
            eng::logTagged(eng::LogLevel::Warning, "url",
                           "not opening \"%s\": only https: and mailto: addresses", url.c_str());
            return false;
        }
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        if (!gate->allow(now.count())) {
            eng::logTagged(eng::LogLevel::Info, "url", "not opening \"%s\": %s", url.c_str(),
                           replaying ? "a replay opens no links" : "a link opened less than a second ago");
            return false;
        }
        // Two forks: the opener runs detached and the game reaps the
        // middle process at once, so nothing waits and nothing lingers.
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            if (fork() == 0) {
                execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return true;
    });
}

}  // namespace platform
