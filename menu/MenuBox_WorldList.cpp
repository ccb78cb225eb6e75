/*
 * Shows the world ranking for a chosen mode and period, with a status line, the top rows and a
 * short section around the player's own entry. It keeps no scores itself: show() and touchEnded()
 * ask WorldBoard for a view, and refresh() draws whatever the board holds at that moment. Since
 * answers come later, refresh() has to be called repeatedly while the list is open. Each row
 * remembers the id of its entry, which is how a tap asks for that game.
 */
#include "menu/MenuBox_WorldList.h"

#include "common/DottedNumber.h"
#include "common/Helpers.h"
#include "engine/scene/Label.h"
#include "engine/store/KeyValueStore.h"

namespace {

constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
constexpr int kZ = 36;
constexpr const char* kModes[2] = {"Story", "Infinity"};
constexpr const char* kPeriods[4] = {"Today", "This week", "All time", "Daily"};
// Runs parallel to kPeriods: the caption at index 1, "This week", selects Week. A change to one
// array needs the same change in the other.
constexpr WorldBoard::Period kPeriodOrder[4] = {WorldBoard::Period::Day, WorldBoard::Period::Week,
                                                WorldBoard::Period::All, WorldBoard::Period::Daily};

// The anchor says which corner the position means: {0, 1} hangs the label from its top left, {1,
// 1} from its top right, as the score column needs.
eng::Label* text(eng::Node* layer, const char* s, int size, eng::Vec2 at, eng::Vec2 anchor) {
    auto* label = eng::Label::createWithTTF(s, kFont, static_cast<float>(size));
    label->setAnchorPoint(anchor);
    label->setPosition(at.x, at.y);
    layer->addChild(label, kZ);
    return label;
}

// Hidden labels never count as hit, though they keep their place on the layer.
bool hit(const eng::Label* label, eng::Vec2 p) {
    return label && label->isVisible() && label->getBoundingBox().containsPoint(p);
}

}  // namespace

MenuBox_WorldList::MenuBox_WorldList(eng::Node* layer, float left, float right, float top) {
    float y = top;
    float x = left;
    for (int m = 0; m < 2; ++m) {
        modes_[static_cast<size_t>(m)] = text(layer, kModes[m], 7, {x, y}, {0, 1});
        x += modes_[static_cast<size_t>(m)]->getBoundingBox().size.width + 8;
    }
    y -= modes_[0]->getBoundingBox().size.height + 4;
    x = left;
    for (int p = 0; p < 4; ++p) {
        periods_[static_cast<size_t>(p)] = text(layer, kPeriods[p], 5, {x, y}, {0, 1});
        x += periods_[static_cast<size_t>(p)]->getBoundingBox().size.width + 6;
    }
    y -= periods_[0]->getBoundingBox().size.height + 6;
    state_ = text(layer, " ", 5, {left, y}, {0, 1});
    state_->setColor(myColor("lightGray"));
    y -= state_->getBoundingBox().size.height + 5;
    // rows_ holds the top rows first and the own rows after them, so own row i is at kTopRows + i.
    // The "You" header takes its space just before the first of these.
    for (int i = 0; i < kTopRows + kOwnRows; ++i) {
        if (i == kTopRows) {
            y -= 4;
            ownHeader_ = text(layer, "You", 5, {left, y}, {0, 1});
            ownHeader_->setColor(myColor("lightGray"));
            y -= ownHeader_->getBoundingBox().size.height + 2;
        }
        Row& row = rows_[static_cast<size_t>(i)];
        row.name = text(layer, " ", 6, {left, y}, {0, 1});
        row.score = text(layer, " ", 6, {right, y}, {1, 1});
        y -= row.name->getBoundingBox().size.height + 3;
    }
    // Any stored value other than 1 selects index 0, "Story".
    mode_ = eng::KeyValueStore::getInstance()->getIntegerForKey("whatMode") == 1 ? 1 : 0;
    hide();
}

void MenuBox_WorldList::setVisible(bool visible) {
    for (auto* l : modes_) l->setVisible(visible);
    for (auto* l : periods_) l->setVisible(visible);
    state_->setVisible(visible);
    // The header and the rows are hidden even when the list is being shown, because only refresh()
    // knows which of them have an entry.
    ownHeader_->setVisible(false);
    for (Row& row : rows_) {
        row.name->setVisible(false);
        row.score->setVisible(false);
    }
}

// active_ must be set before refresh(), which returns at once for an inactive list.
void MenuBox_WorldList::show() {
    active_ = true;
    setVisible(true);
    WorldBoard::get().requestView(mode_, period_);
    refresh();
}

void MenuBox_WorldList::hide() {
    active_ = false;
    setVisible(false);
}

void MenuBox_WorldList::fill(Row& row, const WorldBoard::Entry* entry, bool own) {
    // An empty id marks a row without an entry, and touchEnded() skips it.
    row.id = entry ? entry->id : "";
    row.name->setVisible(entry != nullptr);
    row.score->setVisible(entry != nullptr);
    if (!entry) return;
    row.name->setString(std::to_string(entry->rank) + ". " + entry->name);
    // A negative score is raised to 0 before the cast, as -1 would otherwise turn into a huge
    // unsigned number.
    row.score->setString(dottedNumber(static_cast<unsigned>(std::max<int64_t>(0, entry->score)), 9));
    const eng::Color3B colour = own ? myColor("yellow") : eng::Color3B{255, 255, 255};
    row.name->setColor(colour);
    row.score->setColor(colour);
}

void MenuBox_WorldList::refresh() {
    if (!active_) return;
    WorldBoard& board = WorldBoard::get();
    for (int m = 0; m < 2; ++m)
        modes_[static_cast<size_t>(m)]->setColor(m == mode_ ? eng::Color3B{255, 255, 255}
                                                            : eng::Color3B{110, 110, 110});
    for (int p = 0; p < 4; ++p)
        periods_[static_cast<size_t>(p)]->setColor(kPeriodOrder[p] == period_ ? eng::Color3B{255, 255, 255}
                                                                              : eng::Color3B{110, 110, 110});
    using State = WorldBoard::View::State;
    const WorldBoard::View& view = board.view(mode_, period_);
    std::string line;
    // The order of the tests matters: a board that is switched off hides every other message, and
    // messages about watching a game come only after the loading, offline and empty states. A view
    // still marked Off while the board is on counts as loading.
    if (!board.isOn()) {
        line = "World scores is off: turn it on in SETTINGS";
    } else if (view.state == State::Loading || view.state == State::Off) {
        line = "Loading the world board...";
    } else if (view.state == State::Offline) {
        line = "Offline: the world board cannot be reached";
    } else if (view.state == State::Empty) {
        line = "No games on this board yet";
    } else if (board.isFetchingWatch()) {
        line = "Fetching the game...";
    } else if (!board.watchProblem().empty()) {
        line = board.watchProblem();
    } else {
        line = "Tap an entry to watch it";
    }
    // This runs again and again while the list is open, so the label is touched only when its text
    // differs.
    if (state_->getString() != line) state_->setString(line);
    const bool ready = board.isOn() && view.state == State::Ready;
    for (int i = 0; i < kTopRows; ++i) {
        const bool has = ready && i < static_cast<int>(view.top.size());
        fill(rows_[static_cast<size_t>(i)], has ? &view.top[static_cast<size_t>(i)] : nullptr,
             has && view.top[static_cast<size_t>(i)].name == board.name());
    }
    // The player's own best between its neighbours, when it is below the top rows.
    std::vector<const WorldBoard::Entry*> near;
    // Picks the nearest neighbour on each side, provided around is in rank order: the last entry
    // before the player and the first one after. For rank 57 among 55, 56, 58 and 59 these are 56
    // and 58. A neighbour already in the top rows is left out, so it is not shown twice.
    if (ready && view.own && view.own->rank > kTopRows) {
        const WorldBoard::Entry* above = nullptr;
        const WorldBoard::Entry* below = nullptr;
        for (const auto& e : view.around) {
            if (e.rank < view.own->rank && e.rank > kTopRows) above = &e;
            if (e.rank > view.own->rank && !below) below = &e;
        }
        if (above) near.push_back(above);
        near.push_back(&*view.own);
        if (below) near.push_back(below);
    }
    ownHeader_->setVisible(!near.empty());
    for (int i = 0; i < kOwnRows; ++i) {
        const WorldBoard::Entry* e =
            i < static_cast<int>(near.size()) ? near[static_cast<size_t>(i)] : nullptr;
        // The own entry is recognised by its address. When both pointers are null the comparison
        // is true as well, but fill() returns before it uses the colour.
        fill(rows_[static_cast<size_t>(kTopRows + i)], e, e == (view.own ? &*view.own : nullptr));
    }
}

void MenuBox_WorldList::touchEnded(eng::Vec2 p) {
    if (!active_) return;
    for (int m = 0; m < 2; ++m) {
        if (hit(modes_[static_cast<size_t>(m)], p)) mode_ = m;
    }
    for (int k = 0; k < 4; ++k) {
        if (hit(periods_[static_cast<size_t>(k)], p)) period_ = kPeriodOrder[k];
    }
    // Either label of a row starts the game's fetch, but the gap between name and score does not.
    for (const Row& row : rows_) {
        if (!row.id.empty() && (hit(row.name, p) || hit(row.score, p)))
            WorldBoard::get().requestWatch(row.id);
    }
    // Sent after any tap while the list is active, whether or not the choice changed.
    WorldBoard::get().requestView(mode_, period_);
    refresh();
}
