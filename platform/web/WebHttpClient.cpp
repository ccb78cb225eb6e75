/*
 * Sends HTTP requests through the page's script and brings the answers back to their callbacks.
 * send() files each callback under a fresh id, and poll() takes the waiting answers as JSON text
 * and uses that id to find the callback again. Callbacks run only inside poll(), on the caller's
 * turn.
 */
#include "platform/web/WebHttpClient.h"

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/JsonField.h"

namespace {

EM_JS(void, webBoardSend, (int id, const char* method, const char* url, const char* body),
      { Module.quillopBoard.send(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(body)); });

// The next answer copied into memory the caller frees, or 0.
EM_JS(char*, webBoardNext, (), {
    var text = Module.quillopBoard ? Module.quillopBoard.next() : null;
    if (!text) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});

// Even an empty text gets its one byte for the terminator, so the caller has memory to free either
// way.
EM_JS(char*, webBoardOrigin, (), {
    var text = Module.quillopBoard ? Module.quillopBoard.origin() : '';
    var size = lengthBytesUTF8(text) + 1;
    var memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});

}  // namespace

namespace platform {

void WebHttpClient::send(eng::HttpRequest request, Done done) {
    const int id = next_++;
    // Stored before the request leaves, so the id is known by the time an answer can be polled.
    waiting_[id] = std::move(done);
    webBoardSend(id, request.method.c_str(), request.url.c_str(), request.body.c_str());
}

void WebHttpClient::poll() {
    while (char* text = webBoardNext()) {
        const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
        std::free(text);
        if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_number_integer()) continue;
        auto it = waiting_.find(answer["id"].get<int>());
        if (it == waiting_.end()) continue;
        // Taken out of the map before the call: the callback may send another request, and
        // pending() no longer counts this one.
        Done done = std::move(it->second);
        waiting_.erase(it);
        eng::HttpResponse response;
        response.status = eng::jsonField(answer, "status", 0);
        response.body = eng::jsonField(answer, "body", "");
        response.problem = eng::jsonField(answer, "problem", "");
        response.retryAfter = eng::jsonField(answer, "retryAfter", 0);
        if (done) done(response);
    }
}

std::string WebHttpClient::pageBoardAddress() {
    char* origin = webBoardOrigin();
    std::string text = origin;
    std::free(origin);
    // rfind at position 0 tests the prefix only, so an origin text of "null" gives an empty
    // address.
    return text.rfind("http", 0) == 0 ? text + "/api/v1/" : "";
}

}  // namespace platform
