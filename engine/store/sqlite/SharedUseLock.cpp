#include "engine/store/sqlite/SharedUseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

SharedUseLock::SharedUseLock(const std::string& storePath, bool& othersPresent) {
    othersPresent = false;
    const std::string path = storePath + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // Alone when the lock can be had exclusively; then every copy keeps it
    // shared, so the next one to start finds it taken.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) othersPresent = errno == EWOULDBLOCK;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_SH);
    } while (rc != 0 && errno == EINTR);
}

SharedUseLock::~SharedUseLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
