/*
 * Lends connections and takes them back, keeping lent_ plus the idle ones within size_ under
 * mutex_. A Lease returns its connection when destroyed, and giveBack keeps it if it is still
 * usable.
 */
#include "board/store/postgresql/PgPool.h"

namespace board {

// A size below 1 would leave acquire waiting forever.
PgPool::PgPool(std::string url, int size) : url_(std::move(url)), size_(size < 1 ? 1 : size) {}

PgPool::Lease::~Lease() {
    if (conn_) pool_->giveBack(std::move(conn_));
}

PgPool::Lease PgPool::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || lent_ + static_cast<int>(idle_.size()) < size_; });
    // Counted before the lock is released, so threads connecting at once cannot exceed size_.
    ++lent_;
    if (!idle_.empty()) {
        std::unique_ptr<PgConnection> conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
    // Connecting takes a round trip or more: not under the lock.
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(url_));
    } catch (...) {
        lock.lock();
        --lent_;
        freed_.notify_one();
        throw;
    }
}

void PgPool::dropIdle() {
    // Outlives the lock, so connections close after it is released.
    std::vector<std::unique_ptr<PgConnection>> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(idle_);
        freed_.notify_all();
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> conn) {
    std::lock_guard lock(mutex_);
    --lent_;
    if (conn->usable()) idle_.push_back(std::move(conn));
    freed_.notify_one();
}

}  // namespace board
