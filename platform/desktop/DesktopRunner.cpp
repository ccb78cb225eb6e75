#include "platform/desktop/DesktopRunner.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/render/gles2/Gles2Renderer.h"
#include "platform/desktop/FrameStatsOverlay.h"
#include "platform/desktop/GlWindow.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/ScriptedSdlEvents.h"
#include "platform/desktop/SdlInput.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/UrlOpener.h"

namespace platform {

namespace {

// A stall (a debugger, a dragged window) must not fling everything forward.
constexpr float kMaxFrame = 0.1f;
// A display frame a little early still runs its step, so a 60 Hz display whose
// frames jitter around 16.7 ms steps once a frame instead of none, then two;
// what is owed carries over, so the long-run rate stays exact.
constexpr float kEarly = 0.002f;

class DesktopLoop {
public:
    DesktopLoop(const Options& options, NamedFiles files)
        : options_(withReplaysKept(options)),
          driver_(std::make_unique<FrameDriver>(options_, std::move(files))) {}
    DesktopLoop(const DesktopLoop&) = delete;
    DesktopLoop& operator=(const DesktopLoop&) = delete;

    int run() {
        installStopSignalHandlers();
        GlWindow::Config config;
        config.width = options_.width;
        config.height = options_.height;
        config.fullscreen = options_.fullscreen;
        config.offscreen = options_.offscreen;
        std::string error;
        if (!window_.open(config, error)) return noGl(error);

        if (int code = startDriver(config.title)) return code;
        // In a real window a script plays through the window's events, as
        // hands would; offscreen there is no window to send them to.
        if (!window_.isOffscreen() && !driver_->isReplaying()) {
            if (std::optional<InputScript> script = driver_->takeInputScript())
                scripted_ = std::make_unique<ScriptedSdlEvents>(std::move(*script));
        }
        while (true) {
            loop();
            if (!leaveReplay_) break;
            // The watcher stopped the replay: the window goes on with the
            // player's own game, on its home screen.
            leaveReplay_ = false;
            driver_->finish();
            driver_.reset();
            options_.replayPath.clear();
            options_.watch.clear();
            // The player's own taps again: their links open.
            installDesktopUrlOpener(false);
            options_ = withReplaysKept(options_);
            driver_ = std::make_unique<FrameDriver>(options_);
            if (int code = startDriver(GlWindow::Config{}.title)) return code;
        }
        int code = driver_->finish();
        if (!saveScreenshot()) code = code ? code : 1;
        return code;
    }

private:
    // Every game the player plays in a window is kept as a replay.
    static Options withReplaysKept(Options options) {
        options.keepReplays = !options.offscreen && options.replayPath.empty();
        return options;
    }

    // A view and a renderer for the driver's director, then its start.
    // Returns the exit code of a failure, 0 when the game runs.
    int startDriver(const std::string& title) {
        auto* director = eng::Director::getInstance();
        auto view = std::make_unique<eng::View>();
        view->setTitle(title);
        view_ = view.get();
        director->setView(std::move(view));
        updateFrameSize();
        std::string error;
        auto renderer = std::make_unique<eng::Gles2Renderer>();
        if (!renderer->init(error)) return noGl(error);
        renderer_ = renderer.get();
        director->setRenderer(std::move(renderer));
        if (!driver_->start(error)) {
            std::fprintf(stderr, "quillop: %s\n", error.c_str());
            return 2;
        }
        input_ = std::make_unique<SdlInput>(SdlInput::Hooks{pixelScaleX_, pixelScaleY_, options_.mouseFollow,
                                                            window_.isOffscreen(), !driver_->isReplaying()});
        return 0;
    }

    int noGl(const std::string& why) {
        std::fprintf(stderr, "quillop: no usable OpenGL ES 2.0 window: %s\n", why.c_str());
        return 1;
    }

    void updateFrameSize() {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        window_.drawableSize(dw, dh);
        window_.windowSize(ww, wh);
        if (dw <= 0 || dh <= 0) return;  // minimised
        pixelScaleX_ = ww > 0 ? static_cast<float>(dw) / ww : 1.f;
        pixelScaleY_ = wh > 0 ? static_cast<float>(dh) / wh : 1.f;
        if (input_) input_->setPixelScale(pixelScaleX_, pixelScaleY_);
        eng::Size current = view_->getFrameSize();
        if (current.width != dw || current.height != dh)
            view_->setFrameSize(static_cast<float>(dw), static_cast<float>(dh));
    }

    // False when the window asked to close.
    bool pumpEvents() {
        auto* director = eng::Director::getInstance();
        if (scripted_) scripted_->push(driver_->frameIndex(), *view_, pixelScaleX_, pixelScaleY_, *driver_);
        input_->setPlayerInput(!driver_->isReplaying() && !driver_->isWatching());
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // A fast mouse sends hundreds of moves a second, more than one a
            // frame: only the last of a run counts (the hero goes where the
            // pointer is), and the replay keeps one line instead of a dozen.
            SDL_Event next;
            if (e.type == SDL_MOUSEMOTION &&
                SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                next.type == SDL_MOUSEMOTION && next.motion.which == e.motion.which)
                continue;
            switch (input_->handle(e, *view_, *director->getEventDispatcher())) {
                case SdlInput::Result::Quit:
                    return false;
                case SdlInput::Result::ToggleFullscreen:
                    window_.toggleFullscreen();
                    updateFrameSize();
                    break;
                case SdlInput::Result::Resized:
                    updateFrameSize();
                    break;
                case SdlInput::Result::EnterBackground:
                    input_->cancelTouches(*director->getEventDispatcher());
                    driver_->enterBackground();
                    break;
                case SdlInput::Result::EnterForeground:
                    driver_->enterForeground();
                    break;
                case SdlInput::Result::LeaveReplay:
                    // A board game watched from the world page goes back to
                    // that page; a replay of the command line to home.
                    if (driver_->isWatching()) {
                        driver_->endWatching();
                        break;
                    }
                    leaveReplay_ = true;
                    return false;
                case SdlInput::Result::None:
                    break;
            }
        }
        return true;
    }

    float frameInterval() const {
        const auto* app = eng::Application::getInstance();
        float interval = app ? app->getAnimationInterval() : eng::kFrameInterval;
        return interval > 0.f ? interval : eng::kFrameInterval;
    }

    void loop() {
        auto* director = eng::Director::getInstance();
        Uint64 freq = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        float owed = eng::kFrameInterval;
        while (!driver_->finished()) {
            if (!pumpEvents()) break;
            Uint64 now = SDL_GetPerformanceCounter();
            float dt = std::min(kMaxFrame, static_cast<float>(now - last) / static_cast<float>(freq));
            if (!director->isAnimating()) {
                // The loop is stopped (background): nothing runs or draws,
                // but the frame still counts and a script's events still
                // arrive (a scripted "foreground" must be able to wake it).
                // A window waits at the application's slow interval.
                driver_->frame(0.f);
                if (!window_.isOffscreen()) SDL_Delay(static_cast<Uint32>(frameInterval() * 1000.f));
                last = SDL_GetPerformanceCounter();
                owed = eng::kFrameInterval;
                continue;
            }
            last = now;
            if (window_.isOffscreen()) {
                // No display to keep time with: step as fast as we can, like
                // headless runs.
                runFrame(eng::kFrameInterval, dt, true);
                if (driver_->finished()) captureIfAsked();
                window_.swap();
                continue;
            }
            // Every step is the same 1/60 s, so the game goes the same way
            // frame for frame as its replay; a display of any rate (60, 120,
            // 144 Hz) runs as many steps as the wall time owes and draws the
            // last of them once.
            owed += dt;
            int steps = 0;
            while (owed >= eng::kFrameInterval - kEarly && !driver_->finished()) {
                owed -= eng::kFrameInterval;
                const bool draw = owed < eng::kFrameInterval - kEarly;
                runFrame(eng::kFrameInterval, dt, draw);
                ++steps;
                if (!draw && !pumpEvents()) return;
            }
            if (steps == 0) {
                // A fast display's frame with no step owed: wait for the next.
                SDL_Delay(static_cast<Uint32>(std::max(0.f, eng::kFrameInterval - kEarly - owed) * 1000.f));
                continue;
            }
            if (driver_->finished()) captureIfAsked();
            window_.swap();
            pace(now, freq);
        }
    }

    // `dt` steps the game; `realDt` is what the frame-statistics corner
    // shows; `draw` is false for the catch-up steps of a frame.
    void runFrame(float dt, float realDt, bool draw) {
        auto* director = eng::Director::getInstance();
        uint64_t before = renderer_->getFramesBegun();
        driver_->frame(dt, draw);
        if (!draw) return;
        // The director draws inside its frame unless the loop stopped there.
        if (renderer_->getFramesBegun() == before && director->isAnimating()) director->drawScene();
        drawn_ = renderer_->getFramesBegun() != before;
        if (options_.showFps || director->isDisplayStats()) {
            stats_.addFrame(realDt);
            stats_.draw(*renderer_);
        }
        if (view_->isCursorVisible() != cursorShown_) {
            cursorShown_ = view_->isCursorVisible();
            SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
        }
    }

    // Without a working vsync the loop would spin: sleep to the interval.
    void pace(Uint64 frameStart, Uint64 freq) {
        float spent = static_cast<float>(SDL_GetPerformanceCounter() - frameStart) / static_cast<float>(freq);
        float left = frameInterval() - spent;
        if (left > 0.002f) SDL_Delay(static_cast<Uint32>(left * 1000.f));
    }

    void captureIfAsked() {
        if (options_.screenshotPath.empty() || !drawn_) return;
        int w = 0, h = 0;
        if (renderer_->readPixels(shot_, w, h)) {
            shotWidth_ = w;
            shotHeight_ = h;
        }
    }

    // The last frame shown; a run ended by the window or a signal draws the
    // scene once more so there is a frame to save.
    bool saveScreenshot() {
        if (options_.screenshotPath.empty()) return true;
        if (shot_.empty()) {
            eng::Director::getInstance()->drawScene();
            int w = 0, h = 0;
            if (renderer_->readPixels(shot_, w, h)) {
                shotWidth_ = w;
                shotHeight_ = h;
            }
        }
        std::string error;
        if (!writePng(options_.screenshotPath, shot_, shotWidth_, shotHeight_, error)) {
            std::fprintf(stderr, "quillop: screenshot not saved: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    Options options_;
    // Declared before the driver so the GL context outlives the director
    // (and its renderer) that the driver tears down.
    GlWindow window_;
    std::unique_ptr<FrameDriver> driver_;
    bool leaveReplay_ = false;
    eng::View* view_ = nullptr;
    eng::Gles2Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<ScriptedSdlEvents> scripted_;
    FrameStatsOverlay stats_;
    float pixelScaleX_ = 1.f, pixelScaleY_ = 1.f;
    bool cursorShown_ = true;
    bool drawn_ = false;
    std::vector<uint8_t> shot_;
    int shotWidth_ = 0, shotHeight_ = 0;
};

}  // namespace

int runDesktop(const Options& options, NamedFiles files) {
    // A software GL driver keeps textures and sheet bands in blocks of
    // megabytes. By default glibc raises its mmap threshold past the first
    // such block freed, so later ones land in the heap, where what is freed
    // among live blocks stays counted against the game; held at its
    // starting value, every large block goes back to the system when freed.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // The loop owns the window; the driver's teardown (director, store) runs
    // while the GL context still exists.
    auto loop = std::make_unique<DesktopLoop>(options, std::move(files));
    return loop->run();
}

}  // namespace platform
