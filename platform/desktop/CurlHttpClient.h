#pragma once
// The desktop's HttpClient: libcurl on a worker thread of its own, so no
// frame ever waits for the network. Certificates are verified, only http
// and https are spoken, answers are capped in size, and every request has a
// time limit.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/net/HttpClient.h"

class CurlHttpClient : public eng::HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;

    void send(eng::HttpRequest request, Done done) override;
    void poll() override;
    size_t pending() const override;
    void settle(int milliseconds) override;

    // Tries per request and the first pause between them (doubled each time).
    static constexpr int kAttempts = 3;
    static constexpr int kFirstPauseMs = 400;

private:
    struct Job {
        eng::HttpRequest request;
        Done done;
        eng::HttpResponse response;
    };
    void work();
    eng::HttpResponse perform(const eng::HttpRequest& request);
    // Sleeps up to `ms`, waking early when the client is going away.
    bool pause(int ms);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Job> queue_;
    std::deque<Job> done_;
    size_t pending_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};
