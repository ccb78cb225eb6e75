// The front end as a player walks it: a fresh installation's home scene and
// its defaults, the demo after twenty idle seconds, story play through the
// intro, a finished game's score, list and statistics, the full reset, the
// end of the story and the infinity mode it unlocks with its start level,
// and stored records that outlive a killed game.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "FrontFixture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "hud/Hud.h"
#include "menu/MenuBox.h"
#include "menu/MenuBox_HighScoreList.h"
#include "menu/MenuBox_Settings.h"
#include "menu/MenuButtons.h"
#include "scenes/front/EndGameScene.h"
#include "scenes/front/GameOverScene.h"
#include "scenes/front/HomeScene.h"
#include "scenes/front/IntroScene.h"
#include "scenes/game/Spawner.h"

namespace {

using Values = std::map<std::string, eng::StoreValue>;

// Highest first, index i being the store key highScoreList<i>. A finished game's 1234567 goes in
// above 1000000, moves the rest down one place and pushes out the 50.
constexpr int32_t kDefaultList[10] = {1000000, 500000, 100000, 50000, 10000, 5000, 1000, 500, 100, 50};
const eng::Color3B kYellow{248, 231, 28};

// What the first home scene of a fresh installation leaves in the store. The
// slider balls are read from `home`, after checking they stand where a fresh
// store puts them: sound and music at the right ends, the finger distance in
// the middle, the start level at the left end.
Values freshInstallation(const HomeScene& home) {
    const MenuBox_Settings& settings = *home.getMenuBox()->getSettings();
    // These checks are EXPECTs because gtest's fatal ASSERTs can only return from a void function,
    // and this one returns the map. A ball in the wrong place is reported, yet its position still
    // goes into the result.
    EXPECT_EQ(settings.getBall(0)->getPositionX(), settings.getMaxX(0));
    EXPECT_EQ(settings.getBall(1)->getPositionX(), settings.getMaxX(1));
    EXPECT_NEAR(settings.getBall(2)->getPositionX(), (settings.getMinX(2) + settings.getMaxX(2)) / 2, 1e-3);
    EXPECT_EQ(home.getSliderBall()->getPositionX(), home.getBallMinX());
    // The types matter as much as the numbers: two variants holding different alternatives are
    // unequal, so a flag stored as the integer 1 would not match `true` here.
    Values v = {
        {"startLevel", 1},
        {"isItAutoMode", false},
        {"levelSlider_hasBeenSetFirstTime", true},
        {"levelSlider_ball_posX", home.getSliderBall()->getPositionX()},
        {"highScoreListIsFormattedFirstTime", true},
    };
    for (int i = 0; i < 3; ++i) {
        v["slider_ball_posX_" + std::to_string(i)] = settings.getBall(i)->getPositionX();
        v["slider_hasBeenSetFirstTime_" + std::to_string(i)] = true;
    }
    for (int i = 0; i < 10; ++i) v["highScoreList" + std::to_string(i)] = kDefaultList[i];
    return v;
}

// Rebuilds typed values from the JSON dump so that they compare with hand-written ones. Whatever
// is neither a bool nor an integer has to be a number, since get<float> throws on a string.
Values valuesOf(const nlohmann::json& store) {
    Values v;
    for (const auto& [key, value] : store.items()) {
        if (value.is_boolean()) {
            v[key] = value.get<bool>();
        } else if (value.is_number_integer()) {
            v[key] = value.get<int32_t>();
        } else {
            // A float widened to a JSON double narrows back to the same float, so slider positions
            // can be compared exactly.
            v[key] = value.get<float>();
        }
    }
    return v;
}

// Makes one line of key=value pairs for failure messages. The map is sorted by key, so the stored
// and expected lines can be read side by side. Bools print as 1 or 0 and floats with six decimals.
std::string describe(const Values& values) {
    std::string out;
    for (const auto& [key, value] : values) {
        out += key + "=";
        std::visit(
            [&](const auto& x) {
                // The choice has to be made at compile time: std::to_string has no overload for a
                // string, so an ordinary `if` would not compile for that alternative.
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) {
                    out += x;
                } else {
                    out += std::to_string(x);
                }
            },
            value);
        out += " ";
    }
    return out;
}

}  // namespace

class FrontEndScenario : public FrontFixture {
protected:
    // Asks for the running scene at every call, so after a scene change it gives the new one.
    // Tests keep an earlier pointer to tell whether the scene has been replaced.
    HomeScene* home() const { return runningAs<HomeScene>(); }
    eng::Sprite* homeButton(int i) const { return home()->getButtons()->getButton(i); }
    // Compares whole maps, so a key too many fails just like a missing or different one.
    void expectStore(const Values& expected) {
        const Values actual = valuesOf(dump()["store"]);
        EXPECT_EQ(actual, expected) << "stored: " << describe(actual) << "\nexpected: " << describe(expected);
    }
};

TEST_F(FrontEndScenario, AFreshInstallationShowsTheDefaultHighScoreAndWritesTheDefaults) {
    start("home");
    ASSERT_NE(home(), nullptr);
    EXPECT_TRUE(labelShown("High Score: 001.000.000"));
    for (const char* hidden : {"Story", "Infinity", "Start level: 1"})
        EXPECT_FALSE(labelShown(hidden)) << hidden;
    EXPECT_EQ(home()->getStartLevel(), 1u);
    expectStore(freshInstallation(*home()));

    // The mode switch is not there to be touched until the story is beaten.
    tap(home()->getModeSwitch());
    // The mode alone would not show a stray write; the second store comparison also fails if the
    // tap leaves a whatMode key behind.
    EXPECT_EQ(home()->getMode(), 0);
    expectStore(freshInstallation(*home()));
}

TEST_F(FrontEndScenario, TwentyIdleSecondsStartTheDemoUnlessTheMenuIsOpen) {
    start("home");
    HomeScene* first = home();
    tap(homeButton(MenuButtons::ButtonSettings));
    ASSERT_TRUE(first->getMenuBox()->isOpen());
    // Longer than the 1200 or so idle frames that start the demo, so a timer that kept counting
    // behind the menu box would show.
    frame(1300);
    EXPECT_EQ(home(), first) << "no demo while the menu box is open";

    tap(first->getMenuBox()->getCloseButton());  // the touch resets the idle time
    ASSERT_FALSE(first->getMenuBox()->isOpen());
    // Stops one frame short of the limit, so that the check before the last frame and the one
    // after it together pin the timeout to a single frame.
    frame(1199);
    EXPECT_EQ(home(), first);
    frame();  // the 1201st idle step
    ASSERT_EQ(sceneName(), "GameScene");
    EXPECT_TRUE(game()->isAutoMode());
    EXPECT_FALSE(game()->getHud()->isGamePaused());
    EXPECT_TRUE(dump()["game"]["auto"].get<bool>());
}

TEST_F(FrontEndScenario, StoryPlayGoesThroughTheIntro) {
    start("home");
    tap(homeButton(MenuButtons::ButtonPlay));
    ASSERT_EQ(sceneName(), "IntroScene");
    // The centre of the 169 by 300 design area: a touch that misses Next must not count as one.
    tap({0.5f * 169, 0.5f * 300});
    frame(1300);
    ASSERT_EQ(sceneName(), "IntroScene") << "only Next leaves the intro, and it never times out";
    EXPECT_TRUE(labelShown("Next"));
    tap(runningAs<IntroScene>()->getNextLabel());
    ASSERT_EQ(sceneName(), "GameScene");
    EXPECT_FALSE(game()->isAutoMode());
    EXPECT_TRUE(game()->getHud()->isGamePaused());
    EXPECT_EQ(game()->getSpawner()->getLevel(), 1u);
}

TEST_F(FrontEndScenario, AFinishedGameShowsItsScoreInTheListAndItsStatistics) {
    start("game", infinityAt(2));
    ASSERT_NE(game(), nullptr);
    // A game opens paused, so it is resumed before any time is played.
    tap(game()->getHud()->getTouchButton());
    Hud* hud = game()->getHud();
    hud->increaseScore(1234567);
    for (int i = 0; i < 2; ++i) hud->increaseDiamonds();
    for (int i = 0; i < 5; ++i) hud->increaseEnemiesKilled();
    hud->setBestCombo(7);
    frame(60);
    for (int i = 0; i < 3; ++i) game()->heroHit();
    // The scene does not have to change at once after the last hit. The loop stops as soon as it
    // does and gives up after 400 frames, leaving the verdict to the assertion below.
    for (int i = 0; i < 400 && sceneName() == "GameScene"; ++i) frame();
    ASSERT_EQ(sceneName(), "GameOverScene");
    auto* over = runningAs<GameOverScene>();

    EXPECT_TRUE(labelShown("Score: 1.234.567"));
    EXPECT_EQ(label("Score: 1.234.567")["color"], (nlohmann::json{248, 231, 28}));
    struct Row {
        int index;
        // The number in front is the index plus one. The old best of 1.000.000 has moved to second
        // place, and only the new score is highlighted.
        const char* text;
        bool highlighted;
    } rows[] = {{0, "1. 1.234.567", true}, {1, "2. 1.000.000", false}, {9, "10. 100", false}};
    for (const Row& r : rows) {
        EXPECT_EQ(over->getRow(r.index)->getString(), r.text);
        EXPECT_EQ(over->getRow(r.index)->getColor() == kYellow, r.highlighted) << r.text;
        EXPECT_TRUE(labelShown(r.text)) << r.text;
    }
    EXPECT_EQ(over->getMenuBox()->getHighScoreList()->getRow(0)->getString(), "1. 1.234.567");
    const nlohmann::json store = dump()["store"];
    EXPECT_EQ(store["highScoreList0"], 1234567);
    EXPECT_EQ(store["highScoreList9"], 100) << "50 drops out";

    // The time played is not a fixed number, so the expected text is made from the stored duration
    // with the scene's own formatter.
    const std::string time = GameOverScene::formatDuration(store["gameDurationTime"].get<uint32_t>());
    const std::pair<const char*, std::string> stats[] = {
        {"Level: ", "2"},          {"Diamonds: ", "2"}, {"Best combo: ", "7"},
        {"Enemies killed: ", "5"}, {"Time: ", time},    {"Highest multiplier: ", "0"},
    };
    const nlohmann::json labels = dump()["labels"];
    for (const auto& [caption, value] : stats) {
        // Each value is the label right after its caption in the dump. The search keeps i + 1
        // inside the array: with three labels and no match, i stops at 2 and the assertion sees 3
        // < 3 and fails instead of reading past the end.
        size_t i = 0;
        while (i + 1 < labels.size() && labels[i]["text"] != caption) ++i;
        ASSERT_LT(i + 1, labels.size()) << caption;
        EXPECT_TRUE(labels[i]["visible"].get<bool>()) << caption;
        EXPECT_EQ(labels[i + 1]["text"], value) << caption;
        EXPECT_EQ(labels[i + 1]["color"], (nlohmann::json{248, 231, 28})) << caption;
    }
    // The stored level is one lower than the displayed one: 1 here, "2" in the statistics.
    EXPECT_EQ(store["whatLevel"], 1);
}

TEST_F(FrontEndScenario, TheUnlockedResetLeavesAFreshInstallation) {
    StoreKeys keys = infinityAt(12);
    // Some of these keys do not exist in a fresh store and others exist with another value, so the
    // reset has to remove the first kind and restore the second. The two "FirstTime" flags mark
    // the slider position and the score list as already set up, so the home scene shows 2000000
    // instead of writing its defaults.
    keys.insert(keys.end(), {{"hasBeatGame", true},
                             {"score", 555},
                             {"diamonds", 3},
                             {"offsetControlsOn", true},
                             {"devModeIsOn", true},
                             {"isInvincible", true},
                             {"showFps", true},
                             {"Beat boss", true},
                             {"1.000 points", true},
                             {"slider_hasBeenSetFirstTime_0", true},
                             {"slider_ball_posX_0", 110.f},
                             {"highScoreListIsFormattedFirstTime", true},
                             {"highScoreList0", 2000000}});
    start("home", keys);
    HomeScene* before = home();
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(labelShown("High Score: 002.000.000"));
    EXPECT_TRUE(before->getModeSwitch()->isVisible());
    tap(homeButton(MenuButtons::ButtonSettings));
    MenuBox_Settings* settings = before->getMenuBox()->getSettings();
    ASSERT_TRUE(settings->isActive());

    // Row 4 holds the reset in two parts: its switch unlocks it and its caption carries it out.
    // The caption is tapped once before the switch, to prove that the lock holds, and once after.
    const eng::Label* caption = settings->getLabel(4);
    tap(caption);
    EXPECT_EQ(home(), before) << "the locked reset does nothing";
    EXPECT_EQ(dump()["store"]["score"], 555);
    tap(settings->getSwitch(4));
    ASSERT_TRUE(labelShown("Reset game (press here)"));
    tap(caption);

    ASSERT_NE(home(), nullptr);
    // From here on `before` is only compared, not dereferenced, because the reset has replaced
    // that scene.
    EXPECT_NE(home(), before) << "a new home scene";
    EXPECT_FALSE(home()->getMenuBox()->isOpen());
    EXPECT_TRUE(labelShown("High Score: 001.000.000"));
    EXPECT_FALSE(home()->getModeSwitch()->isVisible());
    EXPECT_EQ(home()->getMode(), 0);
    expectStore(freshInstallation(*home()));
}

TEST_F(FrontEndScenario, TheEndOfTheStoryUnlocksInfinityAndItsStartLevel) {
    // The game scene stores the beaten boss before the end-game scene opens.
    start("endgame", {{"hasBeatGame", true}});
    auto* end = runningAs<EndGameScene>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(dump()["store"]["whatMode"], 1) << "the next game is an infinity game";
    struct Page {
        bool next;  // else Back
        int page;
        int backOpacity;
    } pages[] = {{false, 1, 50}, {true, 2, 255}, {false, 1, 50}, {true, 2, 255}, {true, 3, 255}};
    // The page goes 1, 2, 1, 2, 3. Back is dimmed to 50 on page 1, and page 3 is the last, as the
    // next tap on Next leaves the scene.
    for (const Page& p : pages) {
        tap(p.next ? end->getNextLabel() : end->getBackLabel());
        EXPECT_EQ(end->getPage(), p.page);
        EXPECT_EQ(end->getBackLabel()->getOpacity(), p.backOpacity);
    }
    frame(60);
    EXPECT_GT(end->getConfettiCount(), 0u);
    tap(end->getNextLabel());
    ASSERT_EQ(sceneName(), "GameOverScene");
    EXPECT_TRUE(dump()["audio"]["music"].is_null()) << "the last Next stops the music";
    tap(runningAs<GameOverScene>()->getButtons()->getButton(MenuButtons::ButtonHome));
    ASSERT_NE(home(), nullptr);

    // Infinity is on: the switch shows it and the start-level slider is out.
    struct Look {
        int mode;
        int storyOpacity, infinityOpacity;
        bool slider;
    } looks[] = {{1, 100, 255, true}, {0, 255, 100, false}, {1, 100, 255, true}};
    // The first look is the state the home scene opens in; each later one is reached by one tap on
    // the switch. The list ends in infinity mode because the slider and the start level below
    // depend on it.
    for (size_t i = 0; i < std::size(looks); ++i) {
        const Look& look = looks[i];
        SCOPED_TRACE("look " + std::to_string(i));
        if (i > 0) tap(home()->getModeSwitch());
        EXPECT_EQ(home()->getMode(), look.mode);
        EXPECT_EQ(dump()["store"]["whatMode"], look.mode);
        EXPECT_TRUE(home()->getModeSwitch()->isVisible());
        EXPECT_EQ(label("Story")["opacity"], look.storyOpacity);
        EXPECT_EQ(label("Infinity")["opacity"], look.infinityOpacity);
        EXPECT_EQ(home()->getSliderBall()->isVisible(), look.slider);
        EXPECT_EQ(labelShown("Start level: 1"), look.slider);
        EXPECT_EQ(labelShown("(Higher level gives more challenge and more points)"), look.slider);
    }

    // Level 12 on the slider starts the game there.
    const float x = home()->getBallMinX() + 11.5f / 19.f * (home()->getBallMaxX() - home()->getBallMinX());
    drag(home()->getSliderBall()->getPosition(), {x, home()->getSliderBall()->getPositionY()});
    EXPECT_TRUE(labelShown("Start level: 12"));
    EXPECT_EQ(dump()["store"]["startLevel"], 12);
    tap(homeButton(MenuButtons::ButtonPlay));
    ASSERT_EQ(sceneName(), "GameScene") << "infinity skips the intro";
    EXPECT_EQ(dump()["game"]["level"], 12);
}

TEST_F(FrontEndScenario, AStoredStartLevelCountsOnlyInInfinity) {
    struct Case {
        int mode;
        unsigned level;
        unsigned multiplier;
    } cases[] = {{1, 12, 17}, {0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        StoreKeys keys = startLevelKeys(12);
        keys.push_back({"whatMode", c.mode});
        start("game", keys);
        ASSERT_NE(game(), nullptr);
        EXPECT_EQ(dump()["store"]["startLevel"], 12);
        EXPECT_EQ(game()->getSpawner()->getLevel(), c.level);
        EXPECT_EQ(dump()["game"]["level"], c.level);
        EXPECT_EQ(game()->getHud()->getScoreMultiplier(), c.multiplier);
        // Ends this game before the next case starts another. gtest calls TearDown once more after
        // the test body, so it has to bear being called twice.
        TearDown();
    }
}

// --- Crash safety -----------------------------------------------------------

namespace {

// SQLite answers with the single row "ok" when it finds no damage and with a row for each problem
// otherwise. A query that cannot be prepared returns its error text, so the caller's comparison
// with "ok" also shows the reason.
std::string integrityCheck(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    std::string result;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return result;
}

// The type column decides which alternative each value becomes; anything but "bool" or "int" is
// read as a float. If the table cannot be queried the map is empty, and the caller's check for the
// slider key fails.
Values readTable(sqlite3* db) {
    Values values;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &stmt, nullptr) != SQLITE_OK)
        return values;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (type == "bool") {
            values[key] = sqlite3_column_int(stmt, 2) != 0;
        } else if (type == "int") {
            values[key] = static_cast<int32_t>(sqlite3_column_int(stmt, 2));
        } else {
            values[key] = static_cast<float>(sqlite3_column_double(stmt, 2));
        }
    }
    sqlite3_finalize(stmt);
    return values;
}

}  // namespace

// The real game on a store file: it opens the settings, turns offset controls
// on and then drags the sound slider to a new place every frame, each step
// flushed. It is killed with SIGKILL once its trace shows a frame well into
// the drag; the file must pass SQLite's integrity check and hold every key
// it flushed, the slider no further back than the last frame seen.
TEST_F(FrontEndScenario, StoredRecordsSurviveAKilledGame) {
    // This first run happens inside the test process, to learn the default store and where to
    // touch; the game that gets killed is a separate process.
    start("home");
    ASSERT_NE(home(), nullptr);
    const Values fresh = freshInstallation(*home());
    const MenuBox_Settings& settings = *home()->getMenuBox()->getSettings();
    const eng::Vec2 settingsButton = middle(homeButton(MenuButtons::ButtonSettings));
    const eng::Vec2 offsetSwitch = middle(settings.getSwitch(0));
    const eng::Vec2 ball = settings.getBall(0)->getPosition();
    const float minX = settings.getMinX(0);
    const float maxX = settings.getMaxX(0);
    // What is used after this was copied by value above; `settings` refers into the scene and must
    // not be touched again.
    TearDown();

    const std::string dir = ::testing::TempDir();
    const std::string storePath = dir + "quillop-killed-" + std::to_string(getpid()) + ".sqlite";
    const std::string scriptPath = dir + "quillop-killed-" + std::to_string(getpid()) + ".txt";
    std::filesystem::remove(storePath);
    // The drag goes on far beyond the frame at which the game is killed, and the 20000 frames
    // asked for below go further still, so the kill lands in the middle of the drag.
    constexpr int kFirstMove = 5, kLastMove = 4000, kKillAfter = 600;
    const float base = minX + 0.5f;
    // Spreads the drag from half a point inside the left end to half a point inside the right one.
    // No two frames share a position, so a stored position tells which frame wrote it. On a 100
    // point track a step would be 99 / 3995, about 0.025.
    const float step = (maxX - minX - 1.f) / (kLastMove - kFirstMove);
    auto xAt = [&](int f) { return base + static_cast<float>(f - kFirstMove) * step; };
    {
        std::ofstream script(scriptPath);
        // The order matters: the settings must be open before the switch can be tapped, and the
        // switch is done with before the finger takes hold of the ball.
        script << "2 tap " << at(settingsButton) << "\n3 tap " << at(offsetSwitch) << "\n4 touch-began "
               << at(ball) << '\n';
        for (int f = kFirstMove; f <= kLastMove; ++f)
            script << f << " touch-moved " << at({xAt(f), ball.y}) << '\n';
    }

    int trace[2];
    ASSERT_EQ(pipe(trace), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Descriptor 3 becomes the pipe's writing end, which the game opens as /dev/fd/3. The
        // trace thus stays apart from standard output, which goes to /dev/null.
        dup2(trace[1], 3);
        execl(QUILLOP_BINARY, QUILLOP_BINARY, "--headless", "--scene", "home", "--frames", "20000", "--store",
              storePath.c_str(), "--input", scriptPath.c_str(), "--trace", "/dev/fd/3", nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and buffers copied from the
        // test process, and the parent then sees an ordinary exit instead of a signal.
        _exit(127);
    }
    // While the parent held its own writing end, fgets would never meet the end of the pipe, and a
    // game that died early would leave the test waiting for ever.
    close(trace[1]);
    FILE* lines = fdopen(trace[0], "r");
    int lastSeen = -1;
    char line[4096];
    // Ends at the first trace entry for frame 600 or later, or when the pipe closes. Lines that
    // are not JSON or carry no frame number are passed over.
    while (lastSeen < kKillAfter && std::fgets(line, sizeof line, lines)) {
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded() && entry.contains("frame")) lastSeen = entry["frame"].get<int>();
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Closed only after the game is gone: writing to a pipe without a reader raises SIGPIPE, which
    // could end the game before SIGKILL does.
    std::fclose(lines);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended by itself: " << status;
    ASSERT_GE(lastSeen, kKillAfter);

    sqlite3* db = nullptr;
    // Opened for writing because SQLite may have to recover from a journal the killed process
    // left. Without the create flag, a missing file is an error instead of a new empty database.
    ASSERT_EQ(sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(integrityCheck(db), "ok");
    Values stored = readTable(db);
    sqlite3_close(db);

    ASSERT_TRUE(stored.count("slider_ball_posX_0"));
    const float x = std::get<float>(stored["slider_ball_posX_0"]);
    // Turns xAt round: a ball stored 700 steps from `base` was put there by frame 705.
    const int movedAt = kFirstMove + static_cast<int>(std::lround((x - base) / step));
    // Rounding to the nearest frame can leave up to half a step of difference, so a limit of a
    // quarter step still rejects a position between two frames.
    EXPECT_NEAR(x, xAt(movedAt), step / 4) << "a place the drag never went through";
    // The stored frame may be later than the last one read, since the game keeps running while its
    // trace waits in the pipe.
    EXPECT_GE(movedAt, lastSeen) << "a flushed slider step was lost";
    EXPECT_LE(movedAt, kLastMove);
    // Apart from the ball and the switch, the killed game must have stored exactly what a fresh
    // home scene does.
    Values expected = fresh;
    expected["slider_ball_posX_0"] = x;
    expected["offsetControlsOn"] = true;
    EXPECT_EQ(stored, expected) << "stored: " << describe(stored) << "\nexpected: " << describe(expected);
    std::filesystem::remove(storePath);
    std::filesystem::remove(storePath + ".lock");
    std::filesystem::remove(scriptPath);
}
