#pragma once
// The HIGHSCORES tab; also writes the default list the first time any menu
// box is built.
#include <array>

#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class MenuBox_HighScoreList {
public:
    MenuBox_HighScoreList(eng::Node* layer, float headerHeight);

    void show();
    void hide();
    bool isActive() const { return active_; }
    void setLabelPos(float headerHeight);
    void formatLabels();
    void reset();
    void updateHighScoreList(unsigned score);
    unsigned getEntry(int i) const { return list_[static_cast<size_t>(i)]; }
    eng::Label* getRow(int i) const { return rows_[static_cast<size_t>(i)]; }

private:
    ScreenMetrics screen_;
    std::array<eng::Label*, 10> rows_{};
    std::array<unsigned, 10> list_{};
    eng::Size boxSize_;
    bool active_ = false;
};
