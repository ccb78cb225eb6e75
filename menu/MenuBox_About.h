/*
 * Declares a tab whose contact methods take a touch point and open their link if it hits their
 * row.
 */
#pragma once
// The ABOUT tab: credits and five contact links.
#include <array>

#include "engine/base/Types.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

class MenuBox_About {
public:
    MenuBox_About(eng::Node* layer, float headerHeight);

    void show();
    void hide();
    bool isActive() const { return active_; }
    void openWeb(eng::Vec2 p);
    void openEmail(eng::Vec2 p);
    void openTwitter(eng::Vec2 p);
    void openFacebook(eng::Vec2 p);
    void openDiscord(eng::Vec2 p);
    // There is no range check; i must be 0 to 14.
    eng::Label* getRow(int i) const { return rows_[static_cast<size_t>(i)]; }

    static const char* const kWebUrl;
    static const char* const kEmailUrl;
    static const char* const kTwitterUrl;
    static const char* const kFacebookUrl;
    static const char* const kDiscordUrl;

private:
    void openIfOn(int row, eng::Vec2 p, const char* url);

    // Raw pointers to labels added to the constructor's layer; this class does not delete them.
    std::array<eng::Label*, 15> rows_{};
    bool active_ = false;
};
