#pragma once
// The platform's way to the network, for what the front end asks of a web
// service. A request never blocks the caller and its answer never arrives in
// the middle of a frame: the platform calls poll() between frames, and the
// handlers run there, on the main thread. Without a client installed nothing
// is sent at all.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::string body;  // sent as JSON when not empty
};

struct HttpResponse {
    // 0 when no answer came (no connection, a time-out, a refused address);
    // `problem` then says why in one line.
    int status = 0;
    std::string body;
    std::string problem;
    // Seconds the service asked us to wait (a 429's Retry-After), 0 if none.
    int retryAfter = 0;
    bool reached() const { return status != 0; }
};

class HttpClient {
public:
    using Done = std::function<void(const HttpResponse&)>;
    virtual ~HttpClient() = default;
    // Queues the request. Failures that may pass (no connection, a time-out,
    // the service busy or briefly broken) are tried again a few times with
    // growing pauses before `done` hears of them.
    virtual void send(HttpRequest request, Done done) = 0;
    // Runs the handlers of the requests that finished since the last call.
    virtual void poll() = 0;
    // Requests sent whose handlers have not run yet.
    virtual size_t pending() const = 0;
    // Waits up to `milliseconds` for the requests under way, running their
    // handlers. Only for runs without a player (scripts, tests) and for the
    // last moments before the program ends.
    virtual void settle(int milliseconds) = 0;
};

void setHttpClient(std::unique_ptr<HttpClient> client);
// nullptr when the platform has none.
HttpClient* httpClient();

// `text` with every byte outside [A-Za-z0-9-._~] written as %XX.
std::string urlEncode(const std::string& text);

}  // namespace eng
