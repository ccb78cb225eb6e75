/*
 * Serves one connection as a chain of asynchronous steps: wait for a first byte, read the header,
 * read the body, answer, and wait again if the connection is kept. Each pending callback holds a
 * shared pointer to the session, so the session lives while an operation is outstanding and is
 * destroyed once a step starts no other. The steps run on the socket's strand, which is why the
 * parser, the buffers and the busy flag need no lock.
 */
#include "board/server/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "board/server/HttpServer.h"
#include "board/server/Log.h"

namespace board {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

HttpSession::HttpSession(net::ip::tcp::socket socket, HttpServer& server)
    : stream_(std::move(socket)), server_(server) {
    ++server_.open_;
    beast::error_code ec;
    // Asked once and kept, since a socket whose client has gone can no longer tell its peer.
    const auto endpoint = stream_.socket().remote_endpoint(ec);
    peer_ = ec ? "unknown" : endpoint.address().to_string();
}

HttpSession::~HttpSession() {
    --server_.open_;
}

void HttpSession::start() {
    // The caller is on the acceptor's strand; this moves to the session's own. It cannot be done
    // in the constructor, because shared_from_this() needs a shared pointer that already owns the
    // object.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->waitForRequest(); });
}

void HttpSession::closeIfIdle() {
    // Called from outside the strand, so the flag is read in a posted step. A busy session is left
    // alone: answer() sees the server stopping and closes after its response.
    net::post(stream_.get_executor(), [self = shared_from_this()] {
        if (!self->busy_) self->close();
    });
}

void HttpSession::close() {
    beast::error_code ec;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
}

void HttpSession::lingerThenClose() {
    beast::error_code ec;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
    if (ec || drained_ > BoardApi::kMaxBody) return close();
    // Set on the first round only, so the two seconds cover the whole drain and a slow sender
    // cannot renew them. The `n + 1` below keeps `drained_` above zero from then on.
    if (drained_ == 0) stream_.expires_after(std::chrono::seconds(2));
    stream_.async_read_some(net::buffer(drain_),
                            [self = shared_from_this()](beast::error_code e, std::size_t n) {
                                if (e) return self->close();
                                self->drained_ += n + 1;
                                self->lingerThenClose();
                            });
}

void HttpSession::waitForRequest() {
    if (server_.stopping()) return close();
    // A client may send its next request without waiting for the answer. Those bytes are already
    // here, and waiting on the socket for them could last until the timeout.
    if (buffer_.size() > 0) return readRequest();
    // Between requests a client may wait as long as the idle timeout; once
    // its first byte arrives, the whole request has the read timeout.
    stream_.expires_after(std::chrono::seconds(server_.options().idleTimeout));
    stream_.async_read_some(buffer_.prepare(8192),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                if (ec) return self->close();
                                self->buffer_.commit(n);
                                self->readRequest();
                            });
}

void HttpSession::readRequest() {
    busy_ = true;
    started_ = std::chrono::steady_clock::now();
    // A parser reads one message only, so each request gets a new one. References into the
    // previous request end here.
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(BoardApi::kMaxBody);
    stream_.expires_after(std::chrono::seconds(server_.options().readTimeout));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                // A request without a body is complete after its header and goes
                                // straight to onRead().
                                if (ec || self->parser_->is_done()) return self->onRead(ec);
                                self->readBody();
                            });
}

void HttpSession::readBody() {
    // curl and most HTTP libraries ask before sending a large body, then
    // wait a second for the go-ahead: give it at once.
    const auto& request = parser_->get();
    const bool expects = beast::iequals(request[http::field::expect], "100-continue");
    auto read = [self = shared_from_this()] {
        http::async_read(self->stream_, self->buffer_, *self->parser_,
                         [self](beast::error_code ec, std::size_t) { self->onRead(ec); });
    };
    if (!expects) return read();
    // A member, not a local: async_write() refers to the message until its handler runs.
    continue_ = {http::status::continue_, request.version()};
    http::async_write(stream_, continue_,
                      [self = shared_from_this(), read](beast::error_code ec, std::size_t) {
                          if (ec) return self->close();
                          read();
                      });
}

void HttpSession::onRead(beast::error_code ec) {
    // The client has gone or its time is up, so nothing is sent; the 408 exists only in the
    // metrics.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset || ec == net::error::eof) {
        if (ec == beast::error::timeout) server_.metrics().request("timeout", 408, 0);
        return close();
    }
    if (ec) {
        int status = 400;
        std::string message = "the request is not HTTP/1.1 this board reads";
        if (ec == http::error::body_limit) {
            status = 413;
            message = "the body is larger than " + std::to_string(BoardApi::kMaxBody) + " bytes";
        } else if (ec == http::error::header_limit) {
            status = 431;
            message = "the request's header is too large";
        }
        // After a parse error the start of a next request cannot be found, so this answer ends the
        // connection. The version is set to 11 (HTTP/1.1) outright, as the request's own may not
        // have been read. `busy_` stays true, so closeIfIdle() does not cut the answer off.
        response_ = {};
        response_.result(static_cast<http::status>(status));
        response_.version(11);
        response_.set(http::field::content_type, "application/json");
        response_.set(http::field::connection, "close");
        response_.body() = nlohmann::json({{"error", message}}).dump();
        response_.prepare_payload();
        response_.keep_alive(false);
        server_.metrics().request("bad_request", status, 0);
        stream_.expires_after(std::chrono::seconds(server_.options().readTimeout));
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code, std::size_t) {
            self->lingerThenClose();
        });
        return;
    }
    answer();
}

std::string HttpSession::clientAddress() const {
    const auto& proxies = server_.options().trustedProxies;
    // The header is believed only from a listed proxy; from another peer it is just text the
    // client chose.
    if (std::find(proxies.begin(), proxies.end(), peer_) == proxies.end()) return peer_;
    // Behind our own proxy the client is the last address it added.
    const auto& request = parser_->get();
    auto it = request.find("X-Forwarded-For");
    if (it == request.end()) return peer_;
    std::string list(it->value());
    const size_t comma = list.rfind(',');
    std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
    // From "a, b" the part after the comma is " b", trimmed to "b". If there are only spaces, this
    // erases them all, npos + 1 below wraps to 0, and the empty result falls back to the peer's
    // address.
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last.empty() || last.size() > 64 ? peer_ : last;
}

void HttpSession::answer() {
    const auto& request = parser_->get();
    ApiRequest in;
    in.method = std::string(request.method_string());
    in.target = std::string(request.target());
    in.body = request.body();
    in.contentEncoding = std::string(request[http::field::content_encoding]);
    in.origin = std::string(request[http::field::origin]);
    in.client = clientAddress();
    ApiResponse out = server_.api().handle(in);

    response_ = {};
    response_.result(static_cast<http::status>(out.status));
    response_.version(request.version());
    response_.set(http::field::server, "quillop-board");
    if (out.status != 204) response_.set(http::field::content_type, out.contentType);
    response_.set(http::field::cache_control, "no-store");
    response_.set("X-Content-Type-Options", "nosniff");
    // Set after the defaults, so a header from the API replaces one of the same name.
    for (const auto& [name, value] : out.headers) response_.set(name, value);
    response_.body() = std::move(out.body);
    response_.prepare_payload();
    // Needs the version set above, which decides how keep-alive is written in the header. The
    // write handler reads the same setting back to choose between closing and waiting.
    response_.keep_alive(request.keep_alive() && !server_.stopping());
    // Counted before the answer goes out: a client that has its answer sees
    // it counted in the next /metrics.
    server_.metrics().request(
        out.route, out.status,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
    stream_.expires_after(std::chrono::seconds(server_.options().readTimeout));
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->busy_ = false;
        if (ec || !self->response_.keep_alive()) return self->close();
        self->waitForRequest();
    });
}

}  // namespace board
