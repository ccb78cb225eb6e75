/*
 * Carries HTTP requests from the caller's thread to one worker and brings the answers back. send
 * queues a job, work takes jobs in order and runs perform up to kAttempts times for each, and poll
 * or settle then runs the callbacks on the thread that calls them. The two queues and the pending
 * count are shared under mutex_; wake_ rouses the worker and finished_ rouses settle. Jobs still
 * held at destruction are dropped without their callbacks.
 */
#include "platform/desktop/CurlHttpClient.h"

#include <curl/curl.h>

#include <chrono>

namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr long kTimeoutMs = 15000;
// A replay of a long game is the largest answer the board gives.
constexpr size_t kMaxAnswerBytes = 8u << 20;

struct Transfer {
    std::string body;
    bool tooLarge = false;
    const bool* stopping = nullptr;
};

// Returning fewer bytes than offered makes libcurl abort with a write error; tooLarge lets perform
// tell that from other failures. A body of exactly 8388608 bytes still passes.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > kMaxAnswerBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A nonzero return makes libcurl abort the transfer, so the destructor's join need not wait out
// the 15 s limit.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    return transfer->stopping && *transfer->stopping ? 1 : 0;
}

size_t header(char* data, size_t size, size_t count, void* user) {
    auto* retryAfter = static_cast<int*>(user);
    // libcurl passes header data without a closing zero; the copy gives atoi one to stop at.
    const std::string line(data, size * count);
    constexpr const char* kName = "retry-after:";
    if (line.size() > 12) {
        std::string name = line.substr(0, 12);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // "Retry-After: 30" gives 30; the header's date form starts with a day name, so it gives
        // 0.
        if (name == kName) *retryAfter = std::atoi(line.c_str() + 12);
    }
    return size * count;
}

// Worth another try: no answer, or the service says it is briefly unable.
bool passing(const eng::HttpResponse& r) {
    return r.status == 0 || r.status == 502 || r.status == 503 || r.status == 504;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    worker_ = std::thread([this] { work(); });
}

CurlHttpClient::~CurlHttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, or the worker could test its condition, miss the notify and sleep on
        // while join waits.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    curl_global_cleanup();
}

void CurlHttpClient::send(eng::HttpRequest request, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({std::move(request), std::move(done), {}});
        ++pending_;
    }
    wake_.notify_all();
}

void CurlHttpClient::poll() {
    std::deque<Job> finished;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished.swap(done_);
    }
    // Callbacks run with the mutex free, because one that calls send would otherwise lock it
    // twice.
    for (Job& job : finished) {
        if (job.done) job.done(job.response);
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted down after the callback, so a follow-up sent from it takes the count from 1 to 2
        // to 1 and settle keeps waiting.
        --pending_;
    }
}

size_t CurlHttpClient::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

void CurlHttpClient::settle(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        poll();
        std::unique_lock<std::mutex> lock(mutex_);
        if (pending_ == 0) return;
        // The second look at done_ gives an answer that lands right at the deadline one more poll.
        if (done_.empty() && finished_.wait_until(lock, until) == std::cv_status::timeout && done_.empty())
            return;
    }
}

bool CurlHttpClient::pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // send notifies wake_ too; the condition ignores that, so a new request doesn't cut the pause
    // short.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    return !stopping_;
}

void CurlHttpClient::work() {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        int wait = kFirstPauseMs;
        for (int attempt = 1;; ++attempt) {
            job.response = perform(job.request);
            // Pauses of 400 and 800 ms separate the three tries; the third answer is kept whatever
            // it is.
            if (!passing(job.response) || attempt == kAttempts || !pause(wait)) break;
            wait *= 2;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(std::move(job));
        }
        finished_.notify_all();
    }
}

eng::HttpResponse CurlHttpClient::perform(const eng::HttpRequest& request) {
    eng::HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.problem = "the network library did not start";
        return response;
    }
    Transfer transfer;
    transfer.stopping = &stopping_;
    char error[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is handed back with its own 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Signal-based timeouts would affect the whole process, which doesn't suit a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quillop/" QUILLOP_VERSION);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.retryAfter);
    // Without this libcurl doesn't call the progress callback.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    if (request.method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the request must outlive the transfer;
        // the explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode rc = curl_easy_perform(curl);
    // CURLE_OK means the exchange completed, so a 404 or 503 lands here too.
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        response.body = std::move(transfer.body);
    } else if (transfer.tooLarge) {
        response.problem = "the answer was larger than " + std::to_string(kMaxAnswerBytes >> 20) + " MB";
    } else {
        response.problem = error[0] ? error : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}
