#pragma once
// One client connection: reads requests one after another, answers each
// through the API, keeps the connection while the client wants it.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace board {

class HttpServer;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, HttpServer& server);
    ~HttpSession();
    void start();
    // Closes the connection if it is between requests (the server stopping).
    void closeIfIdle();

private:
    void waitForRequest();
    void readRequest();
    void readBody();
    void onRead(boost::beast::error_code ec);
    void answer();
    void close();
    // After refusing a request whose body was not read: stop sending, read and
    // drop what the client still sends for a moment, so it gets the answer
    // rather than a reset.
    void lingerThenClose();
    std::string clientAddress() const;

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    boost::beast::http::response<boost::beast::http::string_body> response_;
    boost::beast::http::response<boost::beast::http::empty_body> continue_;
    HttpServer& server_;
    std::string peer_;
    bool busy_ = false;
    size_t drained_ = 0;
    char drain_[16384];
    std::chrono::steady_clock::time_point started_;
};

}  // namespace board
