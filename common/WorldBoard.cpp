/*
 * Carries a game from its ticket to the board's verdict and fills the score lists. tick() drives
 * the work: it polls the HTTP client, keeps tickets in hand, sends stored games and asks about the
 * last one sent. beginGame() turns a held ticket into the game in play, gameRecorded() writes that
 * game to the store, and sendWaiting() takes it from there. last_ follows the newest game only, so
 * answers first check that they still belong to it. Tickets and unsent games are flushed to the
 * store as they change, while views, pauses and poll counts live in memory alone.
 */
#include "common/WorldBoard.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/BoardName.h"
#include "engine/base/JsonField.h"
#include "engine/base/Random.h"
#include "engine/base/SecureRandom.h"
#include "engine/net/HttpClient.h"
#include "engine/store/KeyValueStore.h"

namespace {

using json = nlohmann::json;

eng::KeyValueStore* store() {
    return eng::KeyValueStore::getInstance();
}

const char* modeName(int mode) {
    return mode == 1 ? "infinity" : "story";
}

std::string slotName(int mode, bool daily) {
    return std::string(modeName(mode)) + (daily ? "/daily" : "/all");
}

// Tickets in hand are kept in the store, so one fetched while the board
// could be reached still starts a board game when it no longer can.
std::string ticketKey(const std::string& slot) {
    // The slot's slash becomes an underscore: "story/daily" is kept under
    // "worldTicket_story_daily".
    std::string key = "worldTicket_" + slot;
    std::replace(key.begin(), key.end(), '/', '_');
    return key;
}

// Pauses between tries of something the board did not answer: from five
// seconds, doubling, to five minutes.
int64_t longerPause(int64_t pause) {
    // A pause of 0 means nothing has failed yet and gives 5000; 160000 would double to 320000 and
    // is cut to 300000.
    return std::clamp<int64_t>(pause * 2, 5000, 300000);
}

// A ticket fetched long ago may have run out at the board; fetch afresh.
constexpr int64_t kTicketLifeMs = 20 * 60 * 1000;
// At 2000 ms apart, 60 asks cover about two minutes; after that the game simply stays as sent.
constexpr int kStatusPolls = 60;
constexpr int64_t kStatusPollMs = 2000;
constexpr int64_t kViewLifeMs = 30000;

// The board's own words for a refusal, or what the status says.
std::string reasonOf(int status, const std::string& body) {
    // With exceptions turned off, text that is no JSON gives a discarded value. That is no object,
    // so an HTML error page falls through to the status number.
    json answer = json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        return answer["error"].get<std::string>();
    if (answer.is_object() && answer.contains("reason") && answer["reason"].is_string())
        return answer["reason"].get<std::string>();
    return "the board answered " + std::to_string(status);
}

// A field that is absent or of the wrong type keeps its default, but an entry without a name is
// dropped. The id may come as text or as a number: 17 becomes "17".
std::optional<WorldBoard::Entry> entryOf(const json& e) {
    if (!e.is_object()) return std::nullopt;
    WorldBoard::Entry entry;
    if (e.contains("rank") && e["rank"].is_number_integer()) entry.rank = e["rank"].get<int>();
    if (e.contains("name") && e["name"].is_string()) entry.name = e["name"].get<std::string>();
    if (e.contains("score") && e["score"].is_number_integer()) entry.score = e["score"].get<int64_t>();
    if (e.contains("id") && e["id"].is_string()) entry.id = e["id"].get<std::string>();
    if (e.contains("id") && e["id"].is_number_integer()) entry.id = std::to_string(e["id"].get<int64_t>());
    if (entry.name.empty()) return std::nullopt;
    return entry;
}

std::unique_ptr<WorldBoard>& instance() {
    // Held by pointer so that resetForTesting() can destroy the board and the next get() builds a
    // fresh one; references from an earlier get() end there.
    static std::unique_ptr<WorldBoard> board;
    return board;
}

}  // namespace

WorldBoard& WorldBoard::get() {
    if (!instance()) instance() = std::make_unique<WorldBoard>();
    return *instance();
}

void WorldBoard::resetForTesting() {
    instance().reset();
}

bool WorldBoard::isOn() const {
    return store()->getBoolForKey(kOnKey);
}

std::string WorldBoard::name() const {
    return store()->getStringForKey(kNameKey);
}

std::string WorldBoard::playerKey() const {
    return store()->getStringForKey(kPlayerKeyKey);
}

bool WorldBoard::turnOn(const std::string& given, std::string& why) {
    why = boardNameProblem(given);
    if (!why.empty()) return false;
    // 32 bytes are 256 bits, which fill 43 base64 characters without padding, so any other length
    // means no usable key is kept. A key that has the length stays, and a player who changes name
    // or turns the switch back on keeps the same one.
    if (playerKey().size() != 43) {
        unsigned char bytes[32];
        if (!eng::secureRandomBytes(bytes, sizeof bytes)) {
            why = "the system gave no random bytes for the player key";
            return false;
        }
        store()->setStringForKey(kPlayerKeyKey, eng::base64Url(bytes, sizeof bytes));
    }
    store()->setStringForKey(kNameKey, trimmedBoardName(given));
    store()->setBoolForKey(kOnKey, true);
    store()->flush();
    return true;
}

// Only the switch changes in the store. Name, player key, stored tickets and waiting sends remain,
// so turning on again picks them up.
void WorldBoard::turnOff() {
    store()->setBoolForKey(kOnKey, false);
    store()->flush();
    slots_.clear();
    views_.clear();
}

std::string WorldBoard::address() const {
    const std::string stored = store()->getStringForKey(kAddressKey);
    return stored.empty() ? defaultAddress_ : stored;
}

bool WorldBoard::normaliseAddress(const std::string& given, std::string& address) {
    const bool http = given.rfind("http://", 0) == 0, https = given.rfind("https://", 0) == 0;
    // 0 stands for neither scheme and is refused on the next line, as is a scheme with nothing
    // after it.
    const size_t hostStart = http ? 7 : https ? 8 : 0;
    if (!hostStart || given.size() <= hostStart) return false;
    // The cast keeps bytes above 127 from counting as negative and so as control characters. '?'
    // and '#' are refused because request paths are appended to the address, and would otherwise
    // land in a query or fragment.
    for (char c : given)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\' || c == '#' || c == '?')
            return false;
    const size_t path = given.find('/', hostStart);
    if (path == hostStart) return false;
    // A bare host, with or without its final slash, gets the API path. Anything with a longer path
    // is taken as the full address and only gains a missing final slash.
    if (path == std::string::npos || path + 1 == given.size()) {
        address = given.substr(0, path) + "/api/v1/";
    } else {
        address = given.back() == '/' ? given : given + "/";
    }
    return true;
}

void WorldBoard::setAddress(const std::string& address) {
    store()->setStringForKey(kAddressKey, address);
    store()->flush();
}

// With no client or no address, `done` runs before this returns, with status 0, which the callers
// treat as a failed try. They must therefore set their "under way" flags before calling.
void WorldBoard::send(const std::string& method, const std::string& path, const std::string& body,
                      std::function<void(int, const std::string&)> done) {
    eng::HttpClient* client = eng::httpClient();
    const std::string base = address();
    if (!client || base.empty()) {
        done(0, "no board address");
        return;
    }
    ++requestsSent_;
    eng::HttpRequest request;
    request.method = method;
    request.url = base + path;
    request.body = body;
    client->send(std::move(request), [done = std::move(done)](const eng::HttpResponse& r) {
        done(r.status, r.reached() ? r.body : r.problem);
    });
}

void WorldBoard::tick(int64_t nowMs) {
    // Set before polling, because the answers handled during the poll reckon their next tries from
    // now_.
    now_ = nowMs;
    // A game asked for by name (?watch=ID) is fetched whatever the switch says.
    if (fetchingWatch_ && !isOn()) {
        if (eng::HttpClient* client = eng::httpClient()) client->poll();
    }
    if (suspended_ || !isOn()) return;
    if (eng::HttpClient* client = eng::httpClient()) client->poll();
    askForTickets(nowMs);
    sendWaiting(nowMs);
    pollLastGame(nowMs);
}

void WorldBoard::askForTickets(int64_t now) {
    // Any stored value other than 1 counts as story. Both the daily and the ordinary slot are
    // filled, since the player may arm the daily challenge just before starting.
    const int mode = store()->getIntegerForKey("whatMode") == 1 ? 1 : 0;
    for (bool daily : {false, true}) {
        const std::string key = slotName(mode, daily);
        Slot& slot = slots_[key];
        if (!slot.held) slot.held = storedTicket(key);
        // The stored copy has to go along with the one in memory, or storedTicket() would bring
        // the expired ticket back on the next tick.
        if (slot.held && now - slot.held->fetchedAt > kTicketLifeMs) {
            slot.held.reset();
            store()->deleteValueForKey(ticketKey(key));
            store()->flush();
        }
        if (slot.held || slot.asking || now < slot.nextTry) continue;
        slot.asking = true;
        const json body = {{"mode", modeName(mode)}, {"board", daily ? "daily" : "all"}};
        send("POST", "tickets", body.dump(), [this, key](int status, const std::string& text) {
            // Looked up again by key, since turnOff() may have cleared the map while the request
            // was out and a captured reference would dangle.
            Slot& s = slots_[key];
            s.asking = false;
            json answer = json::parse(text, nullptr, false);
            if (status == 200 && answer.is_object() && answer.contains("ticket") &&
                answer["ticket"].is_string() && answer.contains("seed") &&
                answer["seed"].is_number_integer()) {
                // The age counts from now_, when the answer is handled, not from the time of
                // asking.
                s.held = Ticket{answer["ticket"].get<std::string>(),
                                static_cast<uint32_t>(answer["seed"].get<int64_t>()), now_};
                const json kept = {{"ticket", s.held->ticket}, {"seed", s.held->seed}, {"at", now_}};
                store()->setStringForKey(ticketKey(key), kept.dump());
                store()->flush();
                s.pause = 0;
                return;
            }
            // A malformed answer is treated like an unreachable board: the slot waits 5 seconds,
            // then 10, and so on until a ticket arrives and sets the pause back to 0.
            s.pause = longerPause(s.pause);
            s.nextTry = now_ + s.pause;
        });
    }
}

std::optional<WorldBoard::Ticket> WorldBoard::storedTicket(const std::string& slot) const {
    // Every field is checked for its type before it is read, so a damaged record counts as no
    // ticket. Age is not judged here; askForTickets() does that.
    json kept = json::parse(store()->getStringForKey(ticketKey(slot)), nullptr, false);
    if (!kept.is_object() || !kept.contains("ticket") || !kept["ticket"].is_string() ||
        !kept.contains("seed") || !kept["seed"].is_number_unsigned() || !kept.contains("at") ||
        !kept["at"].is_number_integer())
        return std::nullopt;
    return Ticket{kept["ticket"].get<std::string>(), kept["seed"].get<uint32_t>(), kept["at"].get<int64_t>()};
}

bool WorldBoard::hasTicket(int mode, bool daily) const {
    // find() rather than [], so that asking does not create a slot; the store is consulted when
    // memory holds no ticket, as after a restart.
    auto it = slots_.find(slotName(mode, daily));
    return (it != slots_.end() && it->second.held.has_value()) || storedTicket(slotName(mode, daily));
}

std::optional<uint32_t> WorldBoard::beginGame(bool demo) {
    // Read and cleared before any return, so arming the daily challenge holds for one start only,
    // even if that start is a demo or is not ranked.
    const bool daily = dailyArmed_;
    dailyArmed_ = false;
    // Forgetting the previous game also clears its send key and id, so late answers about it no
    // longer match and leave the new game's line alone.
    last_ = LastGame{};
    if (demo || suspended_ || !isOn()) return std::nullopt;
    const int mode = store()->getIntegerForKey("whatMode") == 1 ? 1 : 0;
    // The board ranks games from level 1 only; a later start keeps its ticket.
    if (mode == 1 && store()->getIntegerForKey("startLevel") > 1) {
        last_.state = LastGame::NotRanked;
        return std::nullopt;
    }
    const std::string key = slotName(mode, daily);
    Slot& slot = slots_[key];
    if (!slot.held) slot.held = storedTicket(key);
    if (!slot.held) {
        last_.state = LastGame::LocalOnly;
        return std::nullopt;
    }
    last_.state = LastGame::Playing;
    last_.ticket = slot.held->ticket;
    last_.mode = modeName(mode);
    last_.board = daily ? "daily" : "all";
    // Copied out here because the slot's ticket is dropped before the generator is seeded.
    const uint32_t seed = slot.held->seed;
    // A ticket counts once: gone from the hand before its game begins, and
    // kept with the game until its replay is.
    store()->deleteValueForKey(ticketKey(key));
    const json playing = {
        {"ticket", last_.ticket}, {"mode", last_.mode}, {"board", last_.board}, {"seed", seed}};
    store()->setStringForKey(kPlayingKey, playing.dump());
    store()->flush();
    slot.held.reset();
    // The generator is seeded before the observer runs, so whatever the observer starts finds it
    // already at the ticket's seed.
    eng::setRandomSeed(seed);
    if (startObserver_) startObserver_(seed);
    return seed;
}

void WorldBoard::gameRecorded(const std::string& replay, int64_t score) {
    if (last_.state != LastGame::Playing) return;
    // The running number gives each finished game its own key, "worldSend_1", "worldSend_2" and so
    // on, so several can wait side by side without overwriting one another.
    const int next = store()->getIntegerForKey("worldSendCount") + 1;
    last_.sendKey = kSendPrefix + std::to_string(next);
    const json entry = {{"ticket", last_.ticket},
                        {"score", score},
                        {"replay", replay},
                        {"mode", last_.mode},
                        {"board", last_.board}};
    store()->setIntegerForKey("worldSendCount", next);
    store()->setStringForKey(last_.sendKey, entry.dump());
    store()->deleteValueForKey(kPlayingKey);
    store()->flush();
    last_.state = LastGame::Waiting;
    // Lifts any pause left by earlier failures so the new game is tried on the next active tick.
    // sendPause_ keeps its length, so another failure goes on doubling from there.
    sendNextTry_ = 0;
}

void WorldBoard::gameLeft() {
    // Once recorded, the game is past this point: leaving the scene then does not withdraw its
    // send.
    if (last_.state != LastGame::Playing) return;
    last_ = LastGame{};
    store()->deleteValueForKey(kPlayingKey);
    store()->flush();
}

bool WorldBoard::keptGameMatches(uint32_t seed) const {
    // The seed ties the kept ticket to the caller's game; a ticket kept for another seed is no
    // match.
    const json kept = json::parse(store()->getStringForKey(kPlayingKey), nullptr, false);
    return kept.is_object() && kept.contains("ticket") && kept["ticket"].is_string() &&
           kept.contains("seed") && kept["seed"].is_number_unsigned() && kept["seed"].get<uint32_t>() == seed;
}

void WorldBoard::resumeGame(uint32_t seed) {
    last_ = LastGame{};
    if (!keptGameMatches(seed)) {
        // Sent without its ticket it could only be refused; played on, it
        // is kept here as any game is.
        last_.state = LastGame::TicketLost;
        return;
    }
    // The browser build cannot catch a throw: a damaged store must not stop the game.
    const json kept = json::parse(store()->getStringForKey(kPlayingKey), nullptr, false);
    // Only the board's record of the game is restored. Unlike beginGame(), this neither seeds the
    // generator nor calls the observer.
    last_.state = LastGame::Playing;
    last_.ticket = eng::jsonField(kept, "ticket", "");
    last_.mode = eng::jsonField(kept, "mode", "story");
    last_.board = eng::jsonField(kept, "board", "all");
}

size_t WorldBoard::waitingSends() const {
    size_t n = 0;
    // The prefix ends in an underscore, so the counter "worldSendCount" is not taken for a waiting
    // game.
    for (const auto& [key, value] : store()->entries())
        if (key.rfind(kSendPrefix, 0) == 0) ++n;
    return n;
}

void WorldBoard::sendWaiting(int64_t now) {
    // One send at a time, and none during a pause; the remaining entries follow on later ticks.
    if (sending_ || now < sendNextTry_) return;
    std::string key, text;
    for (const auto& [k, v] : store()->entries()) {
        if (k.rfind(kSendPrefix, 0) == 0 && std::holds_alternative<std::string>(v)) {
            key = k;
            text = std::get<std::string>(v);
            break;
        }
    }
    if (key.empty()) return;
    json entry = json::parse(text, nullptr, false);
    // An entry without a ticket or replay can never be sent. Dropping it keeps it from being
    // picked again each time and holding up the others.
    if (!entry.is_object() || !entry.contains("ticket") || !entry.contains("replay")) {
        store()->deleteValueForKey(key);
        store()->flush();
        return;
    }
    // Name and key are read at sending time, so a game that waited goes out under the name the
    // player has now.
    const json body = {{"ticket", entry["ticket"]},
                       {"name", name()},
                       {"playerKey", playerKey()},
                       {"score", eng::jsonField(entry, "score", int64_t{0})},
                       {"replay", entry["replay"]}};
    sending_ = true;
    send("POST", "submissions", body.dump(), [this, key](int status, const std::string& answer) {
        sending_ = false;
        // Entries left from earlier games are sent as well, but only the newest game's answer may
        // change what the game-over line says.
        const bool mine = key == last_.sendKey;
        // No answer, too many requests or a server error may pass, so the entry stays in the store
        // for a later try. Any other status is final and removes it, a refusal included.
        if (status == 0 || status == 429 || status >= 500) {
            sendPause_ = longerPause(sendPause_);
            sendNextTry_ = now_ + sendPause_;
            return;
        }
        sendPause_ = 0;
        store()->deleteValueForKey(key);
        store()->flush();
        if (!mine) return;
        if (status == 202 || status == 200) {
            json reply = json::parse(answer, nullptr, false);
            last_.state = LastGame::Sent;
            // Without an id there is nothing to ask about, and pollLastGame() leaves the game as
            // sent.
            if (reply.is_object() && reply.contains("id") && reply["id"].is_string())
                last_.id = reply["id"].get<std::string>();
            last_.nextPoll = now_ + kStatusPollMs;
        } else {
            last_.state = LastGame::Refused;
            last_.reason = reasonOf(status, answer);
        }
    });
}

void WorldBoard::pollLastGame(int64_t now) {
    if (last_.state != LastGame::Sent || last_.id.empty() || last_.polls >= kStatusPolls ||
        now < last_.nextPoll)
        return;
    ++last_.polls;
    // 1000000 ms is over a quarter of an hour, which keeps a second ask from starting while this
    // one is out.
    last_.nextPoll = now + 1000000;  // until the answer sets it
    const std::string id = last_.id;
    send("GET", "submissions/" + eng::urlEncode(id), "", [this, id](int status, const std::string& answer) {
        // A new game may have begun since the ask; its verdict must not be set by the old one's
        // answer.
        if (last_.id != id) return;
        last_.nextPoll = now_ + kStatusPollMs;
        json reply = json::parse(answer, nullptr, false);
        if (status != 200 || !reply.is_object()) return;
        const std::string verdict = eng::jsonField(reply, "status", "");
        // Any other verdict leaves the state as sent, so the next poll asks again until the 60
        // asks are used up.
        if (verdict == "accepted") {
            last_.state = LastGame::Accepted;
        } else if (verdict == "refused") {
            last_.state = LastGame::Refused;
            last_.reason = reasonOf(status, answer);
        }
    });
}

std::string WorldBoard::gameOverLine() const {
    switch (last_.state) {
        case LastGame::None:
        case LastGame::Playing:
            return "";
        case LastGame::LocalOnly:
            return "World board: no ticket in time, kept here only";
        case LastGame::NotRanked:
            return "World board: ranked games start on level 1, kept here only";
        case LastGame::TicketLost:
            return "World board: this game came back without its ticket, kept here only";
        case LastGame::Waiting:
            return "World board: waiting";
        case LastGame::Sent:
        case LastGame::Accepted:
            return "World board: sent";
        case LastGame::Refused:
            return "World board: refused, " + last_.reason;
    }
    return "";
}

// These words serve both as part of the request path and as part of the key in views_, so view()
// and requestView() must build them alike.
const char* WorldBoard::periodName(Period period) {
    switch (period) {
        case Period::Day:
            return "day";
        case Period::Week:
            return "week";
        case Period::All:
            return "all";
        case Period::Daily:
            return "daily";
    }
    return "all";
}

const WorldBoard::View& WorldBoard::view(int mode, Period period) const {
    // Static, so the reference returned for a view nobody has requested stays valid; its state is
    // Off.
    static const View off;
    auto it = views_.find(std::string(modeName(mode)) + "/" + periodName(period));
    return it == views_.end() ? off : it->second;
}

void WorldBoard::requestView(int mode, Period period) {
    if (suspended_ || !isOn()) return;
    const std::string key = std::string(modeName(mode)) + "/" + periodName(period);
    View& v = views_[key];
    if (v.state == View::State::Loading) return;
    // Off and Offline are fetched at once, while a list that arrived is kept for 30 seconds:
    // fetched at 100000, it is left alone at 125000 and fetched again at 130000.
    if (v.state != View::State::Off && v.state != View::State::Offline && now_ - v.fetchedAt < kViewLifeMs)
        return;
    v.state = View::State::Loading;
    send("GET", "boards/" + key + "?limit=100", "", [this, key](int status, const std::string& text) {
        View& view = views_[key];
        view.fetchedAt = now_;
        json answer = json::parse(text, nullptr, false);
        if (status != 200 || !answer.is_object() || !answer.contains("entries") ||
            !answer["entries"].is_array()) {
            // The old entries are not cleared here or while loading; only a good answer replaces
            // them.
            view.state = View::State::Offline;
            return;
        }
        view.top.clear();
        for (const json& e : answer["entries"])
            if (auto entry = entryOf(e)) view.top.push_back(*entry);
        view.state = view.top.empty() ? View::State::Empty : View::State::Ready;
    });
    // The player's own best with its rank and the entries around it; a
    // player with no game on this board simply has none.
    send("GET", "boards/" + key + "/players/" + eng::urlEncode(name()), "",
         [this, key](int status, const std::string& text) {
             View& view = views_[key];
             // Emptied before the answer is judged, so a failed one leaves no outdated rank
             // behind. The view's state belongs to the other request, and the two answers may come
             // in either order.
             view.own.reset();
             view.around.clear();
             json answer = json::parse(text, nullptr, false);
             if (status != 200 || !answer.is_object()) return;
             if (answer.contains("entry")) view.own = entryOf(answer["entry"]);
             for (const char* side : {"above", "below"}) {
                 if (!answer.contains(side) || !answer[side].is_array()) continue;
                 for (const json& e : answer[side])
                     if (auto entry = entryOf(e)) view.around.push_back(*entry);
             }
             // The entries above and below arrive as two lists; sorting by rank joins them into
             // one run. The player's own entry is kept apart in `own`.
             std::sort(view.around.begin(), view.around.end(),
                       [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
         });
}

std::string WorldBoard::replayAddress(const std::string& idOrUrl) const {
    if (idOrUrl.rfind("http://", 0) == 0 || idOrUrl.rfind("https://", 0) == 0) return idOrUrl;
    // Encoding keeps a slash or question mark inside an id from changing the path.
    return address() + "replays/" + eng::urlEncode(idOrUrl);
}

void WorldBoard::fetchReplay(const std::string& idOrUrl, std::function<void(bool, const std::string&)> done) {
    eng::HttpClient* client = eng::httpClient();
    const std::string url = replayAddress(idOrUrl);
    std::string checked;
    // normaliseAddress() serves only as a check here. The request goes to `url` itself, because
    // `checked` may have gained a final slash that the replay's address does not have.
    if (!client || !normaliseAddress(url, checked)) {
        done(false, client ? "'" + idOrUrl + "' is no replay id or address" : "no network here");
        return;
    }
    ++requestsSent_;
    eng::HttpRequest request;
    request.url = url;
    client->send(std::move(request), [done = std::move(done)](const eng::HttpResponse& r) {
        if (r.status == 200) {
            done(true, r.body);
        } else if (r.reached()) {
            done(false, "the board has no replay there (" + reasonOf(r.status, r.body) + ")");
        } else {
            done(false, "the board cannot be reached: " + r.problem);
        }
    });
}

void WorldBoard::requestWatch(const std::string& id) {
    if (fetchingWatch_) return;
    // Raised before the fetch, which can report a problem before it returns; raised afterwards,
    // the flag would stay up and block every later request.
    fetchingWatch_ = true;
    watchProblem_.clear();
    fetchReplay(id, [this](bool ok, const std::string& text) {
        fetchingWatch_ = false;
        if (ok) {
            watchReady_ = text;
        } else {
            watchProblem_ = text;
        }
    });
}

std::optional<std::string> WorldBoard::takeWatch() {
    std::optional<std::string> text = std::move(watchReady_);
    // A moved-from optional still counts as holding a value, so without the reset the next call
    // would hand out a leftover string as a new replay.
    watchReady_.reset();
    return text;
}
