/*
 * Tests the world board's client side without a network: the rules for names and addresses, a
 * game's way from ticket to submission to verdict, and the menu page and switch that show it.
 * Requests pile up in a fake HTTP client until a test answers them, so each test decides what the
 * board knows at any moment. Time moves only when a test moves it, because tick hands the board a
 * counter that the fixture owns. The board is one shared object, so the fixture resets it before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "common/BoardName.h"
#include "common/ScreenMetrics.h"
#include "common/TouchBox.h"
#include "common/WorldBoard.h"
#include "engine/input/KeyCode.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "menu/MenuBox_WorldList.h"
#include "menu/NameKeyboard.h"
#include "menu/WorldScoresRow.h"
#include "support/HeadlessFixture.h"

namespace {

// Holds every request until the test answers it, as a board far away would.
class HeldClient : public eng::HttpClient {
public:
    // The sender's callback stays beside its request, so a test can call it at any later point or
    // leave it uncalled.
    struct Held {
        eng::HttpRequest request;
        Done done;
    };
    // Does not call done, so a sender gets no answer inside its own send call.
    void send(eng::HttpRequest request, Done done) override {
        held.push_back({std::move(request), std::move(done)});
    }
    void poll() override {}
    size_t pending() const override { return held.size(); }
    void settle(int) override {}
    // Answers the oldest request whose address or body contains `part`.
    bool answer(const std::string& part, int status, const std::string& body) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            // Address and body are searched as one string, so a part can name an endpoint such as
            // "tickets" or a quoted value such as "infinity". When several requests match, the one
            // sent first is answered.
            if ((it->request.url + " " + it->request.body).find(part) == std::string::npos) continue;
            // The request leaves the queue before its callback runs. The callback may send again,
            // and a push into the deque would invalidate the iterator.
            Held h = std::move(*it);
            held.erase(it);
            eng::HttpResponse r;
            r.status = status;
            r.body = body;
            // Status 0 stands for no reply at all; only then is there a problem text.
            if (status == 0) r.problem = "connection refused";
            h.done(r);
            return true;
        }
        // False means that no matching request is waiting, which a test can also use to show that
        // nothing was sent.
        return false;
    }
    std::deque<Held> held;
};

}  // namespace

// Length is counted in characters after trimming, from 3 to 16: the three Chinese characters pass
// although they take nine bytes, and "  ab  " fails although it is six bytes long. The emoji case
// has three characters, so it is refused for its kind, not its length, and "ab\xC3" ends in the
// middle of a UTF-8 sequence. Spaces at the ends are cut, but a tab inside the name is refused.
TEST(BoardName, TheBoardsRulesBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Ann", true},
        {"Zoë-Lou_9", true},
        {"北京队", true},
        {"Алёна", true},
        {"  Pad  ", true},
        {"ab", false},
        {"  ab  ", false},
        {"abcdefghijklmnopq", false},
        {"abcdefghijklmnop", true},
        {"a!b", false},
        {"ab\xF0\x9F\x98\x80", false},
        {"ab\xC3", false},
        {"tab\there", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(boardNameProblem(c.name).empty(), c.ok) << c.name;
    EXPECT_EQ(trimmedBoardName("  Pad  "), "Pad");
}

TEST(BoardAddress, GivenAddressesBecomeTheApiBase) {
    // An address that already ends in /api/v1 gains only the closing slash; a path before it is
    // kept.
    struct Case {
        const char* given;
        const char* address;  // "" = refused
    } cases[] = {{"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/v1/"},
                 {"https://board.example/", "https://board.example/api/v1/"},
                 {"https://x.example/quillop/api/v1", "https://x.example/quillop/api/v1/"},
                 {"ftp://x.example", ""},
                 {"http://", ""},
                 {"http://a b", ""},
                 {"http://x.example/?q", ""}};
    for (const auto& c : cases) {
        std::string address;
        const bool ok = WorldBoard::normaliseAddress(c.given, address);
        EXPECT_EQ(ok, c.address[0] != 0) << c.given;
        // The output is compared only on success, so what a refusal leaves in it is not laid down
        // here.
        if (ok) {
            EXPECT_EQ(address, c.address) << c.given;
        }
    }
}

class WorldBoardTest : public HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        WorldBoard::resetForTesting();
        auto client = std::make_unique<HeldClient>();
        // The raw pointer must be taken before the move, which gives the client away. The fixture
        // only borrows it, and TearDown takes the client out again.
        client_ = client.get();
        eng::setHttpClient(std::move(client));
        board().setAddress("http://127.0.0.1:1/api/v1/");
    }
    void TearDown() override {
        eng::setHttpClient(nullptr);
        WorldBoard::resetForTesting();
        HeadlessFixture::TearDown();
    }
    WorldBoard& board() { return WorldBoard::get(); }
    // Each tick also moves the clock on by 100, so a test that adds 3000 and then ticks has moved
    // it by 3100.
    void tick() { board().tick(now_ += 100); }
    void turnOn() {
        std::string why;
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(board().turnOn("Tess", why)) << why;
    }
    // A ticket answered and a game played on it, its replay handed over.
    void playABoardGame(int64_t score) {
        // The order matters: this tick makes the board ask for a ticket, beginGame needs that
        // ticket in hand, and only a game begun on it has a replay to submit. After the last tick
        // the submission is held by the client, ready for the test to answer.
        tick();
        ASSERT_TRUE(client_->answer("tickets", 200, R"({"ticket":"t1","seed":77})"));
        ASSERT_TRUE(board().beginGame(false).has_value());
        board().gameRecorded("# quillop replay 1\n", score);
        tick();
    }
    // Shows the row and taps its switch; where it was tapped.
    static eng::Vec2 tapSwitch(WorldScoresRow& row) {
        row.show();
        // The tap lands a little left of the switch's position. The point is returned so that a
        // test can tap the same place again.
        const eng::Vec2 at = row.getSwitch()->getPosition() - eng::Vec2{4, 0};
        row.touchBegan(at);
        row.touchEnded(at);
        return at;
    }
    HeldClient* client_ = nullptr;
    int64_t now_ = 1'800'000'000'000;
};

// Goes through every step that would cause traffic with the board on: ticks, a view request, the
// start of a game and a finished replay.
TEST_F(WorldBoardTest, OffSendsNothingAndMakesNoLine) {
    for (int i = 0; i < 10; ++i) tick();
    board().requestView(0, WorldBoard::Period::All);
    EXPECT_EQ(board().beginGame(false), std::nullopt);
    board().gameRecorded("# quillop replay 1\n", 100);
    tick();
    EXPECT_TRUE(client_->held.empty());
    EXPECT_EQ(board().requestsSent(), 0);
    EXPECT_EQ(board().gameOverLine(), "");
}

TEST_F(WorldBoardTest, TurningOnMakesAKeyOnceAndKeepsTheName) {
    std::string why;
    EXPECT_FALSE(board().turnOn("no", why));
    EXPECT_EQ(why, "a name needs at least 3 characters");
    EXPECT_FALSE(board().isOn());
    turnOn();
    const std::string key = store()->getStringForKey(WorldBoard::kPlayerKeyKey);
    // The key is 43 characters of the URL-safe base64 alphabet, without padding.
    ASSERT_EQ(key.size(), 43u);
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // Switching off must not discard the key, or the player would come back as someone else under
    // the next name.
    board().turnOff();
    ASSERT_TRUE(board().turnOn(" Tess Two ", why));
    EXPECT_EQ(store()->getStringForKey(WorldBoard::kPlayerKeyKey), key);
    EXPECT_EQ(board().name(), "Tess Two");
}

TEST_F(WorldBoardTest, AGameWithoutATicketInHandIsKeptHereOnly) {
    turnOn();
    tick();  // asked, not answered yet
    EXPECT_EQ(board().beginGame(false), std::nullopt);
    EXPECT_EQ(board().gameOverLine(), "World board: no ticket in time, kept here only");
    EXPECT_EQ(board().beginGame(true), std::nullopt);
    EXPECT_EQ(board().gameOverLine(), "") << "the demo has nothing to do with the board";
    // Infinity from a later level: the board would refuse it, so the ticket stays in hand.
    store()->setIntegerForKey("whatMode", 1);
    store()->setIntegerForKey("startLevel", 12);
    tick();
    // The first tick's request is still unanswered, so the quoted mode name is needed to pick the
    // new one.
    ASSERT_TRUE(client_->answer("\"infinity\"", 200, R"({"ticket":"t2","seed":9})"));
    EXPECT_EQ(board().beginGame(false), std::nullopt);
    EXPECT_EQ(board().gameOverLine(), "World board: ranked games start on level 1, kept here only");
    EXPECT_TRUE(board().hasTicket(1, false));
}

TEST_F(WorldBoardTest, ASendWaitsInTheStoreUntilTheBoardTakesIt) {
    turnOn();
    playABoardGame(4321);
    EXPECT_EQ(board().gameOverLine(), "World board: waiting");
    // No reply is not a refusal: the submission stays in the store under its own key, with the
    // score and ticket needed to send it again.
    ASSERT_TRUE(client_->answer("submissions", 0, ""));
    EXPECT_EQ(board().waitingSends(), 1u);
    const nlohmann::json sent = nlohmann::json::parse(store()->getStringForKey("worldSend_1"));
    EXPECT_EQ(sent["score"], 4321);
    EXPECT_EQ(sent["ticket"], "t1");

    // The next try waits its pause; then the board takes it.
    tick();
    // Only 100 has passed since the failure, so no retry is held and answer finds nothing. After
    // 6000 more the retry is there.
    EXPECT_FALSE(client_->answer("submissions", 202, R"({"id":"s1"})"));
    now_ += 6000;
    tick();
    ASSERT_TRUE(client_->answer("submissions", 202, R"({"id":"s1"})"));
    EXPECT_EQ(board().waitingSends(), 0u);
    EXPECT_EQ(board().gameOverLine(), "World board: sent");
    // Taken is not yet judged. The id from the 202 answer is used to ask for the verdict some time
    // later, and that verdict replaces the "sent" line.
    now_ += 3000;
    tick();
    ASSERT_TRUE(
        client_->answer("submissions/s1", 200, R"({"status":"refused","reason":"the replay scores 1"})"));
    EXPECT_EQ(board().gameOverLine(), "World board: refused, the replay scores 1");
}

TEST_F(WorldBoardTest, AStatusAnswerOfAnotherShapeChangesNothing) {
    turnOn();
    playABoardGame(4321);
    ASSERT_TRUE(client_->answer("submissions", 202, R"({"id":"s1"})"));
    // A number, a list, a bare array and text that is not JSON at all. Each round needs a fresh
    // status request to answer, so the loop also shows that the board keeps asking after a bad
    // reply.
    for (const char* body : {R"({"status":7})", R"({"status":["accepted"]})", R"([1,2])", "not json"}) {
        now_ += 3000;
        tick();
        ASSERT_TRUE(client_->answer("submissions/s1", 200, body)) << body;
        EXPECT_EQ(board().gameOverLine(), "World board: sent") << body;
    }
}

TEST_F(WorldBoardTest, ARefusalIsFinalAndSaysTheBoardsReason) {
    turnOn();
    playABoardGame(10);
    ASSERT_TRUE(
        client_->answer("submissions", 409, R"({"error":"the name \"Tess\" belongs to another player"})"));
    // Unlike a missing reply, a 409 takes the submission off the waiting list, so it is not sent
    // again.
    EXPECT_EQ(board().waitingSends(), 0u);
    EXPECT_EQ(board().gameOverLine(), "World board: refused, the name \"Tess\" belongs to another player");
}

TEST_F(WorldBoardTest, TheWorldPageSaysWhatItHas) {
    MenuBox_WorldList page(layer_, 20, 150, 250);
    page.show();
    EXPECT_EQ(page.getStateLine()->getString(), "World scores is off: turn it on in SETTINGS");
    turnOn();
    struct Case {
        int status;
        const char* body;
        const char* line;
    } cases[] = {
        {0, "", "Offline: the world board cannot be reached"},
        {200, R"({"entries":[]})", "No games on this board yet"},
        {200, R"({"entries":[{"rank":1,"name":"Ann","score":1200,"id":"a1"}]})", "Tap an entry to watch it"},
    };
    for (const auto& c : cases) {
        // Every round must start from the loading line with a new request, even though the round
        // before was answered, so the clock jumps well ahead first.
        now_ += 60000;
        tick();
        page.show();
        EXPECT_EQ(page.getStateLine()->getString(), "Loading the world board...");
        ASSERT_TRUE(client_->answer("boards/story/all?limit=100", c.status, c.body));
        // The result is left unchecked, so the test does not demand that the player's own entry is
        // asked for in every round. A 404 leaves view.own empty.
        client_->answer("players/Tess", 404, R"({"error":"no such player"})");
        page.refresh();
        EXPECT_EQ(page.getStateLine()->getString(), c.line) << c.body;
    }
    const WorldBoard::View& view = board().view(0, WorldBoard::Period::All);
    ASSERT_EQ(view.top.size(), 1u);
    EXPECT_EQ(view.top[0].name, "Ann");
    EXPECT_FALSE(view.own.has_value());
}

TEST_F(WorldBoardTest, TheSwitchAsksForANameTheFirstTime) {
    WorldScoresRow row(layer_, 20, 150, 100, 90);
    const eng::Vec2 at = tapSwitch(row);
    ASSERT_TRUE(row.isAskingForName());
    EXPECT_FALSE(board().isOn());
    // Two letters are too short, so Enter keeps the question open and puts the reason before the
    // typed text. The underscore after AB is the cursor.
    for (eng::KeyCode k : {eng::KeyCode::A, eng::KeyCode::B, eng::KeyCode::Enter})
        row.keyPressed(static_cast<int>(k));
    EXPECT_TRUE(row.isAskingForName());
    EXPECT_EQ(row.getLine()->getString(), "a name needs at least 3 characters: AB_");
    // Typing goes on from what was there: AB loses its B, then 7, a space and Z make "A7 Z".
    for (eng::KeyCode k : {eng::KeyCode::Backspace, eng::KeyCode::Num7, eng::KeyCode::Space, eng::KeyCode::Z,
                           eng::KeyCode::Enter})
        row.keyPressed(static_cast<int>(k));
    EXPECT_FALSE(row.isAskingForName());
    EXPECT_TRUE(board().isOn());
    EXPECT_EQ(board().name(), "A7 Z");
    EXPECT_EQ(row.getLine()->getString(), "Playing as A7 Z");
    // Off, and on again: the name of before, without asking.
    for (int i = 0; i < 2; ++i) {
        row.touchBegan(at);
        row.touchEnded(at);
    }
    EXPECT_FALSE(row.isAskingForName());
    EXPECT_TRUE(board().isOn());
}

// On the narrowest phone every key is still a fingertip, and cancel leaves
// the switch off with nothing kept.
TEST_F(WorldBoardTest, TheNameKeysAreFingertipsAndCancelGivesUp) {
    WorldScoresRow row(layer_, 20, 150, 100, 90);
    tapSwitch(row);
    NameKeyboard* keys = row.getKeyboard();
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->isShown());
    // Each character here is a key of its own; the four words below are the remaining keys.
    std::string captions = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    std::vector<std::string> all;
    for (char c : captions) all.emplace_back(1, c);
    for (const char* word : {"space", "del", "cancel", "OK"}) all.emplace_back(word);
    for (const std::string& caption : all) {
        const eng::Rect cell = keys->cellOf(caption);
        EXPECT_GE(cell.size.width, kMinTouchPoints) << caption;
        EXPECT_GE(cell.size.height, kMinTouchPoints) << caption;
        // Looking up a key's own centre must give that key back, which would fail if a neighbour's
        // cell covered it.
        EXPECT_EQ(keys->keyAt(keys->centreOf(caption)), caption);
    }
    auto tap = [&](const char* caption) {
        keys->touchBegan(keys->centreOf(caption));
        keys->touchEnded(keys->centreOf(caption));
    };
    tap("B");
    tap("space");
    tap("C");
    EXPECT_EQ(row.typedName(), "B C");
    // Typed on past the rules, the line keeps its end on the screen.
    for (int i = 0; i < 30; ++i) tap("W");
    const eng::Label* line = keys->getNameLine();
    EXPECT_LE(line->getBoundingBox().size.width, ScreenMetrics::current().width);
    EXPECT_EQ(line->getString().substr(0, 2), "..");
    EXPECT_EQ(line->getString().substr(line->getString().size() - 3), "WW_");
    tap("cancel");
    EXPECT_FALSE(row.isAskingForName());
    EXPECT_FALSE(keys->isShown());
    EXPECT_FALSE(board().isOn());
    EXPECT_EQ(board().name(), "");
}
