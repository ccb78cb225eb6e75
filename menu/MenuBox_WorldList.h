#pragma once
// The HIGHSCORES tab's second page, "World": the world board's top, the
// player's own best with its rank and the entries around it, for story or
// infinity and for today, this week, all time or the daily challenge. While
// the board is asked it says so, and so it does when the board cannot be
// reached, has no games yet, or "World scores" is off.
#include <array>
#include <string>

#include "common/WorldBoard.h"
#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class MenuBox_WorldList {
public:
    static constexpr int kTopRows = 9;
    static constexpr int kOwnRows = 3;

    // `top` is the y of the page's first line, `left` and `right` the box's inner edges.
    MenuBox_WorldList(eng::Node* layer, float left, float right, float top);

    void show();
    void hide();
    bool isActive() const { return active_; }
    // A touch released at p: a mode, a period or an entry.
    void touchEnded(eng::Vec2 p);
    // Follows the board's answers (called every frame while shown).
    void refresh();

    int getMode() const { return mode_; }
    WorldBoard::Period getPeriod() const { return period_; }
    eng::Label* getStateLine() const { return state_; }
    eng::Label* getModeLabel(int mode) const { return modes_[static_cast<size_t>(mode)]; }
    eng::Label* getPeriodLabel(int period) const { return periods_[static_cast<size_t>(period)]; }

private:
    struct Row {
        eng::Label* name = nullptr;
        eng::Label* score = nullptr;
        std::string id;
    };
    void fill(Row& row, const WorldBoard::Entry* entry, bool own);
    void setVisible(bool visible);

    std::array<eng::Label*, 2> modes_{};
    std::array<eng::Label*, 4> periods_{};
    eng::Label* state_ = nullptr;
    eng::Label* ownHeader_ = nullptr;
    std::array<Row, kTopRows + kOwnRows> rows_{};
    int mode_ = 0;
    WorldBoard::Period period_ = WorldBoard::Period::All;
    bool active_ = false;
};
