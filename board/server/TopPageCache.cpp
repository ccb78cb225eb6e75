#include "board/server/TopPageCache.h"

#include <utility>

namespace board {

TopPageCache::TopPageCache(Make make, std::chrono::milliseconds maxAge,
                           std::function<Clock::time_point()> now)
    : make_(std::move(make)), maxAge_(maxAge), now_(std::move(now)), remaker_([this] { remakeLoop(); }) {}

TopPageCache::~TopPageCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    remaker_.join();
}

std::string TopPageCache::page(const std::string& key) {
    const Clock::time_point now = now_();
    {
        std::lock_guard lock(mutex_);
        auto it = pages_.find(key);
        if (it != pages_.end() && now - it->second.madeFrom < maxAge_) {
            Page& p = it->second;
            if (!p.remaking && now - p.madeFrom >= maxAge_ / 2) {
                p.remaking = true;
                toRemake_.push_back(key);
                wake_.notify_one();
            }
            return p.body;
        }
    }
    // A board nobody asked for in a second, or a remake that fell behind.
    std::string body = make_(key);
    keep(key, body, now);
    return body;
}

void TopPageCache::keep(const std::string& key, std::string body, Clock::time_point madeFrom) {
    std::lock_guard lock(mutex_);
    // Old days and weeks drop out rather than pile up.
    if (pages_.size() > 512 && !pages_.count(key)) pages_.clear();
    Page& p = pages_[key];
    p.remaking = false;
    // Two makers of one page (a reader and the background): the newer query wins.
    if (madeFrom >= p.madeFrom) {
        p.body = std::move(body);
        p.madeFrom = madeFrom;
    }
}

void TopPageCache::remakeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !toRemake_.empty(); });
        if (stopping_) return;
        const std::string key = std::move(toRemake_.front());
        toRemake_.pop_front();
        lock.unlock();
        const Clock::time_point started = now_();
        try {
            keep(key, make_(key), started);
        } catch (...) {
            // The page ages out and its next reader makes it, and answers the
            // failure as any read would.
            std::lock_guard again(mutex_);
            if (auto it = pages_.find(key); it != pages_.end()) it->second.remaking = false;
        }
        lock.lock();
    }
}

}  // namespace board
