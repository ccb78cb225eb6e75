/*
 * Drives platform::FrameDriver inside the test process, a frame at a time, and checks what a run
 * leaves behind: dump, trace, recording, store and the state of the scenes. A test builds its
 * options, starts a driver, calls frame until it has seen enough and then finish, after which the
 * written files can be read. The director, the key-value store, the world board and the HTTP
 * client are shared by the whole process, so a test that changes the board or hooks into the
 * director has to undo it, and one driver is gone before the next one starts.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "common/WorldBoard.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Clock.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_Settings.h"
#include "menu/MenuButtons.h"
#include "menu/NameKeyboard.h"
#include "menu/WorldScoresRow.h"
#include "platform/headless/FrameDriver.h"
#include "scenes/front/HomeScene.h"
#include "tests/engine/store/TempFolderTest.h"

namespace {

// A per-frame step outside the game, to see when steps run.
class StepProbe : public eng::Node {
public:
    // The caller must keep the result for as long as steps are to be seen. It owns the probe,
    // whose destructor takes it off the scheduler, so letting go of it ends the calls.
    static eng::RefPtr<StepProbe> attach(std::function<void()> onStep) {
        eng::RefPtr<StepProbe> probe(new StepProbe());
        probe->release();  // the RefPtr holds the only reference
        probe->onStep_ = std::move(onStep);
        // Scheduled only once the callback is in place, as update calls it without a check and an
        // empty std::function throws.
        eng::Director::getInstance()->getScheduler()->scheduleUpdate(probe.get(), 0, false);
        return probe;
    }
    void update(float) override { onStep_(); }
    ~StepProbe() override { eng::Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

private:
    std::function<void()> onStep_;
};

// A board next door: a ticket for every game, every send taken. Answers
// come at the next poll, as from a worker thread.
class AnsweringBoard : public eng::HttpClient {
public:
    // Nothing is answered here. The request is copied into the log before it is moved into the
    // queue; the other way round the log would get an emptied one.
    void send(eng::HttpRequest request, Done done) override {
        requests.push_back(request);
        waiting.emplace_back(std::move(request), std::move(done));
    }
    void poll() override {
        // The queue is taken over before the callbacks run, because a callback may send again.
        // Such a request lands in the emptied queue and is answered at the next poll, and the
        // loop's own list stays unchanged.
        auto now = std::move(waiting);
        waiting.clear();
        for (auto& [request, done] : now) {
            eng::HttpResponse r;
            r.status = 200;
            // The order matters: a ticket request is picked out by its address first, whatever its
            // method, so that it can't fall into the branch for POSTs and be answered as a
            // submission.
            if (request.url.find("tickets") != std::string::npos) {
                r.body = R"({"ticket":"t-kept","seed":77})";
            } else if (request.method == "POST") {
                r.status = 202;
                r.body = R"({"id":"s1"})";
            } else {
                r.body = R"({"status":"accepted"})";
            }
            done(r);
        }
    }
    size_t pending() const override { return waiting.size(); }
    void settle(int) override { poll(); }
    std::vector<nlohmann::json> submissions() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : requests)
            if (r.method == "POST" && r.url.find("submissions") != std::string::npos)
                out.push_back(nlohmann::json::parse(r.body));
        return out;
    }
    std::vector<eng::HttpRequest> requests;
    std::vector<std::pair<eng::HttpRequest, Done>> waiting;
};

class FrameDriverTest : public TempFolderTest {
protected:
    // The store is in memory, so nothing carries over to the next driver; tests that resume
    // replace storePath with a file.
    platform::Options headless(uint64_t frames) const {
        platform::Options o;
        o.headless = true;
        o.frames = frames;
        o.storePath = ":memory:";
        o.assetDir = QUILLOP_ASSET_DIR;
        return o;
    }
    // A started driver, or nullptr after recording why it did not start.
    static std::unique_ptr<platform::FrameDriver> started(const platform::Options& o) {
        auto driver = std::make_unique<platform::FrameDriver>(o);
        std::string error;
        if (driver->start(error)) return driver;
        ADD_FAILURE() << "did not start: " << error;
        return nullptr;
    }
    static void runToEnd(platform::FrameDriver& driver) {
        while (!driver.finished()) driver.frame(eng::kFrameInterval);
    }
};

TEST_F(FrameDriverTest, RunsTheGivenFramesAndDumpsTheState) {
    platform::Options o = headless(10);
    o.dumpPath = path("dump.json");
    auto driver = started(o);
    ASSERT_TRUE(driver);
    runToEnd(*driver);
    EXPECT_EQ(driver->frameIndex(), 10u);
    EXPECT_EQ(driver->finish(), 0);

    auto dump = nlohmann::json::parse(read(o.dumpPath));
    EXPECT_EQ(dump["frame"], 10);
    EXPECT_EQ(dump["seed"], 1);
    EXPECT_EQ(dump["scene"], "HomeScene");
    EXPECT_TRUE(dump["store"].is_object());
    EXPECT_TRUE(dump["labels"].is_array());
    EXPECT_TRUE(dump["audio"].is_object());
    EXPECT_FALSE(dump.contains("game"));  // only while the game scene runs
    EXPECT_TRUE(dump["render"]["drawCalls"].is_number_unsigned());
    EXPECT_TRUE(dump["render"]["sprites"].is_number_unsigned());
}

TEST_F(FrameDriverTest, FramesAdvanceTheVirtualClockAndStartWithDeltaZero) {
    auto driver = started(headless(60));
    ASSERT_TRUE(driver);
    auto* director = eng::Director::getInstance();
    std::vector<int64_t> clockDuringFrame;
    // Read inside the step, since the clock moves on only when the frame's steps are done: frame 0
    // still sees 0.
    auto probe = StepProbe::attach([&] { clockDuringFrame.push_back(eng::nowMilliseconds()); });
    driver->frame(eng::kFrameInterval);
    EXPECT_EQ(director->getDeltaTime(), 0.f);
    driver->frame(eng::kFrameInterval);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), eng::kFrameInterval);
    runToEnd(*driver);
    ASSERT_EQ(clockDuringFrame.size(), 60u);
    for (size_t f = 0; f < clockDuringFrame.size(); ++f) {
        // Whole milliseconds taken from the frame number: frames 1, 2 and 3 see 16, 33 and 50.
        // Adding a rounded 16 at each frame would reach only 960 after 60 frames instead of the
        // 1000 checked below.
        EXPECT_EQ(clockDuringFrame[f], static_cast<int64_t>(f * 1000 / 60)) << "frame " << f;
    }
    EXPECT_EQ(eng::nowMilliseconds(), 1000);  // 60 frames are one second exactly
}

TEST_F(FrameDriverTest, ScriptedEventsArriveBeforeTheStepsOfTheirFrame) {
    platform::Options o = headless(5);
    // Two events share frame 2 and must arrive in the order of the file; frames 0, 1 and 3 have
    // none and show a step alone.
    o.inputPath = write("input.txt", "2 key-pressed P\n2 key-released P\n4 key-pressed ESCAPE\n");
    auto driver = started(o);
    ASSERT_TRUE(driver);
    std::vector<std::string> seen;
    auto* director = eng::Director::getInstance();
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [&](eng::KeyCode k, eng::Event*) {
        seen.push_back("press " + eng::keyCodeName(k) + " @" + std::to_string(driver->frameIndex()));
    };
    keys->onKeyReleased = [&](eng::KeyCode k, eng::Event*) {
        seen.push_back("release " + eng::keyCodeName(k) + " @" + std::to_string(driver->frameIndex()));
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(keys, 1);
    auto probe = StepProbe::attach([&] { seen.push_back("step @" + std::to_string(driver->frameIndex())); });
    runToEnd(*driver);
    const std::vector<std::string> expected = {"step @0", "step @1", "press P @2",      "release P @2",
                                               "step @2", "step @3", "press ESCAPE @4", "step @4"};
    EXPECT_EQ(seen, expected);
    // The callbacks refer to this test's own variables, and the dispatcher may outlive them; a
    // listener left behind would reach into them after they are gone.
    director->getEventDispatcher()->removeEventListener(keys);
}

TEST_F(FrameDriverTest, BackgroundAndForegroundReachTheApplication) {
    platform::Options o = headless(4);
    o.inputPath = write("input.txt", "1 background\n3 foreground\n");
    auto driver = started(o);
    ASSERT_TRUE(driver);
    auto* director = eng::Director::getInstance();
    driver->frame(eng::kFrameInterval);
    EXPECT_TRUE(director->isAnimating());
    // Frame 1, the one the background event is written for. The driver still takes frames while
    // the director stands still, otherwise the foreground event of frame 3 could never come due.
    driver->frame(eng::kFrameInterval);
    EXPECT_FALSE(director->isAnimating());
    EXPECT_FLOAT_EQ(eng::Application::getInstance()->getAnimationInterval(), 0.25f);
    driver->frame(eng::kFrameInterval);
    driver->frame(eng::kFrameInterval);
    EXPECT_TRUE(director->isAnimating());
    EXPECT_FLOAT_EQ(eng::Application::getInstance()->getAnimationInterval(), eng::kFrameInterval);
}

TEST_F(FrameDriverTest, SameSeedAndInputGiveTheSameTraceByteForByte) {
    const std::string input = write("input.txt",
                                    "# a few touches on the home scene\n"
                                    "5 touch-began 84 40\n"
                                    "8 touch-moved 90 60\n"
                                    "12 touch-ended 90 60\n"
                                    "20 tap 30 250\n");
    // The driver lives inside the lambda, so the first run is torn down before the second starts;
    // both must begin alike for the traces to match.
    auto run = [&](const std::string& tracePath) {
        platform::Options o = headless(90);
        o.seed = 1234;
        o.inputPath = input;
        o.tracePath = tracePath;
        auto driver = started(o);
        ASSERT_TRUE(driver);
        runToEnd(*driver);
        EXPECT_EQ(driver->finish(), 0);
    };
    run(path("first.jsonl"));
    run(path("second.jsonl"));
    // Everything but the frame's own CPU time repeats exactly.
    auto game = [](const std::string& trace) {
        std::vector<nlohmann::json> out;
        std::istringstream lines(trace);
        for (std::string line; std::getline(lines, line);) {
            auto json = nlohmann::json::parse(line);
            // The time is checked for its form before it is dropped, as its value differs between
            // runs and would make the comparison below fail.
            EXPECT_TRUE(json["perf"]["frameMicros"].is_number_integer());
            EXPECT_GE(json["perf"]["frameMicros"].get<int64_t>(), 0);
            json.erase("perf");
            out.push_back(std::move(json));
        }
        return out;
    };
    const std::vector<nlohmann::json> first = game(read(path("first.jsonl")));
    EXPECT_EQ(first, game(read(path("second.jsonl"))));

    uint64_t frame = 0;
    // Equal traces could both be wrong in the same way, so the first is also checked by itself:
    // one line a frame, numbered 0 to 89 with no gap.
    for (const auto& json : first) {
        EXPECT_EQ(json["frame"], frame);
        EXPECT_TRUE(json["scene"].is_string());
        EXPECT_TRUE(json["sounds"].is_array());
        ++frame;
    }
    EXPECT_EQ(frame, 90u);
}

// The page's kept game goes on from a replay of its session, on the
// player's store set back to what the session began with. A replay carries
// no text values, so the world board's name and key must come through that
// untouched, and the catching up, whose game was seeded already, must not
// take a ticket.
TEST_F(FrameDriverTest, AResumedSessionKeepsTheBoardsTextAndTakesNoTicketWhileCatchingUp) {
    platform::Options o = headless(120);
    o.storePath = path("store.sqlite");
    o.recordPath = path("session.replay");
    {
        auto driver = started(o);
        ASSERT_TRUE(driver);
        // Written once the session is under way, and as text, so it can come back from the store
        // file alone and not from the recording.
        eng::KeyValueStore::getInstance()->setValue(WorldBoard::kNameKey, std::string("Ann"));
        runToEnd(*driver);
        EXPECT_EQ(driver->finish(), 0);
    }
    WorldBoard::resetForTesting();
    platform::Options resumed = headless(100000);
    resumed.storePath = o.storePath;
    resumed.resumePath = o.recordPath;
    auto driver = started(resumed);
    ASSERT_TRUE(driver);
    ASSERT_EQ(driver->resumeFrames(), 120u);
    EXPECT_TRUE(WorldBoard::get().isSuspended());
    EXPECT_TRUE(driver->catchUp(1000));
    EXPECT_FALSE(WorldBoard::get().isSuspended());
    const auto& entries = eng::KeyValueStore::getInstance()->entries();
    ASSERT_EQ(entries.count(WorldBoard::kNameKey), 1u);
    EXPECT_EQ(std::get<std::string>(entries.at(WorldBoard::kNameKey)), "Ann");
    driver->finish();
    WorldBoard::resetForTesting();
}

// A player with no keyboard: into the settings, the switch, and a name
// tapped in on the keys, one of them typed on a keyboard beside them. The
// places of the keys are read from a first run that opens the prompt; the
// second run is the script alone.
TEST_F(FrameDriverTest, ANameIsTappedInOnTheKeysOfThePrompt) {
    // std::to_string writes six decimals, so 84.5 goes into the script as 84.500000.
    auto fmt = [](eng::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    std::map<std::string, eng::Vec2> at;
    {
        auto driver = started(headless(10));
        ASSERT_TRUE(driver);
        runToEnd(*driver);
        auto* home = dynamic_cast<HomeScene*>(eng::Director::getInstance()->getRunningScene());
        ASSERT_NE(home, nullptr);
        at["gear"] = home->getButtons()->getButton(MenuButtons::ButtonSettings)->getPosition();
        // Opened by direct calls, with no frames in between: this run is only here to learn the
        // places.
        home->getMenuBox()->show();
        home->getMenuBox()->setActiveUndermenu(MenuBox::TabSettings);
        WorldScoresRow* row = home->getMenuBox()->getSettings()->getWorldScoresRow();
        at["switch"] = row->getSwitch()->getPosition() - eng::Vec2{4, 0};
        row->touchBegan(at["switch"]);
        row->touchEnded(at["switch"]);
        ASSERT_NE(row->getKeyboard(), nullptr);
        for (const char* key : {"A", "N", "-", "7", "8", "del", "OK"})
            at[key] = row->getKeyboard()->centreOf(key);
        at["ball"] = home->getMenuBox()->getSettings()->getBall(0)->getPosition();
        driver->finish();
        // The switch was pressed in this run. Without the reset the second run could begin with
        // that state, and its own tap would turn the switch the other way.
        WorldBoard::resetForTesting();
    }
    std::string script = "10 tap " + fmt(at["gear"]) + "\n40 tap " + fmt(at["switch"]) + "\n";
    int frame = 60;
    // Moves on four frames, then writes the tap: from 60 the first three come at 64, 68 and 72.
    // The label must be among those stored above, since operator[] would quietly add a missing one
    // at a default position.
    auto tap = [&](const char* key) { script += std::to_string(frame += 4) + " tap " + fmt(at[key]) + "\n"; };
    // Too short a name first: refused, and the keys stay up.
    for (const char* key : {"A", "N", "OK"}) tap(key);
    // With OK tapped at 72 this is 74: the check runs when frames 0 to 73 are done, after the
    // refusal and before the typed N at 76.
    const int refused = frame + 2;
    frame += 4;
    script += std::to_string(frame) + " key-pressed N\n";
    script += std::to_string(++frame) + " key-released N\n";
    // A drag over the sound slider behind the veil moves nothing.
    script += std::to_string(++frame) + " touch-began " + fmt(at["ball"]) + "\n";
    script += std::to_string(++frame) + " touch-moved " + fmt(at["ball"] - eng::Vec2{40, 0}) + "\n";
    script += std::to_string(++frame) + " touch-ended " + fmt(at["ball"] - eng::Vec2{40, 0}) + "\n";
    for (const char* key : {"-", "7", "8", "del"}) tap(key);
    // The keys so far are A, N, the typed N, -, 7, 8 and del, which leaves ANN-7. The last of them
    // comes at 96, so this is 98, two frames before OK at 100.
    const int beforeOk = frame + 2;
    tap("OK");

    platform::Options o = headless(static_cast<uint64_t>(frame + 10));
    o.inputPath = write("name.txt", script);
    auto driver = started(o);
    ASSERT_TRUE(driver);
    WorldScoresRow* row = nullptr;
    eng::Sprite* ball = nullptr;
    float ballX = 0;
    while (!driver->finished()) {
        driver->frame(eng::kFrameInterval);
        if (static_cast<int>(driver->frameIndex()) == refused) {
            auto* home = dynamic_cast<HomeScene*>(eng::Director::getInstance()->getRunningScene());
            ASSERT_NE(home, nullptr);
            // The row and the ball belong to the menu, and the pointers stay in use after the
            // loop. That holds only as long as the script stays on the home scene and finish comes
            // last.
            row = home->getMenuBox()->getSettings()->getWorldScoresRow();
            ASSERT_TRUE(row->isAskingForName());
            EXPECT_EQ(row->getKeyboard()->getHintLine()->getString(), "a name needs at least 3 characters");
            ball = home->getMenuBox()->getSettings()->getBall(0);
            ballX = ball->getPositionX();
        }
        if (static_cast<int>(driver->frameIndex()) == beforeOk) {
            // The underscore belongs to the line shown, not to the name: the board gets ANN-7
            // below.
            EXPECT_EQ(row->getKeyboard()->getNameLine()->getString(), "ANN-7_");
        }
    }
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isAskingForName());
    EXPECT_FALSE(row->getKeyboard()->isShown());
    EXPECT_TRUE(WorldBoard::get().isOn());
    EXPECT_EQ(WorldBoard::get().name(), "ANN-7");
    EXPECT_EQ(ball->getPositionX(), ballX);
    driver->finish();
    WorldBoard::resetForTesting();
}

// A board game kept when the page went away and resumed on the next visit
// is sent at its end, the whole game from its first frame: its replay plays
// to the score sent. Without the ticket it was played on it is not sent,
// and the game-over line says why.
TEST_F(FrameDriverTest, AResumedBoardGameIsSentWholeOrSaysWhyNot) {
    for (const bool ticketKept : {true, false}) {
        SCOPED_TRACE(ticketKept ? "ticket kept" : "ticket lost");
        auto client = std::make_unique<AnsweringBoard>();
        // The engine takes over the client; this pointer is for looking only and holds until
        // setHttpClient is called again, in the next round or after the loop.
        AnsweringBoard* board = client.get();
        eng::setHttpClient(std::move(client));
        WorldBoard::resetForTesting();
        platform::Options o = headless(400);
        o.storePath = path(ticketKept ? "kept.sqlite" : "lost.sqlite");
        o.boardName = "Kept Kim";
        o.boardAddress = "http://127.0.0.1:9/api/v1/";
        o.inputPath = write("into-a-game.txt",
                            "10 tap 109.85 30\n40 tap 84.5 150\n100 tap 84.5 30\n160 key-pressed SPACE\n"
                            "161 key-released SPACE\n170 touch-began 84.5 65\n200 touch-moved 40 65\n"
                            "250 touch-moved 120 65\n300 touch-moved 40 65\n350 touch-moved 120 65\n"
                            "390 touch-ended 84.5 65\n");
        const std::string kept = path("kept.replay");
        {
            auto driver = started(o);
            ASSERT_TRUE(driver);
            runToEnd(*driver);
            ASSERT_TRUE(driver->gameState().has_value());
            // Hidden, kept, and the tab killed.
            driver->enterBackground();
            write("kept.replay", driver->replaySoFar());
            // Taken out after the replay is written and before finish, so the resumed run finds
            // the game but not its ticket in the store.
            if (!ticketKept) eng::KeyValueStore::getInstance()->deleteValueForKey(WorldBoard::kPlayingKey);
            driver->finish();
        }
        ASSERT_TRUE(board->submissions().empty());
        WorldBoard::resetForTesting();

        // No name is given this time: Kept Kim in the submission has to come from the store.
        platform::Options resumed = headless(30000);
        resumed.storePath = o.storePath;
        resumed.resumePath = kept;
        resumed.boardAddress = o.boardAddress;
        auto driver = started(resumed);
        ASSERT_TRUE(driver);
        ASSERT_TRUE(driver->catchUp(100000));
        driver->enterForeground();
        // Back under the pause overlay: the touch button plays on.
        auto& keys = *eng::Director::getInstance()->getEventDispatcher();
        keys.dispatchKey(eng::KeyCode::Space, true);
        keys.dispatchKey(eng::KeyCode::Space, false);
        int64_t score = -1;
        uint64_t after = 0;
        // Plays until the hero dies and then 200 frames more, time for the submission to be sent
        // and answered. Frames before the first game state don't count, because score is still -1
        // then; the score kept is the last one seen in play.
        while (!driver->finished() && after < 200) {
            driver->frame(eng::kFrameInterval);
            if (std::optional<nlohmann::json> game = driver->gameState())
                score = game->value("score", int64_t{0});
            if (!driver->gameState() && score >= 0) ++after;
        }
        ASSERT_EQ(after, 200u) << "the hero never died";
        const std::vector<nlohmann::json> sent = board->submissions();
        if (!ticketKept) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(WorldBoard::get().gameOverLine(),
                      "World board: this game came back without its ticket, kept here only");
            driver->finish();
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ticket"], "t-kept");
        EXPECT_EQ(sent[0]["name"], "Kept Kim");
        EXPECT_GT(score, 0);
        EXPECT_EQ(sent[0]["score"], score);
        EXPECT_EQ(WorldBoard::get().gameOverLine(), "World board: sent");
        EXPECT_EQ(eng::KeyValueStore::getInstance()->getStringForKey(WorldBoard::kPlayingKey), "");
        driver->finish();
        driver.reset();

        // What the board would check: the replay alone reaches that score.
        WorldBoard::resetForTesting();
        platform::Options check = headless(0);
        // With no frame limit the run ends where the replay ends. The store is in memory, so the
        // score can come from the replay alone and not from what the player kept.
        check.frames.reset();
        check.replayPath = write("sent.replay", sent[0]["replay"].get<std::string>());
        auto replay = started(check);
        ASSERT_TRUE(replay);
        int64_t replayed = -1;
        while (!replay->finished()) {
            replay->frame(eng::kFrameInterval);
            if (std::optional<nlohmann::json> game = replay->gameState())
                replayed = game->value("score", int64_t{0});
        }
        EXPECT_EQ(replayed, score);
        replay->finish();
    }
    eng::setHttpClient(nullptr);
    WorldBoard::resetForTesting();
}

TEST_F(FrameDriverTest, AStopSignalEndsTheRunAndFlushesTheStore) {
    // Far more frames than will run, so finished can turn true only through the signal.
    platform::Options o = headless(1000000);
    o.storePath = path("store.sqlite");
    {
        auto driver = started(o);
        ASSERT_TRUE(driver);
        // Must come before raise: the default action of SIGTERM would end the test program.
        platform::installStopSignalHandlers();
        driver->frame(eng::kFrameInterval);
        eng::KeyValueStore::getInstance()->setIntegerForKey("writtenBeforeTheSignal", 77);
        // raise returns only after the handler has run, so finished can be asked right away.
        std::raise(SIGTERM);
        EXPECT_TRUE(driver->finished());
        EXPECT_EQ(driver->finish(), 0);
        // The request and the handlers belong to the process. Left in place, the request would end
        // the next driver's run as soon as it began.
        platform::clearStopRequest();
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    // Read through a second backend with the driver gone, so the value must have reached the file.
    // std::get also demands that it kept its type, as it throws for any other.
    auto backend = eng::makeSqliteStoreBackend(o.storePath);
    ASSERT_NE(backend, nullptr);
    auto values = backend->load();
    ASSERT_EQ(values.count("writtenBeforeTheSignal"), 1u);
    EXPECT_EQ(std::get<int32_t>(values.at("writtenBeforeTheSignal")), 77);
}

TEST_F(FrameDriverTest, StartUpProblemsAreNamed) {
    struct Case {
        // Applied to fresh options for each case, so each start has one thing wrong with it.
        std::function<void(platform::Options&)> change;
        std::string errorStart;
    };
    const Case cases[] = {
        {[](platform::Options& o) { o.assetDir = "/nonexistent/assets"; },
         "asset folder /nonexistent/assets not found"},
        {[](platform::Options& o) { o.inputPath = "/nonexistent/in.txt"; },
         "cannot read input file /nonexistent/in.txt"},
        {[&](platform::Options& o) { o.inputPath = write("bad.txt", "0 tap 1 2\n1 wave 3 4\n"); },
         path("bad.txt") + ":2: unknown event 'wave'"},
        {[](platform::Options& o) { o.tracePath = "/nonexistent/t.jsonl"; },
         "cannot write --trace /nonexistent/t.jsonl: its folder does not exist"},
        {[](platform::Options& o) { o.dumpPath = "/nonexistent/d.json"; },
         "cannot write --dump /nonexistent/d.json: its folder does not exist"},
    };
    for (const auto& c : cases) {
        platform::Options o = headless(1);
        c.change(o);
        // Built directly, since started would count the expected failure as a failed test.
        platform::FrameDriver driver(o);
        std::string error;
        EXPECT_FALSE(driver.start(error)) << c.errorStart;
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    }
}

}  // namespace
