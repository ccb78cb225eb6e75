#include "platform/web/WebRunner.h"

#include <GLES2/gl2.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "audio/AudioPlatform.h"
#include "audio/FMODAudioEngine.h"
#include "common/StoredKeys.h"
#include "common/WorldBoard.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Log.h"
#include "engine/base/OpenUrl.h"
#include "engine/input/EventDispatcher.h"
#include "engine/net/HttpClient.h"
#include "engine/render/gles2/Gles2Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/Replay.h"
#include "platform/headless/UrlOpener.h"
#include "platform/web/WebAudioOutput.h"
#include "platform/web/WebGamepads.h"
#include "platform/web/WebHttpClient.h"
#include "platform/web/WebInput.h"
#include "platform/web/WebStore.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";
// Written by js/quillop-resume.js before main() when a game was kept.
constexpr const char* kResumePath = "/tmp/quillop-resume.replay";
constexpr const char* kSessionPath = "/tmp/quillop-session.replay";
constexpr double kStepMs = 1000.0 / 60.0;
// An animation frame a little early still runs its step, so a 60 Hz display
// whose frames jitter around 16.7 ms gets one step per frame instead of
// none and then two; the accumulator keeps the long-run rate exact.
constexpr double kEarlyMs = 2.0;
// After a stall (a busy tab, a debugger) the game catches up at most this
// much wall time and lets the rest go, as the desktop does.
constexpr double kMaxCatchUpMs = 100.0;

EM_JS(int, webStoreAvailable, (), { return Module.quillopStore && Module.quillopStore.available ? 1 : 0; });

EM_JS(void, webStoreSync, (int force), {
    if (Module.quillopStoreSync) Module.quillopStoreSync(!!force);
});

// A run that ends by itself (the address's frames=N) says so on the page,
// rather than leaving a still picture or "Starting…" behind.
EM_JS(void, webGameStopped, (double frames), {
    if (Module.onGameStopped) Module.onGameStopped(frames);
});

EM_JS(void, webGameStarted, (), {
    if (typeof window == 'object' && window.quillop) window.quillop.ready = true;
    if (Module.onGameStarted) Module.onGameStarted();
});

// pagehide and pageshow have no html5 callbacks.
EM_JS(void, webWatchPageHide, (), {
    window.addEventListener(
        'pagehide', function() { _quillop_page_hidden(); });
    window.addEventListener(
        'pageshow', function() { _quillop_page_shown(); });
});

EM_JS(void, webResumeSave, (const char* text), {
    if (Module.quillopResumeSave) Module.quillopResumeSave(UTF8ToString(text));
});

EM_JS(void, webResumeClear, (), {
    if (Module.quillopResumeClear) Module.quillopResumeClear();
});

EM_JS(void, webResumed, (const char* dump), {
    if (typeof window == 'object' && window.quillop) window.quillop.resumed = JSON.parse(UTF8ToString(dump));
});

// 0: no game (menus), 1: a game running, 2: a game paused or over.
EM_JS(void, webGameState, (int state), {
    if (Module.onGameState) Module.onGameState(state);
});

EM_JS(int, webPageIsHidden, (), { return document.hidden ? 1 : 0; });

// The player's system asking for less motion stands for the settings switch
// until the player sets it.
EM_JS(int, webPrefersReducedMotion, (), {
    return typeof matchMedia == "function" && matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});

EM_JS(void, webCanvasOrigin, (double* left, double* top), {
    var canvas = Module.canvas || document.getElementById('canvas');
    var rect = canvas ? canvas.getBoundingClientRect() : {left : 0, top : 0};
    HEAPF64[left >> 3] = rect.left;
    HEAPF64[top >> 3] = rect.top;
});

EM_JS(void, webToggleFullscreen, (), {
    var root = document.documentElement;
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(function(){});
    } else if (root.requestFullscreen) {
        root.requestFullscreen({navigationUI : 'hide'}).catch(function(){});
    }
});

EM_JS(void, webOpenUrl, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer'); });

class WebGame {
public:
    explicit WebGame(const Options& options) : options_(options), driver_(options_) {}
    WebGame(const WebGame&) = delete;
    WebGame& operator=(const WebGame&) = delete;

    int start() {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.alpha = EM_FALSE;
        attrs.depth = EM_FALSE;
        attrs.stencil = EM_FALSE;
        attrs.antialias = EM_FALSE;
        attrs.majorVersion = 1;
        attrs.minorVersion = 0;
        // The renderer uses no extension; asking the browser for all it has
        // cost a phone's start a tenth of a second.
        attrs.enableExtensionsByDefault = EM_FALSE;
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context_ <= 0) {
            std::fprintf(stderr,
                         "quillop: no usable WebGL in this browser (the context could not be made)\n");
            return 1;
        }
        emscripten_webgl_make_context_current(context_);

        auto* director = eng::Director::getInstance();
        auto view = std::make_unique<eng::View>();
        view->setTitle("Quillop");
        view_ = view.get();
        director->setView(std::move(view));
        layOut(true);

        registerWebAudioOutput();
        eng::setUrlOpener([](const std::string& url) {
            if (!isOpenableUrl(url)) {
                eng::logTagged(eng::LogLevel::Warning, "url",
                               "not opening \"%s\": only https: and mailto: addresses", url.c_str());
                return false;
            }
            webOpenUrl(url.c_str());
            return true;
        });
        // The world board: the page's own origin unless the build names one.
        eng::setHttpClient(std::make_unique<WebHttpClient>());
        WorldBoard::get().setDefaultAddress(WebHttpClient::pageBoardAddress());
        setSystemPrefersReducedMotion(webPrefersReducedMotion() != 0);
        emscripten_request_animation_frame_loop(&WebGame::onAnimationFrame, this);
        return 0;
    }

    // The player's hands and the page's lifecycle reach the game from here
    // on; not while a kept game catches up, whose own input is replayed.
    void listen() {
        input_ = std::make_unique<WebInput>(WebInput::Hooks{[] { WebAudioOutput::userGesture(); },
                                                            [] { webToggleFullscreen(); },
                                                            [this] { leaveWatching(); }});
        input_->setPixelScale(pixelScale_);
        input_->setCanvasOrigin(canvasLeft_, canvasTop_);
        input_->attach(kCanvas);
        emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebGame::onVisibility);
        emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, &WebGame::onContextLost);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, &WebGame::onContextRestored);
        webWatchPageHide();
    }

    std::string dump() const { return running_ ? driver_.dumpState().dump() : std::string(); }

    // Leaving the tab is leaving the app: the game pauses, sound stops, the
    // store is committed. pagehide comes here too, for a page put away or
    // closed without being hidden first.
    void pageHidden() {
        hidden_ = true;
        settleAway();
        keepGameInProgress();
        if (auto* store = eng::KeyValueStore::getInstance()) store->flush();
        webStoreSync(1);
    }

    void pageShown() {
        if (webPageIsHidden()) return;
        hidden_ = false;
        settleAway();
    }

    // A phone turned on its side: the portrait game does not fit, so it is
    // away as if hidden (a running game pauses) while the page asks for
    // the phone upright; upright again, the pause overlay waits for the
    // touch button.
    void setTurned(bool turned) {
        turned_ = turned;
        if (!catchingUp_) settleAway();
    }

    // Android's Back in a game: the pause menu, as Escape opens it, instead
    // of leaving the page. False where there is no game to pause.
    bool back() {
        if (catchingUp_) return false;
        if (driver_.isWatching()) {
            leaveWatching();
            return true;
        }
        if (!driver_.gameState()) return false;
        auto& d = *eng::Director::getInstance()->getEventDispatcher();
        d.dispatchKey(eng::KeyCode::Escape, true);
        d.dispatchKey(eng::KeyCode::Escape, false);
        return true;
    }

private:
    // A watched board game goes back to the world page it was chosen from.
    void leaveWatching() {
        if (driver_.isWatching()) driver_.endWatching();
    }

    // ---- The game kept for the next visit ----
    // A hidden tab may be killed without a word. A game in progress is kept
    // as the replay of this visit so far (js/quillop-resume.js), ending on
    // the page hidden; anything else clears what was kept.
    void keepGameInProgress() {
        const std::string replay = gameInProgress() ? driver_.replaySoFar() : std::string();
        if (!replay.empty()) {
            webResumeSave(replay.c_str());
            kept_ = true;
        } else {
            dropKeptGame();
        }
    }

    // A game the player could go on with: not the demo, not over, not
    // somebody else's game being watched.
    bool gameInProgress() const {
        if (driver_.isWatching()) return false;
        const std::optional<nlohmann::json> game = driver_.gameState();
        return game && !game->value("auto", false) && !game->value("heroDead", false);
    }

    // The kept game goes as soon as it is over or left, not at the next
    // hiding: a visit that ends without one (a reload, a closed tab) must
    // not bring back a game whose records were written since.
    void dropKeptGame() {
        kept_ = false;
        webResumeClear();
    }

    // The last visit's game, run undrawn to the frame it was kept on, a few
    // thousand frames between the page's animation frames, so the page
    // answers meanwhile (the loading screen stays up).
    bool catchUp() {
        constexpr uint64_t kFramesAtATime = 2000;
        if (!driver_.catchUp(kFramesAtATime)) return false;
        catchingUp_ = false;
        resume();
        listen();
        // Turned on its side meanwhile.
        settleAway();
        return true;
    }

    // The page was hidden on the kept frame, so the game stands paused under
    // its overlay (one that was not is paused here, as Escape pauses it),
    // and the page is shown now. Home in the pause menu gives it up.
    void resume() {
        kept_ = true;
        webResumed(driver_.dumpState().dump().c_str());
        eng::logTagged(eng::LogLevel::Info, "resume", "the last visit's game goes on from frame %llu",
                       static_cast<unsigned long long>(driver_.frameIndex()));
        if (!eng::Director::getInstance()->isAnimating()) driver_.enterForeground();
        const std::optional<nlohmann::json> game = driver_.gameState();
        if (game && !game->value("paused", false)) {
            auto& d = *eng::Director::getInstance()->getEventDispatcher();
            d.dispatchKey(eng::KeyCode::Escape, true);
            d.dispatchKey(eng::KeyCode::Escape, false);
        }
    }
    // ---- end of the kept game ----

    void settleAway() {
        const bool away = hidden_ || turned_;
        if (away == background_) return;
        background_ = away;
        if (away) {
            if (input_) input_->cancelTouches();
            gamepads_.releaseAll(*eng::Director::getInstance()->getEventDispatcher());
            driver_.enterBackground();
            WebAudioOutput::pageHidden();
            return;
        }
        // The time away is not game time.
        lastMs_ = -1;
        owedMs_ = 0;
        WebAudioOutput::pageShown();
        driver_.enterForeground();
    }

    // The page keeps the screen on while a game runs and keeps Back for
    // the pause menu while there is one: it is told when that changes.
    void reportGame() {
        if (kept_ && !gameInProgress()) dropKeptGame();
        int now = 0;
        if (std::optional<nlohmann::json> game = driver_.gameState())
            now = game->value("paused", false) || game->value("heroDead", false) ? 2 : 1;
        if (background_ && now == 1) now = 2;
        if (now == reportedGame_) return;
        reportedGame_ = now;
        webGameState(now);
    }

    // The canvas's drawing buffer follows its CSS size at the screen's pixel
    // ratio, so the game is sharp on any phone; the view letterboxes the
    // portrait design inside it. Cheap enough to check every frame, which
    // also catches zoom and moves between screens that fire no resize.
    bool layOut(bool force) {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        const double ratio = std::max(0.25, emscripten_get_device_pixel_ratio());
        if (cssW < 1 || cssH < 1) return false;
        const int w = static_cast<int>(std::lround(cssW * ratio));
        const int h = static_cast<int>(std::lround(cssH * ratio));
        if (!force && w == width_ && h == height_) return false;
        width_ = w;
        height_ = h;
        emscripten_set_canvas_element_size(kCanvas, w, h);
        pixelScale_ = static_cast<float>(w / cssW);
        webCanvasOrigin(&canvasLeft_, &canvasTop_);
        if (input_) {
            input_->setPixelScale(pixelScale_);
            input_->setCanvasOrigin(canvasLeft_, canvasTop_);
        }
        view_->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        return true;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
        auto* self = static_cast<WebGame*>(user);
        if (e->hidden)
            self->pageHidden();
        else
            self->pageShown();
        return EM_FALSE;
    }

    // ---- A lost WebGL context ----
    // A phone's browser takes the GPU back when memory runs short or the
    // GPU process restarts. Saying so (preventDefault, by returning true)
    // keeps the context restorable; the game pauses as when the page hides
    // and runs on undrawn meanwhile. Restored, a new renderer builds every
    // program, texture and buffer again as it first did (textures from
    // files read their pixels again, the others kept theirs), and the game
    // is drawn where it was.
    static EM_BOOL onContextLost(int, const void*, void* user) {
        auto* self = static_cast<WebGame*>(user);
        if (!self->contextLost_) {
            self->contextLost_ = true;
            eng::logTagged(eng::LogLevel::Warning, "render",
                           "the WebGL context was lost; waiting for it back");
            if (self->input_) self->input_->cancelTouches();
            if (!self->background_) self->driver_.enterBackground();
        }
        return EM_TRUE;
    }

    static EM_BOOL onContextRestored(int, const void*, void* user) {
        static_cast<WebGame*>(user)->restoreContext();
        return EM_TRUE;
    }

    void restoreContext() {
        if (!contextLost_) return;
        emscripten_webgl_make_context_current(context_);
        auto* director = eng::Director::getInstance();
        // The old renderer's names belong to the lost context: forgotten,
        // not deleted, and the renderer goes before the new one is built.
        if (auto* old = dynamic_cast<eng::Gles2Renderer*>(director->getRenderer())) old->abandonContext();
        director->setRenderer(nullptr);
        while (glGetError() != GL_NO_ERROR) {
        }
        auto renderer = std::make_unique<eng::Gles2Renderer>();
        std::string error;
        if (!renderer->init(error)) {
            // Tried again at the next restore; the game keeps running undrawn.
            eng::logTagged(eng::LogLevel::Error, "render", "the WebGL context came back unusable: %s",
                           error.c_str());
            return;
        }
        director->setRenderer(std::move(renderer));
        contextLost_ = false;
        eng::logTagged(eng::LogLevel::Info, "render", "the WebGL context is back; everything drawn anew");
        if (!background_) driver_.enterForeground();
        layOut(true);
        director->drawScene();
    }
    // ---- end of the lost context ----

    static EM_BOOL onAnimationFrame(double nowMs, void* user) {
        return static_cast<WebGame*>(user)->animationFrame(nowMs) ? EM_TRUE : EM_FALSE;
    }

    // ---- The start, a step an animation frame ----
    // A phone's CPU takes seconds over the start: in one piece it would
    // hold the page (no paint, no touch) that long. Each step runs in an
    // animation frame of its own and the browser breathes between them;
    // the game's frames begin only after the last, so its course is the
    // same as a start in one piece.
    enum class StartStep { Renderer, Prepare, Launch, Sound, Done };

    // False when the game cannot start (the page shows the line on stderr).
    bool startStep() {
        std::string error;
        switch (startStep_) {
            case StartStep::Renderer: {
                // The shaders compiled and linked, the white texture made.
                auto renderer = std::make_unique<eng::Gles2Renderer>();
                if (!renderer->init(error)) return failedStart("no usable WebGL: " + error, 1);
                eng::Director::getInstance()->setRenderer(std::move(renderer));
                startStep_ = StartStep::Prepare;
                return true;
            }
            case StartStep::Prepare:
                if (!driver_.prepare(error)) return failedStart(error);
                startStep_ = StartStep::Launch;
                return true;
            case StartStep::Launch:
                if (!driver_.launch(error)) return failedStart(error);
                running_ = true;
                catchingUp_ = driver_.resumeFrames() > 0;
                if (!catchingUp_) listen();
                startStep_ = StartStep::Sound;
                return true;
            case StartStep::Sound:
                // The mixer and its banks are made on the first frame that
                // asks for them; made here, that frame only plays.
                if (audioSynthesizes()) FMODAudioEngine::getStudioSystem();
                startStep_ = StartStep::Done;
                return true;
            case StartStep::Done:
                return true;
        }
        return true;
    }

    bool failedStart(const std::string& error, int code = 2) {
        std::fprintf(stderr, "quillop: %s\n", error.c_str());
        emscripten_force_exit(code);
        return false;
    }
    // ---- end of the start ----

    // False ends the loop.
    bool animationFrame(double nowMs) {
        auto* director = eng::Director::getInstance();
        if (startStep_ != StartStep::Done) return startStep();
        if (catchingUp_ && !catchUp()) return true;
        const bool resized = layOut(false);
        if (input_) input_->setPlayerInput(!driver_.isWatching());
        if (!background_ && !driver_.isWatching()) gamepads_.poll(*director->getEventDispatcher());
        if (lastMs_ < 0) lastMs_ = nowMs - kStepMs;
        owedMs_ += std::clamp(nowMs - lastMs_, 0.0, kMaxCatchUpMs);
        lastMs_ = nowMs;
        // The sound is late by a backlog of whole steps: those steps wait, so
        // the game and what it sounds like stay together.
        owedMs_ -= WebAudioOutput::takeStepsToLetGo() * kStepMs;

        int steps = 0;
        while (owedMs_ >= kStepMs - kEarlyMs && !driver_.finished()) {
            owedMs_ -= kStepMs;
            // A run given --frames ends on its last frame drawn, as the
            // native build's screenshot has it, even mid-way through a
            // catch-up.
            const bool final = options_.frames && driver_.frameIndex() + 1 >= *options_.frames;
            const bool last = owedMs_ < kStepMs - kEarlyMs || final;
            if (contextLost_) {
                driver_.frame(director->isAnimating() ? eng::kFrameInterval : 0.f, false);
            } else if (!director->isAnimating()) {
                // Stopped (background): the frame still counts, nothing
                // runs or draws, as on the desktop.
                driver_.frame(0.f, false);
            } else {
                driver_.frame(eng::kFrameInterval, last);
                if (last) drawn_ = true;
            }
            ++steps;
        }
        if (resized && steps == 0 && director->isAnimating() && !contextLost_) {
            director->drawScene();
            drawn_ = true;
        }
        if (drawn_ && !started_) {
            started_ = true;
            webGameStarted();
        }
        if (steps > 0) {
            // A watch that began in these steps takes the page's hands off
            // the game before the next event comes.
            if (input_) input_->setPlayerInput(!driver_.isWatching());
            webStoreSync(0);
            reportGame();
        }
        if (driver_.finished()) {
            driver_.finish();
            webStoreSync(1);
            webGameStopped(static_cast<double>(driver_.frameIndex()));
            return false;
        }
        return true;
    }

    Options options_;
    FrameDriver driver_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    eng::View* view_ = nullptr;
    std::unique_ptr<WebInput> input_;
    int width_ = 0, height_ = 0;
    float pixelScale_ = 1.f;
    double canvasLeft_ = 0, canvasTop_ = 0;
    double lastMs_ = -1;
    double owedMs_ = 0;
    bool running_ = false;
    bool background_ = false;
    bool hidden_ = false;
    bool turned_ = false;
    int reportedGame_ = -1;
    WebGamepads gamepads_;
    bool contextLost_ = false;
    bool catchingUp_ = false;
    bool kept_ = false;  // a game of this visit is kept for the next one
    bool drawn_ = false;
    bool started_ = false;
    StartStep startStep_ = StartStep::Renderer;
};

// The page's one game; it lives until the page goes.
WebGame* gGame = nullptr;

}  // namespace

int runWeb(const Options& given) {
    Options options = given;
    options.headless = false;
    // The visit is recorded as it goes, so a game in progress can be kept.
    options.recordPath = kSessionPath;
    if (std::filesystem::exists(kResumePath)) {
        std::string error;
        if (Replay::load(kResumePath, error)) {
            options.resumePath = kResumePath;
        } else {
            // A build that reads it no longer (a new version), or damage: the
            // player starts afresh, and it is not offered again.
            eng::logTagged(eng::LogLevel::Warning, "resume",
                           "the game kept from the last visit is dropped: %s", error.c_str());
            webResumeClear();
        }
    }
    if (options.assetDir.empty()) options.assetDir = "/assets";
    if (options.storePath.empty()) options.storePath = webStoreAvailable() ? kWebStorePath : ":memory:";
    installWebRecordsNotice();
    gGame = new WebGame(options);
    const int code = gGame->start();
    if (code != 0) {
        // The page shows the last line on stderr in place of the game.
        emscripten_force_exit(code);
    }
    return code;
}

std::string webDumpState() {
    return gGame ? gGame->dump() : std::string();
}

void webPageHidden() {
    if (gGame) gGame->pageHidden();
}

void webSetTurned(bool turned) {
    if (gGame) gGame->setTurned(turned);
}

bool webBack() {
    return gGame && gGame->back();
}

void webPageShown() {
    if (gGame) gGame->pageShown();
}

}  // namespace platform
