/*
 * Turns a request that has already been read off the wire into an answer for the score boards.
 * handle() cuts the target into path and query, route() picks a method by them, and exceptions
 * become 503 or 500 answers before the CORS headers go on. Getting a score in takes two requests:
 * ticket() signs a mode, a board, a seed and the time, and submit() later holds a replay against
 * that ticket, claims the player's name, stores the submission and calls jobAdded_. The remaining
 * methods read the store, and board pages come through topPages_, which calls back into topPage().
 */
#include "board/server/BoardApi.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/core/Boards.h"
#include "board/core/Codec.h"
#include "board/core/PlayerName.h"
#include "board/server/Log.h"
#include "platform/headless/Replay.h"

#ifndef QUILLOP_VERSION
#define QUILLOP_VERSION "unknown"
#endif

namespace board {

namespace {

// Whole seconds, the unit in which ticketLifetime and frameTolerance are compared with a ticket's
// age.
int64_t unixNow() {
    return static_cast<int64_t>(std::time(nullptr));
}

ApiResponse json(int status, const nlohmann::json& body, const char* route) {
    ApiResponse r;
    r.status = status;
    // Bytes that are not valid UTF-8 become the replacement character. The default handler would
    // throw instead, for example when a field name cut at 32 bytes ends inside a character, and
    // the 400 would turn into a 500.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    r.route = route;
    return r;
}

ApiResponse error(int status, const std::string& message, const char* route) {
    return json(status, {{"error", message}}, route);
}

ApiResponse tooMany(int retryAfter, const char* route) {
    ApiResponse r = error(429, "too many requests; try again in " + std::to_string(retryAfter) + " s", route);
    r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return r;
}

// Starts at 1 to pass the leading slash and keeps empty parts, so a trailing slash counts:
// "/api/v1/boards/" gives api, v1, boards and "". route() tells its routes apart by that count.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 1;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// Gives nullopt when an escape is cut short or malformed, and leaves a '+' as it is. It has to run
// after split(), so that a "%2F" inside a name becomes a slash in the name and not a path
// separator.
std::optional<std::string> percentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        int v = 0;
        // Two characters must follow the '%': in "a%4" i is 1 and the size 3, so 3 >= 3 refuses
        // it.
        if (i + 2 >= s.size()) return std::nullopt;
        auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
        // The end check catches a half-read pair: "%4g" parses as 4 without an error but stops one
        // character early.
        if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

// Takes 1 to 64 characters of the URL-safe base64 alphabet, the encoding submit() uses for its
// ids. Other text gets its 404 without a query to the store.
bool isId(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// The fixed context goes in as the hash's key, so one player key gives the same text on each call.
// That text is what claimName() knows a player by and what submissionsPerKey_ counts, so a change
// to the context or the length would make returning players look like strangers.
std::string keyHash(const std::string& keyBytes) {
    unsigned char out[32];
    static const std::string context = "quillop-board player key";
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(keyBytes.data()),
                       keyBytes.size(), reinterpret_cast<const unsigned char*>(context.data()),
                       context.size());
    return toBase64Url(std::string(reinterpret_cast<const char*>(out), sizeof out));
}

// One shape for a board row, shared by topPage() and boardPlayer(), so a client can read both
// answers with the same code.
nlohmann::json entryJson(const Entry& e) {
    return {{"rank", e.rank}, {"name", e.name},   {"score", e.score},
            {"id", e.id},     {"level", e.level}, {"stage", e.stage}};
}

}  // namespace

// The store, signer, options and metrics are kept as references and must outlive this object. The
// page loader captures this, so the object must also stay where it was built.
BoardApi::BoardApi(BoardStore& store, const TicketSigner& signer, const BoardOptions& options,
                   Metrics& metrics, std::function<void()> jobAdded)
    : store_(store),
      signer_(signer),
      options_(options),
      metrics_(metrics),
      jobAdded_(std::move(jobAdded)),
      perAddress_(options.requestsPerMinute),
      ticketsPerAddress_(options.ticketsPerMinute),
      submissionsPerAddress_(options.submissionsPerMinute),
      submissionsPerKey_(options.keySubmissionsPerMinute),
      topPages_([this](const std::string& key) { return topPage(key); }, std::chrono::milliseconds(1000)) {}

void BoardApi::addCors(const ApiRequest& request, ApiResponse& response) const {
    if (request.origin.empty()) return;
    const auto& allowed = options_.corsOrigins;
    // The match is on the whole string, scheme and port included. An origin that is not listed
    // still gets its answer, but without these headers a browser keeps it from the calling page.
    if (std::find(allowed.begin(), allowed.end(), request.origin) == allowed.end()) return;
    response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
    // The header above differs from origin to origin, so a shared cache must not hand one origin's
    // copy to another.
    response.headers.emplace_back("Vary", "Origin");
    // Scripts can read just a few headers across origins by default; these two, set by tooMany()
    // and replay(), have to be named.
    response.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After, Quillop-Replay-Version");
}

ApiResponse BoardApi::handle(const ApiRequest& request) {
    const size_t q = request.target.find('?');
    // Without a '?' q is npos, and substr(0, npos) is the whole target.
    const std::string path = request.target.substr(0, q);
    const std::string query = q == std::string::npos ? "" : request.target.substr(q + 1);
    ApiResponse response;
    try {
        response = route(request, path, query);
    } catch (const BoardStoreError& e) {
        // The detail goes to the log and the client gets a fixed sentence. The path is cut to 64
        // bytes because the client chooses its length.
        Log::error("store_error", {{"route", path.substr(0, 64)}, {"detail", e.what()}});
        response = error(503, "the board is unavailable just now; try again later", "error");
        response.headers.emplace_back("Retry-After", "5");
    } catch (const std::exception& e) {
        // A fault of ours: one request fails, the server goes on.
        Log::error("internal_error", {{"route", path.substr(0, 64)}, {"detail", e.what()}});
        response = error(500, "the board could not answer this request", "error");
    }
    // Done after the handlers, so that a page on a listed origin can read the 503 and 500 answers
    // too.
    addCors(request, response);
    return response;
}

// The order decides what is counted: health, metrics, unknown prefixes and preflights are answered
// before the limiter, while any other request under /api/v1/ uses up some of its address's
// allowance, even if it ends in a 404 or 405.
ApiResponse BoardApi::route(const ApiRequest& request, const std::string& path, const std::string& query) {
    if (request.method == "GET" && path == "/healthz") return json(200, {{"status", "ok"}}, "healthz");
    if (request.method == "GET" && path == "/metrics") {
        ApiResponse r;
        // The queue length is asked of the store on each scrape, so a store error here makes the
        // scrape fail with a 503 as well.
        r.body = metrics_.text(store_.queueLength());
        r.contentType = "text/plain; version=0.0.4";
        r.route = "metrics";
        return r;
    }
    if (path.rfind("/api/v1/", 0) != 0) return error(404, "no such route", "unknown");
    // A preflight without an Origin is refused too, since the list built from the settings holds
    // no empty entry.
    if (request.method == "OPTIONS") {
        const auto& allowed = options_.corsOrigins;
        if (std::find(allowed.begin(), allowed.end(), request.origin) == allowed.end())
            return error(403, "this origin may not call the board", "preflight");
        // Access-Control-Allow-Origin is missing here because addCors() adds it in handle().
        ApiResponse r;
        r.status = 204;
        r.route = "preflight";
        r.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                     {"Access-Control-Allow-Headers", "Content-Type, Content-Encoding"},
                     {"Access-Control-Max-Age", "600"}};
        return r;
    }
    // take() gives 0 when the request may pass and otherwise the seconds to wait, which tooMany()
    // puts in both the message and the header.
    if (int wait = perAddress_.take(request.client)) return tooMany(wait, "limited");

    const std::vector<std::string> parts = split(path);  // api, v1, ...
    const size_t n = parts.size();
    const std::string what = n > 2 ? parts[2] : "";
    const bool get = request.method == "GET", post = request.method == "POST";
    if (what == "tickets" && n == 3) return post ? ticket(request) : error(405, "use POST", "tickets");
    if (what == "submissions" && n == 3)
        return post ? submit(request) : error(405, "use POST", "submissions");
    if (what == "submissions" && n == 4)
        return get ? submissionState(parts[3]) : error(405, "use GET", "submission");
    if (what == "boards" && n == 5)
        return get ? boardTop(parts[3], parts[4], query) : error(405, "use GET", "board");
    // For example "/api/v1/boards/story/daily/players/Ann" splits into seven parts, with the mode
    // in parts[3], the period in parts[4] and the name in parts[6].
    if (what == "boards" && n == 7 && parts[5] == "players") {
        std::optional<std::string> name = percentDecoded(parts[6]);
        if (!name) return error(400, "the player's name is not percent-encoded properly", "player");
        return get ? boardPlayer(parts[3], parts[4], *name) : error(405, "use GET", "player");
    }
    if (what == "replays" && n == 4) return get ? replay(parts[3]) : error(405, "use GET", "replay");
    return error(404, "no such route", "unknown");
}

// Expects an object with exactly the fields "mode" and "board". The signed ticket holds all that
// submit() checks later, so nothing is written to the store here.
ApiResponse BoardApi::ticket(const ApiRequest& request) {
    if (int wait = ticketsPerAddress_.take(request.client)) return tooMany(wait, "tickets");
    if (request.body.size() > 4096) return error(413, "the body is too large", "tickets");
    // With exceptions off, bad JSON comes back as a discarded value; a throw would reach handle()
    // and be answered as a 500.
    nlohmann::json j = nlohmann::json::parse(request.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return error(400, "the body is not a JSON object", "tickets");
    for (const auto& [key, value] : j.items())
        if (key != "mode" && key != "board")
            return error(400, "unknown field '" + key.substr(0, 32) + "'", "tickets");
    const auto mode = j.find("mode"), boardIt = j.find("board");
    // The type is tested before get(), which throws on anything but a string.
    if (mode == j.end() || !mode->is_string() || !isMode(mode->get<std::string>()))
        return error(400, "'mode' is \"story\" or \"infinity\"", "tickets");
    if (boardIt == j.end() || !boardIt->is_string() || !isTicketBoard(boardIt->get<std::string>()))
        return error(400, "'board' is \"all\" or \"daily\"", "tickets");
    Ticket t;
    t.mode = mode->get<std::string>();
    t.board = boardIt->get<std::string>();
    t.issuedAt = unixNow();
    t.nonce = signer_.newNonce();
    // The daily seed comes from the UTC day and the signer's secret, with nothing from the request
    // in it. The day goes into the ticket as well, so a game handed in after midnight still
    // carries the day it was started for.
    if (t.board == "daily") {
        t.day = utcDay(t.issuedAt);
        t.seed = dailySeed(t.day, signer_.secret());
    } else {
        // The server picks every seed, so nobody shops for a lucky one.
        t.seed = randombytes_random();
    }
    return json(200, {{"ticket", signer_.sign(t)}, {"seed", t.seed}}, "tickets");
}

// Runs the checks that need no store first, and claims the name and uses up the ticket last, so a
// submission refused earlier changes nothing in the store. The 202 means stored, not verified; the
// client asks submissionState() for the outcome.
ApiResponse BoardApi::submit(const ApiRequest& request) {
    constexpr const char* kRoute = "submissions";
    if (int wait = submissionsPerAddress_.take(request.client)) return tooMany(wait, kRoute);
    std::string unpacked;
    // Points at whichever body applies, so a plain one is not copied.
    const std::string* body = &request.body;
    if (!request.contentEncoding.empty() && request.contentEncoding != "identity") {
        if (request.contentEncoding != "gzip") return error(415, "bodies are plain or gzip", kRoute);
        // The cap holds for the unpacked size, so a small gzip body cannot grow past kMaxBody in
        // memory.
        switch (gunzip(request.body, kMaxBody, unpacked)) {
            case GunzipResult::Ok:
                break;
            case GunzipResult::TooLarge:
                return error(413, "the body unpacks to more than " + std::to_string(kMaxBody) + " bytes",
                             kRoute);
            case GunzipResult::Damaged:
                return error(400, "the body is not a gzip stream", kRoute);
        }
        body = &unpacked;
    }
    Rejection rejection;
    std::optional<SubmissionBody> s = reader_.read(*body, rejection);
    if (!s) return error(rejection.status, rejection.error, kRoute);

    std::optional<Ticket> t = signer_.verify(s->ticket);
    if (!t) return error(400, "the ticket is not one this board gave out", kRoute);
    const int64_t now = unixNow();
    // An age equal to the lifetime still passes: with 21600 seconds, 21600 is accepted and 21601
    // is refused.
    if (now - t->issuedAt > options_.ticketLifetime) return error(422, "the ticket has expired", kRoute);
    // The strings must be equal, with no notion of compatible versions. A build that does not
    // define QUILLOP_VERSION accepts replays marked "unknown".
    if (s->header.version != QUILLOP_VERSION)
        return error(422,
                     "the replay was recorded by quillop " + s->header.version.substr(0, 32) +
                         "; this board verifies quillop " QUILLOP_VERSION,
                     kRoute);
    if (s->header.seed != t->seed) return error(422, "the replay's seed is not the ticket's", kRoute);
    // A game runs at 60 frames a second: more frames than the time since
    // the ticket allows were not played by a person.
    const int64_t wallFrames = (std::max<int64_t>(0, now - t->issuedAt) + options_.frameTolerance) * 60;
    // With a tolerance of 10, a ticket 50 seconds old allows (50 + 10) * 60 = 3600 frames. If the
    // clock was set back, the age counts as 0 and 600 frames remain.
    if (static_cast<int64_t>(s->header.frames) > wallFrames)
        return error(422, "the replay has more frames than the time since its ticket allows", kRoute);
    std::string replayError;
    // Parsed just to learn whether it reads; the text itself is what gets stored. The label passed
    // in comes back as an 8-character "replay: " prefix, cut off because the message below has its
    // own opening.
    if (!platform::Replay::parse(s->replay, "replay", replayError)) {
        if (replayError.rfind("replay: ", 0) == 0) replayError.erase(0, 8);
        return error(422, "the replay does not read: " + replayError.substr(0, 200), kRoute);
    }

    const std::string hash = keyHash(s->keyBytes);
    // Counted by key as well as by address, and this late so that submissions with a bad ticket or
    // an unreadable replay do not use up the player's allowance.
    if (int wait = submissionsPerKey_.take(hash)) return tooMany(wait, kRoute);
    std::string nameError;
    std::optional<PlayerName> name = normalisePlayerName(s->name, nameError);
    if (!name) return error(422, nameError, kRoute);
    // Comes before the submission is built because that needs the playerId from the claim. The
    // folded form is the one boardPlayer() later searches by.
    NameClaim claim = store_.claimName(hash, name->shown, name->folded, now);
    if (claim.outcome == NameClaim::Outcome::Taken)
        return error(409, "the name \"" + name->shown + "\" belongs to another player", kRoute);

    NewSubmission n;
    // 16 random bytes are 128 bits, which makes a clash between ids negligible without looking for
    // one.
    std::string idBytes(16, '\0');
    randombytes_buf(idBytes.data(), idBytes.size());
    n.id = toBase64Url(idBytes);
    n.playerId = claim.playerId;
    // The nonce identifies the ticket, which is how the store can tell a second use of it.
    n.ticketNonce = t->nonce;
    n.kind = {t->mode, t->board};
    n.seed = t->seed;
    n.challengeDay = t->day;
    n.issuedAt = t->issuedAt;
    n.submittedAt = now;
    n.claimedScore = s->score;
    // Moved because a replay can be large; s->replay must not be read after this, though s->header
    // still is.
    n.replay = std::move(s->replay);
    n.version = s->header.version;
    // A used ticket is found by the insert itself, so there is no separate check beforehand that
    // two simultaneous requests could both pass.
    if (store_.addSubmission(n) == AddOutcome::TicketUsed)
        return error(409, "the ticket was used already", kRoute);
    Log::info("submission", {{"id", n.id},
                             {"mode", n.kind.mode},
                             {"board", n.kind.board},
                             {"claimed", n.claimedScore},
                             {"frames", s->header.frames}});
    // Called once the submission is stored, so whoever is woken can find it. The callback may be
    // empty, and calling an empty std::function throws.
    if (jobAdded_) jobAdded_();
    return json(202, {{"id", n.id}}, kRoute);
}

// A malformed id and an unknown one get the same 404. Score, level, stage and frames go out for an
// accepted submission alone, and a refused one carries its reason.
ApiResponse BoardApi::submissionState(const std::string& id) {
    if (!isId(id)) return error(404, "no such submission", "submission");
    std::optional<SubmissionState> s = store_.submission(id);
    if (!s) return error(404, "no such submission", "submission");
    nlohmann::json body;
    switch (s->status) {
        case SubmissionState::Status::Pending:
            body = {{"status", "pending"}};
            break;
        case SubmissionState::Status::Accepted:
            body = {{"status", "accepted"},
                    {"score", s->score},
                    {"level", s->level},
                    {"stage", s->stage},
                    {"frames", s->frames}};
            break;
        case SubmissionState::Status::Refused:
            body = {{"status", "refused"}, {"reason", s->reason}};
            break;
    }
    return json(200, body, "submission");
}

ApiResponse BoardApi::boardTop(const std::string& mode, const std::string& period, const std::string& query) {
    if (!isMode(mode) || !isPeriod(period))
        return error(404, "boards are /boards/story|infinity/all|week|day|daily", "board");
    int limit = 100;
    // No query, or a bare '?', leaves the limit at 100.
    if (!query.empty()) {
        if (query.rfind("limit=", 0) != 0 || query.find('&') != std::string::npos)
            return error(400, "the only query is limit=N", "board");
        const std::string v = query.substr(6);
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), limit);
        // "limit=" and a number too big for an int fail through ec, "limit=5x" through end, and
        // "limit=0" through the range.
        if (ec != std::errc() || end != v.data() + v.size() || limit < 1 || limit > 100)
            return error(400, "limit is a whole number from 1 to 100", "board");
    }
    ApiResponse page;
    page.route = "board";
    // The cache key is the board key, a '?' and the limit, so pages of different lengths are kept
    // apart. The key is worked out from the present time on each request, which lets a new day
    // lead to a new page.
    page.body = topPages_.page(boardKey(mode, period, unixNow()) + "?" + std::to_string(limit));
    return page;
}

// Undoes the key built in boardTop(): "K?20" gives board K and 20 rows. The limit was written
// there from a checked int, so stoi() has a number to read.
std::string BoardApi::topPage(const std::string& cacheKey) {
    const size_t mark = cacheKey.rfind('?');
    const std::string key = cacheKey.substr(0, mark);
    nlohmann::json entries = nlohmann::json::array();
    for (const Entry& e : store_.top(key, std::stoi(cacheKey.substr(mark + 1))))
        entries.push_back(entryJson(e));
    return json(200, {{"board", key}, {"entries", entries}}, "board").body;
}

ApiResponse BoardApi::boardPlayer(const std::string& mode, const std::string& period,
                                  const std::string& rawName) {
    if (!isMode(mode) || !isPeriod(period))
        return error(404, "boards are /boards/story|infinity/all|week|day|daily", "player");
    std::string why;
    std::optional<PlayerName> name = normalisePlayerName(rawName, why);
    // submit() puts names through the same function, so a name it refuses cannot belong to a
    // player and is answered as unknown rather than as a bad request.
    if (!name) return error(404, "no such player", "player");
    std::optional<int64_t> player = store_.playerByName(name->folded);
    if (!player) return error(404, "no such player", "player");
    const std::string key = boardKey(mode, period, unixNow());
    std::optional<Standing> s = store_.standing(key, *player, 5);
    // The player exists but has nothing on this board, hence a message of its own.
    if (!s) return error(404, "the player has no entry on this board", "player");
    nlohmann::json above = nlohmann::json::array(), below = nlohmann::json::array();
    for (const Entry& e : s->above) above.push_back(entryJson(e));
    for (const Entry& e : s->below) below.push_back(entryJson(e));
    return json(200, {{"board", key}, {"entry", entryJson(s->entry)}, {"above", above}, {"below", below}},
                "player");
}

ApiResponse BoardApi::replay(const std::string& id) {
    if (!isId(id)) return error(404, "no such replay", "replay");
    std::optional<StoredReplay> r = store_.replay(id);
    if (!r) return error(404, "no such replay", "replay");
    ApiResponse response;
    response.body = std::move(r->text);
    response.contentType = "text/plain; charset=utf-8";
    // The version travels in a header so that the body stays the replay text as the store gave it.
    response.headers.emplace_back("Quillop-Replay-Version", r->version);
    response.route = "replay";
    return response;
}

}  // namespace board
