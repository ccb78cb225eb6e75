#pragma once
// The top pages of the boards, kept for a second. Most reads are of the same
// few pages; a page is made again in the background once it is half its age,
// so the threads answering HTTP serve the page they have while the database
// is asked, instead of every connection on a thread waiting for the query.
// A page is never served older than its age limit (counted from the moment
// its query started): if the background has not replaced it by then, the
// reader makes it itself.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace board {

class TopPageCache {
public:
    // `make` builds the body of a page from the database (key as given to
    // page()); it may throw, and then the page is made again on the next ask.
    using Make = std::function<std::string(const std::string& key)>;
    using Clock = std::chrono::steady_clock;
    // `now` is the clock pages age by (a test's own, to need no sleeps).
    TopPageCache(Make make, std::chrono::milliseconds maxAge,
                 std::function<Clock::time_point()> now = Clock::now);
    ~TopPageCache();
    TopPageCache(const TopPageCache&) = delete;
    TopPageCache& operator=(const TopPageCache&) = delete;

    std::string page(const std::string& key);

private:
    struct Page {
        std::string body;
        Clock::time_point madeFrom;  // when its query started
        bool remaking = false;
    };
    void keep(const std::string& key, std::string body, Clock::time_point madeFrom);
    void remakeLoop();

    Make make_;
    std::chrono::milliseconds maxAge_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Page> pages_;
    std::deque<std::string> toRemake_;
    bool stopping_ = false;
    std::thread remaker_;
};

}  // namespace board
