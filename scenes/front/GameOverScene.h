/*
 * Builds the end-of-game screen in init and afterwards only reacts to touches and the default key.
 * The score and list methods are steps of init that share score_, highScoreList_ and rows_.
 */
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/scene/Scene.h"

namespace eng {
class Event;
class Label;
class Layer;
class Touch;
}  // namespace eng

class MenuBox;
class MenuButtons;
class StoreNotice;

// Shown when a game ends: the score, the high-score list with the new score
// entered and highlighted, and the statistics of the game.
class GameOverScene : public eng::Scene {
public:
    static eng::Scene* createScene();
    static GameOverScene* create();
    ~GameOverScene() override;
    bool init() override;
    const char* getSceneName() const override { return "GameOverScene"; }

    void updateScoreLabel();
    void updateHighScoreList(unsigned score);
    void addToAndSortHighScoreList(unsigned score);
    void formatHighScoreLables();
    void setHighScoreLabelsPos();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);

    // "1h 2m 5s" / "3m 7s" from milliseconds.
    static std::string formatDuration(uint32_t milliseconds);

    const std::vector<unsigned>& getHighScoreList() const { return highScoreList_; }
    // i must be 0 to 9; the array is not range-checked, and the rows are null before init.
    eng::Label* getRow(int i) const { return rows_[static_cast<size_t>(i)]; }
    MenuBox* getMenuBox() const { return menuBox_.get(); }
    MenuButtons* getButtons() const { return buttons_.get(); }

private:
    eng::Layer* layer_ = nullptr;
    eng::Size visibleSize_;
    eng::Vec2 visibleOrigin_;
    float margin_ = 0.f;
    eng::Color3B highlight_;
    unsigned score_ = 0;
    eng::Label* scoreLabel_ = nullptr;
    // Row i shows rank i + 1 and belongs to the layer it was added to, not to this array.
    std::array<eng::Label*, 10> rows_{};
    std::vector<unsigned> highScoreList_;
    // Members are destroyed before the Scene base, in reverse order, so these three helpers go
    // while the base still exists.
    std::unique_ptr<MenuButtons> buttons_;
    std::unique_ptr<MenuBox> menuBox_;
    std::unique_ptr<StoreNotice> storeNotice_;
};
