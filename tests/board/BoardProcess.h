/*
 * Runs the server as a child process and talks to it over plain HTTP. BoardProcess::start sends
 * the child's standard error into a pipe, a reader thread gathers it in log_, and start polls that
 * text until the port is known. From then on get and post open one connection for each request.
 * The log is shared between the two threads under mutex_, and the child is reaped in start, in
 * stop or in the destructor, whichever sees its end.
 */
#pragma once
// A real quillop-board started by a test on 127.0.0.1 (a port it picks
// itself, read from its "listening" log line), and a small HTTP client.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace boardtest {

// A status of 0 means that no complete answer was read.
struct Reply {
    int status = 0;
    std::string body;
    std::map<std::string, std::string> headers;
    // With exceptions off, a body that is not JSON gives a discarded value instead of a throw, so
    // error() can test it with is_object.
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string error() const {
        nlohmann::json j = json();
        return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>()
                                                                              : "";
    }
};

// Failing to connect throws, while errors in sending or reading end up in ec. Each call uses its
// own connection and blocks until the answer is in.
inline Reply request(unsigned short port, const std::string& method, const std::string& target,
                     const std::string& body = "", const std::map<std::string, std::string>& headers = {}) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    // Sets Content-Length. A POST gets it even with an empty body, so the server knows that
    // nothing follows.
    if (method == "POST" || !body.empty()) req.prepare_payload();
    req.keep_alive(false);
    beast::error_code ec;
    // A server refusing a body it will not read may answer before it all
    // went out: the answer is what counts.
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limit for a response is smaller; 64 MiB leaves room for long replays and
    // logs of metrics.
    parser.body_limit(64 * 1024 * 1024);
    http::read(stream, buffer, parser, ec);
    Reply reply;
    if (ec) return reply;
    reply.status = static_cast<int>(parser.get().result_int());
    reply.body = parser.get().body();
    // Names are stored as the server spelled them, so lookups depend on case, and a repeated
    // header keeps its last value.
    for (const auto& field : parser.get())
        reply.headers[std::string(field.name_string())] = std::string(field.value());
    return reply;
}

class BoardProcess {
public:
    BoardProcess() = default;
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;
    // The kill comes first: the reader ends only once the child's side of the pipe is closed, and
    // destroying a thread that was not joined would terminate the test program.
    ~BoardProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
    }

    // Starts build/quillop-board with `args` and waits for it to listen.
    bool start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        // Port 0 lets the system pick a free port, so servers of parallel tests do not collide.
        std::vector<std::string> all = {QUILLOP_BUILD_DIR "/quillop-board", "--listen", "127.0.0.1:0"};
        all.insert(all.end(), args.begin(), args.end());
        // Made before fork: the child of a threaded test may only exec.
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, which must not change or go away before
        // execv.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // The server logs to standard error, which now leads into the pipe.
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // The parent has to give up its writing end, or the reader would never see the end of the
        // stream and every join would hang.
        close(fds[1]);
        reader_ = std::thread([this, fd = fds[0]] {
            char buf[4096];
            for (;;) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n <= 0) break;
                // The lock is held for the append and not for the blocking read, so start and
                // log() can get at the text while the server is quiet.
                std::lock_guard lock(mutex_);
                log_.append(buf, static_cast<size_t>(n));
            }
            close(fd);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                for (const std::string& line : lines()) {
                    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
                    if (j.is_object() && j.value("event", "") == "listening") {
                        port_ = j.value("port", 0);
                        return true;
                    }
                }
            }
            int status = 0;
            // WNOHANG returns 0 while the child runs. Once it has been reaped, pid_ is cleared so
            // that the destructor cannot signal a process that got the same number.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After 20 seconds the child may still be running; pid_ stays set, and the destructor ends
        // it.
        return false;
    }

    // SIGTERM and the exit code.
    int stop() {
        // A second call returns the code of the first. It is -1 if the child died from a signal or
        // never ran.
        if (pid_ <= 0) return exitCode_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // Joining after the child has ended lets log() return everything it wrote.
        if (reader_.joinable()) reader_.join();
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

    unsigned short port() const { return port_; }
    Reply get(const std::string& target, const std::map<std::string, std::string>& headers = {}) const {
        return request(port_, "GET", target, "", headers);
    }
    Reply post(const std::string& target, const std::string& body,
               const std::map<std::string, std::string>& headers = {}) const {
        return request(port_, "POST", target, body, headers);
    }
    std::string log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    // Takes no lock itself: the caller must hold mutex_.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < log_.size()) {
            size_t end = log_.find('\n', at);
            // A read may end in the middle of a line. The unfinished rest is left out and seen
            // whole on a later poll.
            if (end == std::string::npos) break;
            out.push_back(log_.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }

    pid_t pid_ = -1;
    int exitCode_ = -1;
    unsigned short port_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::string log_;
};

}  // namespace boardtest
