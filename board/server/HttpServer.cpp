/*
 * Accepts TCP connections and gives each one a session that runs on a strand of its own. listen()
 * opens the port and starts the accept loop, in which each accept that completes asks for the
 * next, until stop() ends it. The sessions keep themselves alive through their pending callbacks;
 * the server holds only weak pointers, under the mutex, so that stop() can find those still there.
 */
#include "board/server/HttpServer.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <vector>

#include "board/server/HttpSession.h"
#include "board/server/Log.h"

namespace board {

namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpServer::HttpServer(net::io_context& io, BoardApi& api, const BoardOptions& options, Metrics& metrics)
    : io_(io), acceptor_(net::make_strand(io)), api_(api), options_(options), metrics_(metrics) {}

bool HttpServer::listen(const std::string& host, unsigned short port, std::string& error) {
    boost::system::error_code ec;
    const net::ip::address address = net::ip::make_address(host, ec);
    if (ec) {
        error = "'" + host + "' is not an IP address to listen on";
        return false;
    }
    const tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so `ec` still holds the first failure
    // below. Address reuse must be set before bind() to count.
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    accept();
    return true;
}

unsigned short HttpServer::port() const {
    boost::system::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void HttpServer::accept() {
    acceptor_.async_accept(net::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
        if (ec) {
            if (!stopping_ && ec != net::error::operation_aborted) {
                Log::warn("accept_failed", {{"detail", ec.message()}});
                accept();
            }
            return;
        }
        if (stopping_) return;
        if (open_ >= options_.maxConnections) {
            // Full: better a closed connection than a server out of sockets.
            socket.close(ec);
        } else {
            auto session = std::make_shared<HttpSession>(std::move(socket), *this);
            {
                std::lock_guard lock(mutex_);
                // Ended sessions leave expired pointers behind. With 40 connections open the sweep
                // waits for 81 entries, so the walk through the set is not paid for at every
                // accept.
                if (sessions_.size() > 64 && sessions_.size() > 2 * static_cast<size_t>(open_.load())) {
                    for (auto it = sessions_.begin(); it != sessions_.end();)
                        it = it->expired() ? sessions_.erase(it) : std::next(it);
                }
                sessions_.insert(session);
            }
            session->start();
        }
        accept();
    });
}

void HttpServer::stop() {
    stopping_ = true;
    // The accept handler runs on the acceptor's strand, so the closing is posted there too. A
    // pending accept then completes with operation_aborted, and the loop ends.
    net::post(acceptor_.get_executor(), [this] {
        boost::system::error_code ec;
        acceptor_.close(ec);
    });
    std::vector<std::shared_ptr<HttpSession>> live;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : sessions_)
            if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    for (auto& s : live) s->closeIfIdle();
}

}  // namespace board
