/*
 * Builds a window with four tabs and one panel per tab, and passes touches on to the panel that is
 * active. The constructor measures the tab labels first, because the header height they give is
 * what the panels use to place their content. From then on setActiveUndermenu() decides which
 * panel is visible, while show() and hide() handle the frame and the settings panel. Closing
 * therefore goes back to the settings tab before hiding.
 */
#include "menu/MenuBox.h"

#include "common/ScreenMetrics.h"
#include "common/TouchBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "menu/MenuBox_About.h"
#include "menu/MenuBox_Goals.h"
#include "menu/MenuBox_HighScoreList.h"
#include "menu/MenuBox_Settings.h"

namespace {
constexpr const char* kFont = "Fonts/Jellee-Roman.ttf";
}

MenuBox::MenuBox(eng::Node* layer) : layer_(layer) {
    const auto [W, H, ox, oy, m] = ScreenMetrics::current();

    background_ = eng::Sprite::create("Images/square1px.png");
    background_->setTextureRect({0, 0, 0.8f * W, 0.85f * H});
    background_->setColor({30, 30, 30});
    background_->setPosition(ox + 0.5f * W, oy + 0.5f * H);
    layer_->addChild(background_, 32);
    const eng::Rect box = background_->getBoundingBox();
    const float boxX = background_->getPositionX();
    const float boxY = background_->getPositionY();

    // Must stay in the order of the Tab enum, since a label is looked up as tab number minus 1:
    // "ABOUT" is at index 2 because TabAbout is 3.
    const char* texts[4] = {"SETTINGS", "GOALS", "ABOUT", "HIGHSCORES"};
    for (int i = 0; i < 4; ++i) {
        tabLabels_[static_cast<size_t>(i)] = eng::Label::createWithTTF(texts[i], kFont, 8);
        tabLabels_[static_cast<size_t>(i)]->setAnchorPoint({0, 1});
    }
    auto* settings = tabLabels_[TabSettings - 1];
    auto* goals = tabLabels_[TabGoals - 1];
    auto* about = tabLabels_[TabAbout - 1];
    auto* highscores = tabLabels_[TabHighScores - 1];
    // The tabs form two rows, settings and goals above highscores and about. Labels are anchored
    // at their top left corner, so each is placed from the measured size of its neighbour.
    settings->setPosition(boxX - box.size.width / 2 + 2 * m, boxY + box.size.height / 2 - 2 * m);
    const eng::Size settingsSize = settings->getBoundingBox().size;
    goals->setPosition(settings->getPositionX() + settingsSize.width + 2 * m, settings->getPositionY());
    highscores->setPosition(settings->getPositionX(), settings->getPositionY() - settingsSize.height - m);
    const eng::Size highscoresSize = highscores->getBoundingBox().size;
    about->setPosition(highscores->getPositionX() + highscoresSize.width + 2 * m, highscores->getPositionY());

    // Five margins: two above the first row, one between the rows and two below the second. With m
    // at 8 and both rows 10 high this gives 60.
    headerHeight_ = 5 * m + settingsSize.height + highscoresSize.height;
    header_ = eng::Sprite::create("Images/square1px.png");
    header_->setTextureRect({0, 0, 0.8f * W, headerHeight_});
    header_->setAnchorPoint({0.5f, 1});
    header_->setPosition(boxX, boxY + box.size.height / 2);
    layer_->addChild(header_, 32);
    // The labels share z 32 with the header, so they are added after it rather than in the loop
    // that creates them.
    for (auto* label : tabLabels_) layer_->addChild(label, 32);

    closeButton_ = eng::Sprite::create("Images/CloseButton.png");
    closeButton_->setAnchorPoint({1, 1});
    closeButton_->setPosition(boxX + box.size.width / 2, boxY + box.size.height / 2);
    layer_->addChild(closeButton_, 32);

    settings_ = std::make_unique<MenuBox_Settings>(layer_, headerHeight_);
    goals_ = std::make_unique<MenuBox_Goals>(layer_, headerHeight_);
    highScoreList_ = std::make_unique<MenuBox_HighScoreList>(layer_, headerHeight_);
    about_ = std::make_unique<MenuBox_About>(layer_, headerHeight_);

    // Selecting the tab sets the label colours and hides the other three panels, but it also shows
    // the settings panel. hide() has to come second, or that panel would be visible in a closed
    // box.
    setActiveUndermenu(TabSettings);
    hide();
}

// Defaulted here and not in the header because the unique_ptr members need the complete panel
// types, which this file includes.
MenuBox::~MenuBox() = default;

void MenuBox::show() {
    open_ = true;
    background_->setVisible(true);
    header_->setVisible(true);
    closeButton_->setVisible(true);
    for (auto* label : tabLabels_) label->setVisible(true);
    settings_->show();
}

void MenuBox::hide() {
    open_ = false;
    background_->setVisible(false);
    header_->setVisible(false);
    closeButton_->setVisible(false);
    for (auto* label : tabLabels_) label->setVisible(false);
    settings_->hide();
}

void MenuBox::setActiveUndermenu(unsigned tab) {
    activeTab_ = tab;
    // An out-of-range number such as 0 or 5 is still stored and returned by getActiveUndermenu(),
    // but colours and panels stay as they were.
    if (tab < 1 || tab > 4) return;
    for (unsigned t = 1; t <= 4; ++t) {
        tabLabels_[t - 1]->setColor(t == tab ? eng::Color3B{30, 30, 30} : eng::Color3B{200, 200, 200});
    }
    // Each panel is told either to show or to hide, so after a valid call exactly one of the four
    // is showing whatever was open before.
    if (tab == TabSettings)
        settings_->show();
    else
        settings_->hide();
    if (tab == TabGoals)
        goals_->show();
    else
        goals_->hide();
    if (tab == TabAbout)
        about_->show();
    else
        about_->hide();
    if (tab == TabHighScores)
        highScoreList_->show();
    else
        highScoreList_->hide();
}

void MenuBox::closeButton(eng::Vec2 p) {
    if (touchesControl(closeButton_, p)) {
        // Needed before hide(), which hides only the settings panel; without it a box closed on
        // the goals tab would leave the goals on screen.
        setActiveUndermenu(TabSettings);
        hide();
    }
}

void MenuBox::touchBegan(eng::Vec2 p) {
    if (tabLabels_[TabGoals - 1]->getBoundingBox().containsPoint(p)) {
        setActiveUndermenu(TabGoals);
    } else if (tabLabels_[TabSettings - 1]->getBoundingBox().containsPoint(p)) {
        setActiveUndermenu(TabSettings);
    } else if (tabLabels_[TabAbout - 1]->getBoundingBox().containsPoint(p)) {
        setActiveUndermenu(TabAbout);
    } else if (tabLabels_[TabHighScores - 1]->getBoundingBox().containsPoint(p)) {
        setActiveUndermenu(TabHighScores);
    }
    // Checked after the tab switch, so a touch that has just selected the settings tab is offered
    // to its sliders and switches as well.
    if (settings_->isActive()) {
        settings_->checkIfSliderPressed(p);
        settings_->checkIfSwitchIsPressed(p);
    }
    if (open_) closeButton(p);
}

void MenuBox::touchMoved(eng::Vec2 p) {
    // Only x is passed on, so vertical drift of the finger does not affect a slider.
    if (settings_->isActive()) settings_->setSlidersPos(p.x);
}

void MenuBox::touchEnded(eng::Vec2 p) {
    if (settings_->isActive()) {
        settings_->setSliderPressedFalse();
        settings_->setSwitchButtonState(p);
        // The reset replaces the scene; nothing of this box is touched after it.
        settings_->resetGame(p);
    }
    if (highScoreList_->isActive()) highScoreList_->touchEnded(p);
    if (about_->isActive()) {
        // All five are tried with the same point; each tests its own row, so at most the row under
        // the finger opens a link.
        about_->openWeb(p);
        about_->openEmail(p);
        about_->openTwitter(p);
        about_->openFacebook(p);
        about_->openDiscord(p);
    }
}
