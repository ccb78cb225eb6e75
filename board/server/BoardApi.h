#pragma once
// The routes of the board (board/API.md), away from HTTP's own plumbing: a
// request in, an answer out. Every rejection is a 4xx with {"error": ...}
// that a player can read; nothing internal ever reaches an answer.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/core/SubmissionReader.h"
#include "board/core/TicketSigner.h"
#include "board/server/BoardOptions.h"
#include "board/server/Metrics.h"
#include "board/server/RateLimiter.h"
#include "board/server/TopPageCache.h"
#include "board/store/BoardStore.h"

namespace board {

struct ApiRequest {
    std::string method;
    std::string target;  // path and query
    std::string body;
    std::string contentEncoding;
    std::string origin;
    std::string client;  // the address requests are counted by
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string route;  // for the metrics: a fixed name, never the raw path
};

class BoardApi {
public:
    BoardApi(BoardStore& store, const TicketSigner& signer, const BoardOptions& options, Metrics& metrics,
             std::function<void()> jobAdded);

    ApiResponse handle(const ApiRequest& request);
    // The largest body any route takes, for the HTTP reader's cap.
    static constexpr size_t kMaxBody = 8 * 1024 * 1024;

private:
    ApiResponse route(const ApiRequest& request, const std::string& path, const std::string& query);
    ApiResponse ticket(const ApiRequest& request);
    ApiResponse submit(const ApiRequest& request);
    ApiResponse submissionState(const std::string& id);
    ApiResponse boardTop(const std::string& mode, const std::string& period, const std::string& query);
    ApiResponse boardPlayer(const std::string& mode, const std::string& period, const std::string& name);
    ApiResponse replay(const std::string& id);
    std::string topPage(const std::string& cacheKey);
    void addCors(const ApiRequest& request, ApiResponse& response) const;

    BoardStore& store_;
    const TicketSigner& signer_;
    const BoardOptions& options_;
    Metrics& metrics_;
    std::function<void()> jobAdded_;
    SubmissionReader reader_;
    RateLimiter perAddress_;
    RateLimiter ticketsPerAddress_;
    RateLimiter submissionsPerAddress_;
    RateLimiter submissionsPerKey_;
    // Declared last: its background thread asks the store through this API.
    TopPageCache topPages_;
};

}  // namespace board
