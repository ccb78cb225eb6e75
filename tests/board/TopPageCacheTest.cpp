// The top pages: the threads answering HTTP never wait for a remake while
// their page is young enough, and never serve one older than its age limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "board/server/TopPageCache.h"

namespace {

using namespace std::chrono_literals;

// A database whose answers are numbered, that can be held up or made to fail.
struct FakeBoard {
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;
    bool hold = false, fail = false;
    std::thread::id lastMaker;

    std::string make(const std::string& key) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !hold; });
        lastMaker = std::this_thread::get_id();
        if (fail) throw std::runtime_error("database gone");
        ++made;
        changed.notify_all();
        return key + " #" + std::to_string(made);
    }
    void waitMade(int n) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return made >= n; }));
    }
};

// The number of a page made for `key`, or -1 when it is another board's.
int number(const std::string& page, const std::string& prefix) {
    return page.rfind(prefix, 0) == 0 ? std::stoi(page.substr(prefix.size())) : -1;
}

TEST(TopPageCache, RemadeInTheBackgroundAndNeverServedPastItsAge) {
    FakeBoard db;
    // The pages' own clock, moved by hand: a loaded machine's sleeps say nothing of it.
    std::atomic<int64_t> nowMs{0};
    auto later = [&nowMs](int64_t ms) { nowMs += ms; };
    board::TopPageCache cache(
        [&db](const std::string& key) { return db.make(key); }, 1000ms,
        [&nowMs] { return board::TopPageCache::Clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    EXPECT_EQ(cache.page("story/all?100"), "story/all?100 #1") << "the first ask makes it";
    EXPECT_EQ(cache.page("story/all?100"), "story/all?100 #1");
    EXPECT_EQ(db.made, 1);

    // Past half its age: the reader gets the page it has, the next comes
    // from another thread.
    later(600);
    EXPECT_EQ(cache.page("story/all?100"), "story/all?100 #1");
    db.waitMade(2);
    EXPECT_NE(db.lastMaker, std::this_thread::get_id());
    // The remake is counted before the cache keeps it: until then readers
    // still get #1 (the clock stands still, so nothing else is asked for).
    // Going on with #1 kept would leave the next ask to make the page on this
    // thread while the board is held up by this very thread.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (cache.page("story/all?100") != "story/all?100 #2" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(cache.page("story/all?100"), "story/all?100 #2");

    // A remake held up past the age limit: the reader makes the page itself.
    later(600);
    {
        std::lock_guard lock(db.mutex);
        db.hold = true;
    }
    EXPECT_EQ(cache.page("story/all?100"), "story/all?100 #2");
    later(500);
    {
        std::lock_guard lock(db.mutex);
        db.hold = false;
        db.fail = true;
    }
    db.changed.notify_all();
    EXPECT_THROW(cache.page("story/all?100"), std::runtime_error)
        << "an old page is not served in place of the failure";
    {
        std::lock_guard lock(db.mutex);
        db.fail = false;
    }
    // The held-up background remake may land before or after this ask (it
    // woke to the failure or to the cleared flag): either way the page is a
    // new one, never the old #2.
    EXPECT_GE(number(cache.page("story/all?100"), "story/all?100 #"), 3);
    EXPECT_GE(number(cache.page("infinity/all?100"), "infinity/all?100 #"), 4) << "each board its own page";
}

}  // namespace
