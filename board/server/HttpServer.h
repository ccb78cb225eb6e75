#pragma once
// HTTP/1.1 through Boost.Beast, asynchronous: an open keep-alive connection
// costs a socket and a buffer, never a thread. Whole requests must arrive
// within the read timeout (a slow client is cut off), bodies are capped, and
// stop() takes no new connections, lets requests in flight finish and closes
// the idle ones.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "board/server/BoardApi.h"

namespace board {

class HttpSession;

class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, BoardApi& api, const BoardOptions& options, Metrics& metrics);

    // Binds; false with a line in `error`.
    bool listen(const std::string& host, unsigned short port, std::string& error);
    unsigned short port() const;
    void stop();

    // For sessions.
    BoardApi& api() { return api_; }
    Metrics& metrics() { return metrics_; }
    const BoardOptions& options() const { return options_; }
    bool stopping() const { return stopping_; }

private:
    void accept();

    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    BoardApi& api_;
    const BoardOptions& options_;
    Metrics& metrics_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::set<std::weak_ptr<HttpSession>, std::owner_less<std::weak_ptr<HttpSession>>> sessions_;
    std::atomic<int> open_{0};
    friend class HttpSession;
};

}  // namespace board
