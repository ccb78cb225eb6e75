/*
 * Prepares the view and its scaling, then hands the director the home scene as the first one to
 * run. When the app goes to the background, a running game is paused, the director stops animating
 * and the mixer is told to suspend. Coming back restarts the animation and the mixer but does not
 * resume the game, which waits on its pause overlay.
 */
#include "app/GameApplication.h"

#include <algorithm>

#include "app/BackgroundPause.h"
#include "app/GameApplicationFactory.h"
#include "audio/FMODAudioEngine.h"
#include "engine/Director.h"
#include "engine/FrameInterval.h"
#include "engine/base/Log.h"
#include "scenes/front/HomeScene.h"

namespace {

constexpr float kDesignWidth = 169.f;
constexpr float kDesignHeight = 300.f;
constexpr float kScaleReferenceWidth = 750.f;
constexpr float kScaleReferenceHeight = 1334.f;

}  // namespace

std::unique_ptr<eng::Application> createGameApplication() {
    eng::logTagged(eng::LogLevel::Debug, "main", "native entry: creating the application");
    return std::make_unique<GameApplication>();
}

GameApplication::GameApplication() = default;
GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    eng::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    auto* director = eng::Director::getInstance();
    // A view the director already has is kept, with its own title and size.
    if (!director->getOpenGLView()) {
        auto view = std::make_unique<eng::View>();
        view->setTitle("QuillopHD");
        director->setView(std::move(view));
    }
    director->setAnimationInterval(eng::kFrameInterval);

    auto* view = director->getOpenGLView();
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, eng::ResolutionPolicy::ShowAll);
    const eng::Size frame = view->getFrameSize();
    eng::log("framesize.width: %f", frame.width);
    eng::log("framesize.height: %f", frame.height);

    // The artwork is drawn for the 750-pixel-wide reference screen; whatever
    // the frame, the smaller ratio wins, which is always the width's.
    director->setContentScaleFactor(
        std::min(kScaleReferenceHeight / kDesignHeight, kScaleReferenceWidth / kDesignWidth));
    eng::log("content scale factor: %f", director->getContentScaleFactor());

    director->runWithScene(HomeScene::createScene());
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    auto* director = eng::Director::getInstance();
    pauseGameForBackground(director->getRunningScene());
    director->stopAnimation();
    setAnimationInterval(0.25f, 4);
    // This posts a command for the mixer; if no sound system was ever started, it does nothing.
    FMODAudioEngine::suspendMixer();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    setAnimationInterval(eng::kFrameInterval, 1);
    FMODAudioEngine::resumeMixer();
}
