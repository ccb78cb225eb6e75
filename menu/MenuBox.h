/*
 * Ties four owned panels to one tab number, which picks both the label and the panel. Touches come
 * in through touchBegan(), touchMoved() and touchEnded(), and isOpen() tells whether the frame is
 * up. The frame's nodes are plain pointers to children of the layer given to the constructor.
 */
#pragma once
// The tabbed menu window (SETTINGS, GOALS, HIGHSCORES, ABOUT) with its close
// button; routes touches to the active panel.
#include <array>
#include <memory>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
class Sprite;
}  // namespace eng

class MenuBox_About;
class MenuBox_Goals;
class MenuBox_HighScoreList;
class MenuBox_Settings;

class MenuBox {
public:
    // Numbered from 1, so arrays indexed by tab need a minus 1.
    enum Tab : unsigned { TabSettings = 1, TabGoals = 2, TabAbout = 3, TabHighScores = 4 };

    explicit MenuBox(eng::Node* layer);
    ~MenuBox();

    void show();
    void hide();
    bool isOpen() const { return open_; }
    void setActiveUndermenu(unsigned tab);
    unsigned getActiveUndermenu() const { return activeTab_; }
    void closeButton(eng::Vec2 p);
    void touchBegan(eng::Vec2 p);
    void touchMoved(eng::Vec2 p);
    void touchEnded(eng::Vec2 p);

    float getHeaderHeight() const { return headerHeight_; }
    eng::Sprite* getBackground() const { return background_; }
    eng::Sprite* getCloseButton() const { return closeButton_; }
    // The tab must be 1 to 4; unlike setActiveUndermenu() this does not check, and 0 would wrap to
    // a huge index.
    eng::Label* getTabLabel(unsigned tab) const { return tabLabels_[tab - 1]; }
    MenuBox_Settings* getSettings() const { return settings_.get(); }
    MenuBox_Goals* getGoals() const { return goals_.get(); }
    MenuBox_HighScoreList* getHighScoreList() const { return highScoreList_.get(); }
    MenuBox_About* getAbout() const { return about_.get(); }

private:
    eng::Node* layer_ = nullptr;
    eng::Sprite* background_ = nullptr;
    eng::Sprite* header_ = nullptr;
    eng::Sprite* closeButton_ = nullptr;
    std::array<eng::Label*, 4> tabLabels_{};  // by tab number - 1
    // Set by the constructor before the panels are made, as each takes it as an argument.
    float headerHeight_ = 0.f;
    bool open_ = false;
    unsigned activeTab_ = TabSettings;
    std::unique_ptr<MenuBox_Settings> settings_;
    std::unique_ptr<MenuBox_Goals> goals_;
    std::unique_ptr<MenuBox_HighScoreList> highScoreList_;
    std::unique_ptr<MenuBox_About> about_;
};
