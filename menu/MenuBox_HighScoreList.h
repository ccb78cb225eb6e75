#pragma once
// The HIGHSCORES tab; also writes the default list the first time any menu
// box is built.
#include <array>
#include <memory>

#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class MenuBox_WorldList;

class MenuBox_HighScoreList {
public:
    MenuBox_HighScoreList(eng::Node* layer, float headerHeight);
    ~MenuBox_HighScoreList();

    void show();
    void hide();
    bool isActive() const { return active_; }
    void setLabelPos(float headerHeight);
    void formatLabels();
    void reset();
    void updateHighScoreList(unsigned score);
    unsigned getEntry(int i) const { return list_[static_cast<size_t>(i)]; }
    eng::Label* getRow(int i) const { return rows_[static_cast<size_t>(i)]; }
    // The two pages: this device's list, and the world's.
    void touchEnded(eng::Vec2 p);
    void showPage(bool world);
    bool isWorldPage() const { return worldPage_; }
    MenuBox_WorldList* getWorldList() const { return world_.get(); }
    eng::Label* getPageLabel(bool world) const { return pages_[world ? 1 : 0]; }

private:
    ScreenMetrics screen_;
    std::array<eng::Label*, 10> rows_{};
    std::array<unsigned, 10> list_{};
    eng::Size boxSize_;
    bool active_ = false;
    bool worldPage_ = false;
    std::array<eng::Label*, 2> pages_{};
    std::unique_ptr<MenuBox_WorldList> world_;
};
