#include "platform/headless/UrlOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/base/OpenUrl.h"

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

void installDesktopUrlOpener() {
    eng::setUrlOpener([](const std::string& url) {
        if (!isOpenableUrl(url)) {
            eng::logTagged(eng::LogLevel::Warning, "url",
                           "not opening \"%s\": only https: and mailto: addresses", url.c_str());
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
