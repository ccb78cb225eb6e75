#pragma once
// The game's side of the world board: the "World scores" choice, the
// player's name and key, tickets fetched ahead of play, the sends waiting in
// the store, and the lists of the world view. Every request goes through the
// platform's eng::HttpClient and every answer is taken between frames
// (tick()), so nothing here ever runs inside a game step. With the switch
// off, tick() sends nothing at all.
//
// Tickets: the board picks each game's seed, yet a game never waits for the
// board. So a ticket for the mode on the home screen is fetched while the
// player is in the menus; "Play" uses the ticket in hand and its seed, and a
// game started with no ticket in hand is played and kept here only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class WorldBoard {
public:
    static WorldBoard& get();
    // Forgets everything held in memory (tests; the stored part stays).
    static void resetForTesting();

    // Stored keys.
    static constexpr const char* kOnKey = "worldScoresOn";
    static constexpr const char* kNameKey = "worldName";
    static constexpr const char* kPlayerKeyKey = "worldPlayerKey";
    static constexpr const char* kAddressKey = "worldBoardAddress";
    static constexpr const char* kSendPrefix = "worldSend_";
    // The ticket of the game in play, kept until its send is: a game kept
    // when the page was killed and resumed later is still sent on it.
    static constexpr const char* kPlayingKey = "worldPlaying";

    bool isOn() const;
    std::string name() const;
    // Turns the switch on with `name` (which must keep the rules: see
    // BoardName.h), making the player key the first time. False with `why`
    // when the name is refused or no key could be made.
    bool turnOn(const std::string& name, std::string& why);
    void turnOff();
    // The board's address, ending in "/api/v1/": the stored one, else the
    // build's default (the web page's own origin). "" when there is none.
    std::string address() const;
    // Stores an http(s) address given as "http://host:port" (the API path is
    // added) or as the full ".../api/v1/". False when it is no such address.
    static bool normaliseAddress(const std::string& given, std::string& address);
    void setAddress(const std::string& address);
    void setDefaultAddress(const std::string& address) { defaultAddress_ = address; }

    // Between frames: answers, tickets ahead of play, waiting sends.
    // `nowMs` is wall-clock time (ms since 1970), for the pauses between
    // tries and the age of the tickets kept.
    void tick(int64_t nowMs);
    // Replays and watching play with the board out of the way.
    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isSuspended() const { return suspended_; }

    // The home screen's daily challenge: the next game plays the day's seed.
    void armDaily(bool daily) { dailyArmed_ = daily; }
    bool hasTicket(int mode, bool daily) const;
    // A game scene starting (not the demo). When a ticket is in hand the
    // shared generator is seeded with its seed, the observer hears of it
    // (the platform starts the game's replay there) and the seed is returned.
    std::optional<uint32_t> beginGame(bool demo);
    void setGameStartObserver(std::function<void(uint32_t seed)> observer) {
        startObserver_ = std::move(observer);
    }
    // The platform hands over the finished game's replay; it is stored at
    // once (a kill loses nothing) and sent when the board can be reached.
    void gameRecorded(const std::string& replay, int64_t score);
    bool gameInProgress() const { return last_.state == LastGame::Playing; }
    // A board game left before its end: nothing to send, its ticket spent.
    void gameLeft();
    // A kept game started on a board ticket (its replay begins in the game
    // on that seed) goes on after a restart: true when the ticket it was
    // played on is still kept.
    bool keptGameMatches(uint32_t seed) const;
    // That game caught up again: sent at its end like any other, or, when
    // its ticket was not kept, said so on the game-over line.
    void resumeGame(uint32_t seed);
    // One line for the game-over screen; "" when the game had nothing to do
    // with the board.
    std::string gameOverLine() const;
    size_t waitingSends() const;
    // A send under way, or one waiting whose time to go has come.
    bool isSending() const { return sending_ || (waitingSends() > 0 && now_ >= sendNextTry_); }

    // The world view.
    enum class Period { Day, Week, All, Daily };
    struct Entry {
        int rank = 0;
        std::string name;
        int64_t score = 0;
        std::string id;
    };
    struct View {
        enum class State { Off, Loading, Offline, Empty, Ready } state = State::Off;
        std::vector<Entry> top;
        std::optional<Entry> own;
        std::vector<Entry> around;
        int64_t fetchedAt = 0;
    };
    static const char* periodName(Period period);
    void requestView(int mode, Period period);
    const View& view(int mode, Period period) const;

    // Watching: an entry's id or a full address of a replay.
    std::string replayAddress(const std::string& idOrUrl) const;
    void fetchReplay(const std::string& idOrUrl, std::function<void(bool ok, const std::string& text)> done);

    // Watching from the world view: the entry's replay is fetched, then the
    // platform takes it between frames and plays it; a problem (no such
    // replay, a version this build cannot play) is kept for the view's line.
    void requestWatch(const std::string& id);
    std::optional<std::string> takeWatch();
    void setWatchProblem(const std::string& problem) { watchProblem_ = problem; }
    const std::string& watchProblem() const { return watchProblem_; }
    bool isFetchingWatch() const { return fetchingWatch_; }

    // Requests sent so far in this process (a test that the switch off sends none).
    int requestsSent() const { return requestsSent_; }

private:
    struct Ticket {
        std::string ticket;
        uint32_t seed = 0;
        int64_t fetchedAt = 0;
    };
    struct Slot {
        std::optional<Ticket> held;
        bool asking = false;
        int64_t nextTry = 0;
        int64_t pause = 0;
    };
    struct LastGame {
        enum State {
            None,
            LocalOnly,
            NotRanked,
            TicketLost,
            Playing,
            Waiting,
            Sent,
            Accepted,
            Refused
        } state = None;
        std::string ticket, mode, board, sendKey, id, reason;
        int polls = 0;
        int64_t nextPoll = 0;
    };
    void send(const std::string& method, const std::string& path, const std::string& body,
              std::function<void(int status, const std::string& body)> done);
    void askForTickets(int64_t now);
    void sendWaiting(int64_t now);
    void pollLastGame(int64_t now);
    std::string playerKey() const;
    std::optional<Ticket> storedTicket(const std::string& slot) const;

    std::map<std::string, Slot> slots_;  // "story/all", "infinity/daily", ...
    LastGame last_;
    bool dailyArmed_ = false;
    bool suspended_ = false;
    bool sending_ = false;
    int64_t sendNextTry_ = 0;
    int64_t sendPause_ = 0;
    int64_t now_ = 0;
    std::string defaultAddress_;
    std::map<std::string, View> views_;
    std::function<void(uint32_t)> startObserver_;
    int requestsSent_ = 0;
    bool fetchingWatch_ = false;
    std::optional<std::string> watchReady_;
    std::string watchProblem_;
};
