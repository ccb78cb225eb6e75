/*
 * Declares a scene that counts its pages from 1 and keeps its place in page_, with next() as the
 * step from one page to the following one. Its labels, scroll view and dimmer are plain pointers,
 * while the metrics, the confetti timer and the confetti are members held by value.
 */
#pragma once
#include <vector>

#include "common/FrameTimer.h"
#include "common/ScreenMetrics.h"
#include "engine/scene/Scene.h"
#include "entities/bonus/Particles.h"

namespace eng {
// Pointers need only the names; code that uses these classes' members must include their engine
// headers.
class Event;
class Label;
class Layer;
class ScrollView;
class Sprite;
class Touch;
}  // namespace eng

// After the story's boss: congratulations, scrolling credits and the news
// that infinity mode is unlocked, over falling confetti.
class EndGameScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static EndGameScene* create();
    ~EndGameScene() override;
    bool init() override;
    void update(float dt) override;
    const char* getSceneName() const override { return "EndGameScene"; }

    float getScrollTime() const;
    int getPage() const { return page_; }
    eng::Label* getNextLabel() const { return nextLabel_; }
    eng::Label* getBackLabel() const { return backLabel_; }
    eng::ScrollView* getScrollView() const { return scrollView_; }
    size_t getConfettiCount() const { return confetti_.size(); }

    static const char* creditsText();

private:
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    // The next page; true when it left the scene.
    bool next();

    // The pointers start as null, so a getter returns null until its node has been set.
    eng::Layer* layer_ = nullptr;
    ScreenMetrics screen_;
    eng::Label* nextLabel_ = nullptr;
    eng::Label* backLabel_ = nullptr;
    eng::Label* congratulationsLabel_ = nullptr;
    eng::Label* creditsLabel_ = nullptr;
    eng::ScrollView* scrollView_ = nullptr;
    eng::Label* infinityLabel_ = nullptr;
    eng::Sprite* dimmer_ = nullptr;
    int page_ = 1;
    FrameTimer confettiTimer_;
    // Growing the vector can move its elements, so a pointer to one does not last.
    std::vector<Particles> confetti_;
};
