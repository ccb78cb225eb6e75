#pragma once
// The GOALS tab and the keeper of the fourteen goals: a newly reached goal
// is stored at once, crossed out and announced.
#include <array>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class MenuBox_Goals {
public:
    static constexpr unsigned kGoalCount = 14;

    MenuBox_Goals(eng::Node* layer, float headerHeight);

    void show();
    void hide();
    bool isActive() const { return active_; }
    void checkGoals(unsigned level, unsigned score, bool beatBoss, bool gotThemAll);
    bool isGoalReached(unsigned index) const { return index < kGoalCount && reached_[index]; }
    void loadKeyValues();
    void saveKeyValues();
    void goalReachedLabelUpdate();
    void popupGoalReached(unsigned index);
    eng::Label* getGoalLabel(unsigned index) const { return labels_[index]; }
    eng::Label* getCaption() const { return caption_; }

private:
    void reach(unsigned index);

    bool active_ = false;
    std::array<bool, kGoalCount> reached_{};
    std::array<eng::Label*, kGoalCount> labels_{};
    eng::Label* caption_ = nullptr;
};
