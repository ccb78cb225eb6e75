#pragma once
// The row of large round buttons (play, settings, home, help). A press moves
// the button onto its gray shadow; sliding away cancels it.
#include <array>

#include "common/ScreenMetrics.h"
#include "engine/base/Types.h"

namespace eng {
class Node;
class Sprite;
class ProgramState;
}  // namespace eng

class MenuButtons {
public:
    enum Variant : unsigned { VariantHome = 1, VariantPause = 2, VariantGameOver = 3 };
    enum Button : int {
        ButtonPlay = 0,
        ButtonSettings = 1,
        ButtonUnused = 2,
        ButtonHome = 3,
        ButtonHelp = 4
    };
    static constexpr int kCount = 5;

    MenuButtons(eng::Node* layer, unsigned variant);

    void show();
    void hide();
    void setPositions();
    void moveToShadow(int i);
    void moveToNormalPos(int i);
    void setTouchHasBegun(bool begun, int i) { touchHasBegun_[static_cast<size_t>(i)] = begun; }
    bool getTouchHasBegun(int i) const { return touchHasBegun_[static_cast<size_t>(i)]; }
    void setStartPos(eng::Vec2 p) { startPos_ = p; }
    void abortWithTouchMove(eng::Vec2 p, int i);
    void setIsActive(bool active) { active_ = active; }
    bool isActive() const { return active_; }
    void applyShader();

    eng::Sprite* getButton(int i) const { return buttons_[static_cast<size_t>(i)]; }
    eng::Sprite* getShadow(int i) const { return shadows_[static_cast<size_t>(i)]; }
    eng::ProgramState* getShadowState() const { return shadowState_; }
    unsigned getVariant() const { return variant_; }
    float getAbortDistance() const { return abortDistance_; }

    // The shared press protocol of every owner: begin, move, end. Returns the
    // buttons that fire on end as a bit mask (bit i = button i).
    void pressBegan(eng::Vec2 p);
    void pressMoved(eng::Vec2 p);
    unsigned pressEnded(eng::Vec2 p);

private:
    std::array<eng::Sprite*, kCount> buttons_{};
    std::array<eng::Sprite*, kCount> shadows_{};
    std::array<eng::Vec2, kCount> normalPos_{};
    std::array<bool, kCount> touchHasBegun_{};
    eng::Vec2 startPos_;
    float abortDistance_ = 0.f;
    bool active_ = false;
    unsigned variant_ = 1;
    ScreenMetrics screen_;
    eng::ProgramState* shadowState_ = nullptr;
};
