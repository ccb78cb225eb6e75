#pragma once
// The browser's HttpClient: fetch from the page's side (js/quillop-board.js)
// with the desktop's rules; answers are taken between frames.
#include <cstdint>
#include <map>

#include "engine/net/HttpClient.h"

namespace platform {

class WebHttpClient : public eng::HttpClient {
public:
    void send(eng::HttpRequest request, Done done) override;
    void poll() override;
    size_t pending() const override { return waiting_.size(); }
    // A page cannot wait: the answers come when the browser has them.
    void settle(int) override { poll(); }

    // The page's own origin with the board's path, "" outside a page.
    static std::string pageBoardAddress();

private:
    std::map<int, Done> waiting_;
    int next_ = 1;
};

}  // namespace platform
