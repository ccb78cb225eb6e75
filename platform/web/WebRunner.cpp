#include "platform/web/WebRunner.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/WorldBoard.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Log.h"
#include "engine/base/OpenUrl.h"
#include "engine/net/HttpClient.h"
#include "engine/render/gles2/Gles2Renderer.h"
#include "engine/store/KeyValueStore.h"
#include "platform/headless/FrameDriver.h"
#include "platform/headless/UrlOpener.h"
#include "platform/web/WebAudioOutput.h"
#include "platform/web/WebHttpClient.h"
#include "platform/web/WebInput.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kStorePath = "/store/quillop.sqlite";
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

EM_JS(int, webPageIsHidden, (), { return document.hidden ? 1 : 0; });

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
        auto renderer = std::make_unique<eng::Gles2Renderer>();
        std::string error;
        if (!renderer->init(error)) {
            std::fprintf(stderr, "quillop: no usable WebGL: %s\n", error.c_str());
            return 1;
        }
        director->setRenderer(std::move(renderer));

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
        if (!driver_.start(error)) {
            std::fprintf(stderr, "quillop: %s\n", error.c_str());
            return 2;
        }
        running_ = true;

        input_ = std::make_unique<WebInput>(
            WebInput::Hooks{[] { WebAudioOutput::userGesture(); }, [] { webToggleFullscreen(); }});
        input_->setPixelScale(pixelScale_);
        input_->setCanvasOrigin(canvasLeft_, canvasTop_);
        input_->attach(kCanvas);
        emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebGame::onVisibility);
        webWatchPageHide();
        emscripten_request_animation_frame_loop(&WebGame::onAnimationFrame, this);
        return 0;
    }

    std::string dump() const { return running_ ? driver_.dumpState().dump() : std::string(); }

    // Leaving the tab is leaving the app: the game pauses, sound stops, the
    // store is committed. pagehide comes here too, for a page put away or
    // closed without being hidden first.
    void enterBackground() {
        if (!background_) {
            background_ = true;
            if (input_) input_->cancelTouches();
            if (auto* app = eng::Application::getInstance()) app->applicationDidEnterBackground();
        }
        if (auto* store = eng::KeyValueStore::getInstance()) store->flush();
        webStoreSync(1);
    }

    void enterForeground() {
        if (!background_) return;
        background_ = false;
        // The time away is not game time.
        lastMs_ = -1;
        owedMs_ = 0;
        if (auto* app = eng::Application::getInstance()) app->applicationWillEnterForeground();
    }

    void pageShown() {
        if (!webPageIsHidden()) enterForeground();
    }

private:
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
            self->enterBackground();
        else
            self->enterForeground();
        return EM_FALSE;
    }

    static EM_BOOL onAnimationFrame(double nowMs, void* user) {
        return static_cast<WebGame*>(user)->animationFrame(nowMs) ? EM_TRUE : EM_FALSE;
    }

    // False ends the loop.
    bool animationFrame(double nowMs) {
        auto* director = eng::Director::getInstance();
        const bool resized = layOut(false);
        if (lastMs_ < 0) lastMs_ = nowMs - kStepMs;
        owedMs_ += std::clamp(nowMs - lastMs_, 0.0, kMaxCatchUpMs);
        lastMs_ = nowMs;

        int steps = 0;
        while (owedMs_ >= kStepMs - kEarlyMs && !driver_.finished()) {
            owedMs_ -= kStepMs;
            const bool last = owedMs_ < kStepMs - kEarlyMs;
            if (!director->isAnimating()) {
                // Stopped (background): the frame still counts, nothing
                // runs or draws, as on the desktop.
                driver_.frame(0.f, false);
            } else {
                driver_.frame(eng::kFrameInterval, last);
                if (last) drawn_ = true;
            }
            WebAudioOutput::frameTick();
            ++steps;
        }
        if (resized && steps == 0 && director->isAnimating()) {
            director->drawScene();
            drawn_ = true;
        }
        if (drawn_ && !started_) {
            started_ = true;
            webGameStarted();
        }
        if (steps > 0) webStoreSync(0);
        if (driver_.finished()) {
            driver_.finish();
            webStoreSync(1);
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
    bool drawn_ = false;
    bool started_ = false;
};

// The page's one game; it lives until the page goes.
WebGame* gGame = nullptr;

}  // namespace

int runWeb(const Options& given) {
    Options options = given;
    options.headless = false;
    if (options.assetDir.empty()) options.assetDir = "/assets";
    if (options.storePath.empty()) options.storePath = webStoreAvailable() ? kStorePath : ":memory:";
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
    if (gGame) gGame->enterBackground();
}

void webPageShown() {
    if (gGame) gGame->pageShown();
}

}  // namespace platform
