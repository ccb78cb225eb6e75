#pragma once
// Tells whether another process uses the same store file. Every copy of the
// game holds a shared advisory lock on "<store>.lock" for as long as it runs;
// a copy that starts while another holds it cannot take the lock exclusively
// for a moment, and so knows it is not alone. The kernel drops the lock of a
// process that dies, so a crash leaves no false alarm behind.
#include <string>

namespace eng {

class SharedUseLock {
public:
    // Locks "<storePath>.lock"; `othersPresent` tells whether another process
    // held it. A lock file that cannot be made (a read-only folder) just
    // leaves the question open: false.
    SharedUseLock(const std::string& storePath, bool& othersPresent);
    ~SharedUseLock();
    SharedUseLock(const SharedUseLock&) = delete;
    SharedUseLock& operator=(const SharedUseLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace eng
