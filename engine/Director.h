#pragma once
// The director runs one scene at a time and drives the frame:
//   1. the platform delivers the frame's input events,
//   2. unless paused: the scheduler runs (actions first, then per-frame steps),
//   3. a pending scene replacement takes effect (old scene exits and is
//      released, new one enters),
//   4. the running scene is drawn (unless the frame loop is stopped),
//   5. the autorelease pool is drained.
// A scene handed to replaceScene is built by the caller at once; the old
// scene is torn down after the current frame, never inside its own step.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/FrameInterval.h"
#include "engine/Scheduler.h"
#include "engine/action/ActionManager.h"
#include "engine/action/Actions.h"
#include "engine/base/Types.h"
#include "engine/input/EventDispatcher.h"

namespace eng {

class Scene;
class Renderer;

enum class ResolutionPolicy { ShowAll, ExactFit, NoBorder };

// The view: the physical frame (pixels) and the design resolution mapped
// onto it. With show-all the whole design area is visible, scaled to fit and
// centred; the rest of the frame is letterbox.
class View {
public:
    void setFrameSize(float widthPixels, float heightPixels);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // Visible part of the design area (whole design area under show-all).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Pixels per design point and the viewport of the design area in the frame.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    Rect getViewportRect() const { return viewport_; }
    // Frame pixel (origin top-left, y down) -> design point (y up).
    Vec2 frameToDesign(const Vec2& framePixel) const;
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& getTitle() const { return title_; }
    void setCursorVisible(bool v) { cursorVisible_ = v; }
    bool isCursorVisible() const { return cursorVisible_; }

private:
    void recompute();
    Size frameSize_{450, 800};
    Size designSize_{169, 300};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Rect viewport_;
    std::string title_;
    bool cursorVisible_ = true;
};

class Director {
public:
    static Director* getInstance();
    // The director if one exists, without creating it (destructors use it).
    static Director* peekInstance();
    // Tears everything down (tests build a fresh director per case).
    static void destroyInstance();

    void setView(std::unique_ptr<View> view);
    View* getOpenGLView() const { return view_.get(); }
    void setRenderer(std::unique_ptr<Renderer> renderer);
    Renderer* getRenderer() const { return renderer_.get(); }

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Old scene fades to `color` for t/2, the new one appears from it for t/2;
    // input is ignored meanwhile.
    void replaceSceneWithFade(float seconds, Scene* scene, const Color3B& color = Color3B::black());
    Scene* getRunningScene() const { return runningScene_; }
    bool isInTransition() const { return transition_ != nullptr; }
    // Removes the running scene and ends the loop (process exit).
    void end();
    bool isEnding() const { return ending_; }

    // The engine's paused state: scheduled steps and actions stop; frames
    // keep drawing.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    // Stopping the frame loop stops drawing as well.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }

    void setAnimationInterval(float seconds) { animationInterval_ = seconds; }
    float getAnimationInterval() const { return animationInterval_; }
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getWinSize() const;
    void setContentScaleFactor(float f) { contentScaleFactor_ = f; }
    float getContentScaleFactor() const { return contentScaleFactor_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }

    Scheduler* getScheduler() { return &scheduler_; }
    ActionManager* getActionManager() { return &actionManager_; }
    EventDispatcher* getEventDispatcher() { return &eventDispatcher_; }

    // One frame with the given delta (the first frame after start uses 0).
    // A platform catching up several frames at once draws only the last.
    void mainLoop(float dt, bool draw = true);
    uint64_t getTotalFrames() const { return totalFrames_; }
    float getDeltaTime() const { return deltaTime_; }
    // The platform calls this to draw (also while the engine is paused).
    void drawScene();

    // Called after a scene change takes effect (platforms hook input modes).
    void setSceneChangedCallback(std::function<void(Scene*)> cb) { sceneChanged_ = std::move(cb); }

private:
    Director();
    ~Director();
    void setNextScene();
    void updateTransition(float dt);
    void purgeScenes();

    std::unique_ptr<View> view_;
    std::unique_ptr<Renderer> renderer_;
    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher eventDispatcher_;
    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    struct Transition;
    std::unique_ptr<Transition> transition_;
    bool paused_ = false;
    bool animating_ = true;
    bool ending_ = false;
    bool displayStats_ = false;
    bool inFrame_ = false;
    float animationInterval_ = kFrameInterval;
    float contentScaleFactor_ = 1.f;
    float deltaTime_ = 0.f;
    uint64_t totalFrames_ = 0;
    std::function<void(Scene*)> sceneChanged_;
};

}  // namespace eng
