// The desktop platform's input: window events in, engine input out. Mouse
// and touch positions land in design points through the letterbox and the
// high-DPI scale; keys reach the key listeners (F11 stays with the window);
// focus and minimising become the background and foreground hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/input/EventDispatcher.h"
#include "platform/desktop/GlWindow.h"
#include "platform/desktop/SdlInput.h"

namespace {

using platform::SdlInput;

// One event as a listener heard it. Key entries leave the id at 0 and the position empty, and
// mouse moves carry -1, so they can't be taken for the mouse button's touch, which has id 0.
struct Seen {
    std::string what;
    int id = 0;
    eng::Vec2 at;
};

// Connects a touch, a key and a mouse listener to a dispatcher of its own and logs what they hear
// in seen_, in order of arrival. Tests make SDL events by hand, pass them through send() and
// compare the log, so no window has to be open.
class DesktopInput : public ::testing::Test {
protected:
    void SetUp() override {
        // ShowAll scales by the smaller ratio, here 800 / 300 = 2.667, and leaves bars on the
        // other two sides.
        view_.setDesignResolutionSize(169, 300, eng::ResolutionPolicy::ShowAll);
        view_.setFrameSize(800, 800);
        auto* touch = eng::EventListenerTouchOneByOne::create();
        // The comma runs record() first and then makes true the result of the lambda.
        touch->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return record("began", t), true; };
        touch->onTouchMoved = [this](eng::Touch* t, eng::Event*) { record("moved", t); };
        touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) { record("ended", t); };
        touch->onTouchCancelled = [this](eng::Touch* t, eng::Event*) { record("cancelled", t); };
        dispatcher_.addEventListenerWithFixedPriority(touch, 1);
        auto* keys = eng::EventListenerKeyboard::create();
        keys->onKeyPressed = [this](eng::KeyCode k, eng::Event*) {
            seen_.push_back({"down " + eng::keyCodeName(k), 0, {}});
        };
        keys->onKeyReleased = [this](eng::KeyCode k, eng::Event*) {
            seen_.push_back({"up " + eng::keyCodeName(k), 0, {}});
        };
        dispatcher_.addEventListenerWithFixedPriority(keys, 1);
        auto* mouse = eng::EventListenerMouse::create();
        mouse->onMouseMove = [this](eng::EventMouse* e) { seen_.push_back({"mouse", -1, e->getLocation()}); };
        dispatcher_.addEventListenerWithFixedPriority(mouse, 1);
    }
    // The listeners have captured this, so they go before the fixture does.
    void TearDown() override { dispatcher_.removeAllEventListeners(); }

    void record(const char* what, eng::Touch* t) { seen_.push_back({what, t->getID(), t->getLocation()}); }

    // Returns what the window's owner has to do, such as quit or toggle fullscreen; what the game
    // hears shows up in seen_ instead.
    SdlInput::Result send(SdlInput& in, const SDL_Event& e) { return in.handle(e, view_, dispatcher_); }
    // SDL sets which to SDL_TOUCH_MOUSEID on the mouse events it makes from touches; the default 0
    // stands for a real mouse.
    static SDL_Event button(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The button state in the event stays 0, so a drag has to be known from the press sent before
    // it.
    static SDL_Event motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Fills in the key symbol but no scancode, so the tests rely on keys being told apart by
    // symbol.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        return e;
    }

    eng::View view_;
    eng::EventDispatcher dispatcher_;
    std::vector<Seen> seen_;
};

TEST_F(DesktopInput, TheLeftButtonIsATouchInDesignPoints) {
    // The first two values scale window coordinates to pixels, the third asks for mouse moves and
    // the fourth marks a run without a real window.
    SdlInput in({1.f, 1.f, false, false});
    // 800 x 800: the design area is 450 wide, centred (bars of 175 each side).
    send(in, button(SDL_MOUSEBUTTONDOWN, 400, 400));
    send(in, motion(175, 0));
    send(in, button(SDL_MOUSEBUTTONUP, 625, 800));
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].what, "began");
    EXPECT_EQ(seen_[0].id, 0);
    // Half a point of tolerance, because the exact width is 169 * 2.667 = 450.67 pixels and the
    // bars are not quite 175.
    EXPECT_NEAR(seen_[0].at.x, 84.5f, 0.5f);
    EXPECT_NEAR(seen_[0].at.y, 150.f, 0.5f);
    EXPECT_EQ(seen_[1].what, "moved");
    EXPECT_NEAR(seen_[1].at.x, 0.f, 0.5f);    // left edge of the design area
    EXPECT_NEAR(seen_[1].at.y, 300.f, 0.5f);  // top: y grows upwards
    EXPECT_EQ(seen_[2].what, "ended");
    EXPECT_NEAR(seen_[2].at.x, 169.f, 0.5f);
    EXPECT_NEAR(seen_[2].at.y, 0.f, 0.5f);
}

TEST_F(DesktopInput, HighDpiWindowsScaleToTheDrawable) {
    // A 400 x 400 window whose surface has 800 x 800 pixels.
    SdlInput in({2.f, 2.f, false, false});
    // Window point (200, 200) becomes pixel (400, 400), the middle of the frame, and so the middle
    // of the design area.
    send(in, button(SDL_MOUSEBUTTONDOWN, 200, 200));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_NEAR(seen_[0].at.x, 84.5f, 0.5f);
    EXPECT_NEAR(seen_[0].at.y, 150.f, 0.5f);
}

TEST_F(DesktopInput, MouseMovesFollowOnlyWhenAsked) {
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow ? "following" : "not following");
        seen_.clear();
        SdlInput in({1.f, 1.f, follow, false});
        // No button is down, so this is a plain mouse move and not part of a touch.
        send(in, motion(400, 400));
        ASSERT_EQ(seen_.size(), follow ? 1u : 0u);
        if (follow) {
            EXPECT_EQ(seen_[0].what, "mouse");
            EXPECT_NEAR(seen_[0].at.y, 150.f, 0.5f);
        }
    }
}

TEST_F(DesktopInput, MouseCopiesOfTouchesAreIgnored) {
    // Following is switched on, so that a copied motion would show up in the log if it were let
    // through.
    SdlInput in({1.f, 1.f, true, false});
    send(in, button(SDL_MOUSEBUTTONDOWN, 400, 400, SDL_TOUCH_MOUSEID));
    send(in, motion(410, 410, SDL_TOUCH_MOUSEID));
    send(in, button(SDL_MOUSEBUTTONUP, 400, 400, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(seen_.empty());
}

TEST_F(DesktopInput, FingersAreTouchesOfTheirOwn) {
    SdlInput in({1.f, 1.f, false, false});
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 77;
    // SDL gives finger positions as fractions of the window, so 0.5 is the middle and a y of 1 the
    // bottom edge, which is 0 in design points.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    send(in, e);
    // The same event is used again, so the finger id and x stay as they were.
    e.type = SDL_FINGERUP;
    e.tfinger.y = 1.f;
    send(in, e);
    e.type = SDL_FINGERUP;  // a second end of the same finger is dropped
    send(in, e);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].what, "began");
    EXPECT_NE(seen_[0].id, 0);  // never the mouse's touch
    EXPECT_NEAR(seen_[0].at.y, 150.f, 0.5f);
    EXPECT_EQ(seen_[1].what, "ended");
    EXPECT_EQ(seen_[1].id, seen_[0].id);
    EXPECT_NEAR(seen_[1].at.y, 0.f, 0.5f);
}

TEST_F(DesktopInput, KeysReachTheListenersButF11StaysWithTheWindow) {
    SdlInput in({1.f, 1.f, false, false});
    send(in, key(SDL_KEYDOWN, SDLK_ESCAPE));
    send(in, key(SDL_KEYDOWN, SDLK_ESCAPE, true));  // auto-repeat
    send(in, key(SDL_KEYUP, SDLK_ESCAPE));
    // P is not released, which is why the list below ends without an "up P".
    send(in, key(SDL_KEYDOWN, SDLK_p));
    EXPECT_EQ(send(in, key(SDL_KEYDOWN, SDLK_F11)), SdlInput::Result::ToggleFullscreen);
    EXPECT_EQ(send(in, key(SDL_KEYDOWN, SDLK_F1)), SdlInput::Result::None);  // no engine key
    std::vector<std::string> got;
    for (const Seen& s : seen_) got.push_back(s.what);
    EXPECT_EQ(got, (std::vector<std::string>{"down ESCAPE", "up ESCAPE", "down P"}));
}

// While a replay plays the player's hands never reach the game; the keys
// and the click that would pause a game stop watching instead, and the
// window keeps its own events.
TEST_F(DesktopInput, AReplayIsLeftByEscapePOrAClickAndTheGameHearsNone) {
    using R = SdlInput::Result;
    // The fifth value, false, keeps the player's input from the game; the other tests leave it at
    // its default.
    SdlInput in({1.f, 1.f, false, false, false});
    struct Case {
        const char* what;
        SDL_Event event;
        R expected;
    };
    const Case cases[] = {
        {"Escape", key(SDL_KEYDOWN, SDLK_ESCAPE), R::LeaveReplay},
        {"P", key(SDL_KEYDOWN, SDLK_p), R::LeaveReplay},
        {"a held Escape repeating", key(SDL_KEYDOWN, SDLK_ESCAPE, true), R::None},
        {"a click (the pause button)", button(SDL_MOUSEBUTTONDOWN, 780, 20), R::LeaveReplay},
        {"another key", key(SDL_KEYDOWN, SDLK_LEFT), R::None},
        {"a mouse move", motion(400, 400), R::None},
        {"F11", key(SDL_KEYDOWN, SDLK_F11), R::ToggleFullscreen},
        {"closing", window(SDL_WINDOWEVENT_CLOSE), R::Quit},
    };
    // All cases go through one SdlInput, so leaving by Escape must not keep P or the click from
    // being reported after it.
    for (const Case& c : cases) EXPECT_EQ(send(in, c.event), c.expected) << c.what;
    EXPECT_TRUE(seen_.empty()) << "the replayed game heard the watcher";
}

TEST_F(DesktopInput, FocusAndMinimisingSwitchBackgroundAndForeground) {
    using R = SdlInput::Result;
    struct Step {
        Uint8 event;
        R expected;
    };
    // The order matters, since each result depends on the focus and minimised state left by the
    // steps before. The game is away while the window lacks focus or is minimised, and a result
    // comes only when that changes. In the second round focus was never lost, so restoring is
    // enough to bring the game back.
    const std::vector<Step> steps = {
        {SDL_WINDOWEVENT_FOCUS_LOST, R::None},  // before any focus: window systems do this
        {SDL_WINDOWEVENT_FOCUS_GAINED, R::None},
        {SDL_WINDOWEVENT_FOCUS_LOST, R::EnterBackground},
        {SDL_WINDOWEVENT_MINIMIZED, R::None},  // already away
        {SDL_WINDOWEVENT_RESTORED, R::None},   // still without focus
        {SDL_WINDOWEVENT_FOCUS_GAINED, R::EnterForeground},
        {SDL_WINDOWEVENT_MINIMIZED, R::EnterBackground},
        {SDL_WINDOWEVENT_RESTORED, R::EnterForeground},
        {SDL_WINDOWEVENT_CLOSE, R::Quit},
    };
    SdlInput in({1.f, 1.f, false, false});
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(send(in, window(steps[i].event)), steps[i].expected) << "step " << i;

    SdlInput offscreen({1.f, 1.f, false, true});  // no real window: never away
    // Focus comes first, because a loss before any focus gives None even with a real window and
    // would prove nothing here.
    send(offscreen, window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(send(offscreen, window(SDL_WINDOWEVENT_FOCUS_LOST)), R::None);
    EXPECT_EQ(send(offscreen, window(SDL_WINDOWEVENT_MINIMIZED)), R::None);
}

TEST_F(DesktopInput, LeavingMidDragCancelsTheTouch) {
    SdlInput in({1.f, 1.f, false, false});
    send(in, button(SDL_MOUSEBUTTONDOWN, 400, 400));
    // Tells the listeners at once and forgets the held button, so the late release finds no touch
    // to end.
    in.cancelTouches(dispatcher_);
    send(in, button(SDL_MOUSEBUTTONUP, 400, 400));  // the release comes later: nothing to end
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].what, "cancelled");
}

TEST(DesktopWindow, TheWindowShrinksToFitTheScreenKeepingItsShape) {
    struct Case {
        int w, h, screenW, screenH, wantW, wantH;
    };
    // The wanted sizes keep within nine tenths of the screen height and are cut to whole pixels:
    // for 768 the factor is 0.9 * 768 / 800 = 0.864, which gives 388.8 x 691.2 and so 388 x 691. A
    // window that already fits is not enlarged, and a screen size of 0 leaves it as it was.
    for (Case c : {Case{450, 800, 1920, 1080, 450, 800}, Case{450, 800, 1024, 768, 388, 691},
                   Case{750, 1334, 1280, 1024, 518, 921}, Case{450, 800, 0, 0, 450, 800}}) {
        // Copies, because fitToScreen changes its first two arguments in place.
        int w = c.w, h = c.h;
        platform::GlWindow::fitToScreen(w, h, c.screenW, c.screenH);
        EXPECT_EQ(w, c.wantW) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(h, c.wantH) << c.screenW << "x" << c.screenH;
    }
}

}  // namespace

// A controller SDL makes up: it arrives, is used and leaves as a real one
// would, through SDL's own event queue.
class DesktopController : public DesktopInput {
protected:
    void SetUp() override {
        DesktopInput::SetUp();
        // A skip here still runs TearDown, so inited_ is set only after SDL has started the
        // subsystem; otherwise TearDown would quit one that never started.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
        inited_ = true;
    }
    void TearDown() override {
        // Undone in reverse: the open handle first, then the device, then the subsystem both
        // belong to.
        if (joystick_) SDL_JoystickClose(joystick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        if (inited_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        DesktopInput::TearDown();
    }
    // Attaches a virtual pad and opens it. On false SDL_GetError() has the reason, and TearDown
    // clears away whatever was attached.
    bool plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The controller type with the full set of axes and buttons lets SDL treat the device as a
        // game controller, not as a bare joystick.
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ < 0) return false;
        // This handle is the test's own, needed to set buttons and axes.
        joystick_ = SDL_JoystickOpen(index_);
        return joystick_ != nullptr;
    }
    // Virtual values turn into events only when the joysticks are updated, so that comes first;
    // then the queue is emptied into SdlInput.
    void pump(SdlInput& in) {
        SDL_JoystickUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) send(in, e);
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& s : seen_) out.push_back(s.what);
        return out;
    }
    bool inited_ = false;
    // -1 means nothing is attached, and TearDown relies on it.
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(DesktopController, DpadAndStickAreTheArrowsAIsEnterStartIsEscapeAndUnpluggingLetsGo) {
    SdlInput in({1.f, 1.f, false, false});
    ASSERT_TRUE(plugIn()) << SDL_GetError();
    pump(in);  // the controller arrives and is opened
    ASSERT_TRUE(SDL_IsGameController(index_));
    // Pumps after each change, so that a press and its release are seen as two steps and not just
    // as the final state.
    auto button = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
        pump(in);
    };
    auto axis = [&](SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
        pump(in);
    };
    // From here to the stick's return to 0 the log gains one "down LEFT" and one "up LEFT": the
    // key is let go when neither the d-pad nor the stick holds it.
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);  // the same way as the d-pad: still one key held
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -12000);  // between the two thresholds: still held
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // stick up
    // The jump skips the middle, yet UP has to be released before DOWN is pressed.
    axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);   // straight down
    button(SDL_CONTROLLER_BUTTON_A, true);
    button(SDL_CONTROLLER_BUTTON_A, false);
    button(SDL_CONTROLLER_BUTTON_START, true);
    button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_EQ(keys(), (std::vector<std::string>{"down LEFT", "up LEFT", "down UP", "up UP", "down DOWN",
                                                "down ENTER", "up ENTER", "down ESCAPE", "up ESCAPE"}));
    // Pulled out with the stick still down: the hero must not walk on.
    seen_.clear();
    // The test closes and detaches the pad itself, then resets both members so that TearDown
    // doesn't do it a second time.
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(index_);
    index_ = -1;
    // The removal arrives as an event too, and handling it releases the DOWN key the stick was
    // still holding.
    pump(in);
    EXPECT_EQ(keys(), (std::vector<std::string>{"up DOWN"}));
}
