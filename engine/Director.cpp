/*
 * Maps a pixel frame onto a design area and moves scenes through a per-frame loop. The pointers
 * runningScene_, nextScene_ and Transition::next each hold one reference, which is either released
 * or handed on to the next pointer. While a scene runs, replaceScene and replaceSceneWithFade only
 * park the newcomer; updateTransition feeds a fade's scene into nextScene_, and setNextScene makes
 * the swap from within mainLoop. Ending and destruction both go through purgeScenes.
 */
#include "engine/Director.h"

#include <algorithm>

#include "engine/base/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace eng {

// --- View ------------------------------------------------------------------------

void View::setFrameSize(float widthPixels, float heightPixels) {
    frameSize_ = {widthPixels, heightPixels};
    recompute();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    designSize_ = {width, height};
    policy_ = policy;
    recompute();
}

// For a 200x100 frame and a 100x100 design the raw scales are 2 and 1. Show-all takes 1 and
// centres a 100x100 viewport at (50, 0); no-border takes 2 and gets 200x200 at (0, -50),
// overhanging the frame. ExactFit keeps both scales and stretches.
void View::recompute() {
    const float fw = frameSize_.width, fh = frameSize_.height;
    const float dw = designSize_.width, dh = designSize_.height;
    if (fw <= 0.f || fh <= 0.f || dw <= 0.f || dh <= 0.f) {
        scaleX_ = scaleY_ = 1.f;
        viewport_ = {0.f, 0.f, fw, fh};
        return;
    }
    scaleX_ = fw / dw;
    scaleY_ = fh / dh;
    if (policy_ == ResolutionPolicy::ShowAll) {
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
    } else if (policy_ == ResolutionPolicy::NoBorder) {
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
    }
    const float vw = dw * scaleX_, vh = dh * scaleY_;
    viewport_ = {(fw - vw) * 0.5f, (fh - vh) * 0.5f, vw, vh};
}

// No-border cuts off the overhang: at scale 2 on a 200x100 frame, a 100x100 design shows 100x50,
// and getVisibleOrigin centres that part at (0, 25).
Size View::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NoBorder && scaleX_ > 0.f && scaleY_ > 0.f) {
        return {std::min(designSize_.width, frameSize_.width / scaleX_),
                std::min(designSize_.height, frameSize_.height / scaleY_)};
    }
    return designSize_;
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NoBorder) {
        Size visible = getVisibleSize();
        return {(designSize_.width - visible.width) * 0.5f, (designSize_.height - visible.height) * 0.5f};
    }
    return {0.f, 0.f};
}

// Undoes the viewport offset and scale, and flips y against the frame height. With show-all, a
// 200x100 frame and a 100x100 design, pixel (0, 0) gives (-50, 100): letterbox points land outside
// the design area and are not clamped.
Vec2 View::frameToDesign(const Vec2& framePixel) const {
    const float sx = scaleX_ > 0.f ? scaleX_ : 1.f;
    const float sy = scaleY_ > 0.f ? scaleY_ : 1.f;
    return {(framePixel.x - viewport_.origin.x) / sx,
            (frameSize_.height - framePixel.y - viewport_.origin.y) / sy};
}

// --- Director ----------------------------------------------------------------------

namespace {
Director* gDirector = nullptr;
// What an absent view reports: the design area on its default frame.
const View& defaultView() {
    static View view = [] {
        View v;
        v.setDesignResolutionSize(169.f, 300.f, ResolutionPolicy::ShowAll);
        return v;
    }();
    return view;
}
}  // namespace

// State of one fade. Once the scene has been handed over `next` is null, so its releases elsewhere
// test it first.
struct Director::Transition {
    Scene* next = nullptr;  // retained until it becomes the running scene
    float duration = 0.f;
    double elapsed = 0.0;
    Color3B color;
    bool switched = false;
    bool fresh = true;
    bool inputWasEnabled = true;

    // Opacity of the colour over the scene. A 1 s fade gives 0.5 at 0.25 s, 1 at the switch at 0.5
    // s and 0.5 again at 0.75 s; a zero duration has no overlay and must not reach the division.
    float overlayAlpha() const {
        const double half = duration * 0.5;
        if (half <= 0.0) return 0.f;
        double a = switched ? 1.0 - (elapsed - half) / half : elapsed / half;
        return static_cast<float>(std::clamp(a, 0.0, 1.0));
    }
};

Director* Director::getInstance() {
    if (!gDirector) gDirector = new Director();
    return gDirector;
}

Director* Director::peekInstance() {
    return gDirector;
}

void Director::destroyInstance() {
    if (!gDirector) return;
    delete gDirector;
}

Director::Director() {
    // Actions advance before every per-frame step.
    scheduler_.setSystemStep([this](float dt) { actionManager_.update(dt); });
}

Director::~Director() {
    // Tear-down order: the scenes leave (stopping their actions, callbacks
    // and listeners), objects waiting in the pool go, then whatever is left
    // in the managers. Nodes destroyed on the way still find the director.
    purgeScenes();
    AutoreleasePool::instance().clear();
    actionManager_.purge();
    eventDispatcher_.removeAllEventListeners();
    scheduler_.purge();
    gDirector = nullptr;
}

void Director::setView(std::unique_ptr<View> view) {
    view_ = std::move(view);
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer) {
    renderer_ = std::move(renderer);
}

Size Director::getVisibleSize() const {
    return (view_ ? *view_ : defaultView()).getVisibleSize();
}

Vec2 Director::getVisibleOrigin() const {
    return (view_ ? *view_ : defaultView()).getVisibleOrigin();
}

Size Director::getWinSize() const {
    return (view_ ? *view_ : defaultView()).getDesignResolutionSize();
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    scene->onEnter();
    if (sceneChanged_) sceneChanged_(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene || scene == runningScene_) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // A cut replaces any fade still under way.
    if (transition_) {
        if (transition_->next) transition_->next->release();
        eventDispatcher_.setEnabled(transition_->inputWasEnabled);
        transition_.reset();
    }
    // Retaining before releasing keeps the count above zero when this same scene is already the
    // one in nextScene_.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

void Director::replaceSceneWithFade(float seconds, Scene* scene, const Color3B& color) {
    if (!scene || scene == runningScene_) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    bool inputWasEnabled = eventDispatcher_.isEnabled();
    if (transition_) {
        if (transition_->next) transition_->next->release();
        // The fade being dropped has already turned input off, so isEnabled() reads false here;
        // keeping that would leave input off after the new fade ends.
        inputWasEnabled = transition_->inputWasEnabled;
    }
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    scene->retain();
    transition_ = std::make_unique<Transition>();
    transition_->next = scene;
    transition_->duration = std::max(0.f, seconds);
    transition_->color = color;
    transition_->inputWasEnabled = inputWasEnabled;
    eventDispatcher_.setEnabled(false);
}

// The reference held by nextScene_ passes to runningScene_ without another retain. The old scene
// is released only after its exit and cleanup, and once runningScene_ no longer points at it.
void Director::setNextScene() {
    Scene* next = nextScene_;
    nextScene_ = nullptr;
    if (!next) return;
    Scene* old = runningScene_;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    runningScene_ = next;
    if (old) old->release();
    next->onEnter();
    if (sceneChanged_) sceneChanged_(next);
}

// A 1 s fade at 1/60 s per frame spends one call clearing `fresh`, switches scenes on the 30th
// call after that and ends on the 60th. dt arrives unscaled, so the scheduler's time scale does
// not touch a fade.
void Director::updateTransition(float dt) {
    Transition& t = *transition_;
    // Like an action, a fade started during a frame counts time from the next.
    if (t.fresh) {
        t.fresh = false;
        if (t.duration > 0.f) return;
    }
    t.elapsed += dt;
    const double half = t.duration * 0.5;
    // The margin absorbs rounding in the summed deltas. A zero duration passes this test and the
    // one below in the same call.
    if (!t.switched && t.elapsed + 1e-6 >= half) {
        t.switched = true;
        if (nextScene_) nextScene_->release();
        nextScene_ = t.next;
        t.next = nullptr;
        setNextScene();
    }
    if (t.switched && t.elapsed + 1e-6 >= t.duration) {
        eventDispatcher_.setEnabled(t.inputWasEnabled);
        transition_.reset();
    }
}

// Within a frame the caller may belong to the running scene, so only the flag is set and mainLoop
// purges once the frame is over.
void Director::end() {
    ending_ = true;
    if (!inFrame_) purgeScenes();
}

void Director::purgeScenes() {
    if (transition_) {
        if (transition_->next) transition_->next->release();
        eventDispatcher_.setEnabled(transition_->inputWasEnabled);
        transition_.reset();
    }
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    // The pointer is cleared after onExit and cleanup, which can still look the scene up, but
    // before the release that may destroy it. A repeated call finds null and does nothing.
    if (Scene* running = runningScene_) {
        if (running->isRunning()) running->onExit();
        running->cleanup();
        runningScene_ = nullptr;
        running->release();
    }
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    paused_ = false;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::startAnimation() {
    animating_ = true;
}

// A pause holds back the scheduler and the fade, yet a parked scene still swaps in. A stopped or
// ending loop skips the whole frame, totalFrames_ included, but still drains the pool.
void Director::mainLoop(float dt, bool draw) {
    deltaTime_ = dt;
    if (animating_ && !ending_) {
        inFrame_ = true;
        if (!paused_) scheduler_.update(dt);
        if (transition_ && !paused_) updateTransition(dt);
        if (nextScene_) setNextScene();
        if (draw) {
            drawScene();
        } else if (runningScene_) {
            Node::sortVisibleChildren(runningScene_);
        }
        ++totalFrames_;
        inFrame_ = false;
    }
    if (ending_) purgeScenes();
    AutoreleasePool::instance().clear();
}

void Director::drawScene() {
    if (!renderer_) return;
    const View& view = view_ ? *view_ : defaultView();
    renderer_->beginFrame(view);
    if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::identity(), 255);
    if (transition_) {
        float alpha = transition_->overlayAlpha();
        if (alpha > 0.f) renderer_->drawFullScreenColor(Color4F(transition_->color, alpha));
    }
    renderer_->endFrame();
}

}  // namespace eng
