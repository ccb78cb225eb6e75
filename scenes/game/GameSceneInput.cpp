// Touches, keys and the mouse. Handlers run between frames and only change
// state that the next per-frame step reads.
#include "audio/FMODAudioEngine.h"
#include "common/SceneExits.h"
#include "common/TouchBox.h"
#include "engine/Director.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "menu/MenuBox.h"
#include "menu/MenuButtons.h"
#include "scenes/game/DevKeys.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/PanelSettings.h"
#include "scenes/game/Spawner.h"

namespace {

// Turns touches, keys and mouse moves into calls on the hero, the HUD, the menu and the scene's
// pause. attachInput hooks the handlers up; a touch then passes through began, moved and ended,
// where the first marks a menu button as pressed and the last runs its action. Each pause or
// resume here is a pair of calls, first on the HUD and then on the scene. Keys that neither pause
// nor resume end in developerKey, which does nothing until the flag below is switched on.
bool gDevKeysEnabled = false;

// Inside a display object means inside or on the edge of its bounding box.
bool inside(const eng::Node* node, eng::Vec2 p) {
    // A null node counts as not hit, so callers can pass a button without testing it first.
    return node && node->getBoundingBox().containsPoint(p);
}

}  // namespace

void setDevKeysEnabled(bool enabled) {
    gDevKeysEnabled = enabled;
}

bool devKeysEnabled() {
    return gDevKeysEnabled;
}

void GameScene::attachInput() {
    auto* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    auto* touches = eng::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    // The lambdas hold a bare this, so they must not outlive the scene; registering them with this
    // as the node ties the listeners to it.
    touches->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(touches, this);

    // On the desktop the platform also delivers keys (Escape and P always, the
    // developer keys when switched on) and, when the player asks for it,
    // mouse moves.
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode k, eng::Event* e) { onKeyPressed(k, e); };
    keys->onKeyReleased = [this](eng::KeyCode k, eng::Event* e) { onKeyReleased(k, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    auto* mouse = eng::EventListenerMouse::create();
    mouse->onMouseMove = [this](eng::EventMouse* e) { onMouseMove(e); };
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, this);
}

bool GameScene::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    // While the keyboard finger drives, stepHero resets the touch offset each frame, so a touch
    // first makes the keys let go.
    keyboardFinger_.letGo();
    // Any touch ends the demo. There is no return here, so the rest of the handler still runs on
    // this scene.
    if (autoMode_) autoModeGoBackToHomeScene();
    const bool onPauseButton = touchesControl(hud_->getPauseButton(), p);
    if (!hud_->heroIsDead() && onPauseButton && !hud_->isGamePaused()) {
        // The HUD holds the state that isGamePaused reports and that update reads to stop the
        // step; the scene's call passes the pause on to the entities. With one of the two missing,
        // entities would stay paused in a running game or keep running in a stopped one.
        hud_->pauseGame(heroPosition(), heroSize(), false);
        pauseGame();
    }
    if (!onPauseButton && !hud_->isGamePaused()) {
        // With offset controls the touch only sets the point from which later moves are measured,
        // so the hero stays where it is. Otherwise the hero goes to the finger at once, at the
        // distance chosen in the settings.
        if (panels::offsetControlsOn(*hud_)) {
            hero_->setTouchOffset(p);
        } else {
            hero_->moveToFinger(p, panels::getFingerDistance(*hud_));
        }
    }
    MenuBox* box = hud_->getMenuBox();
    // Read once for both uses below: an open box keeps the touch from resuming the game and from
    // pressing the menu buttons underneath.
    const bool boxOpen = box && box->isOpen();
    if (hud_->isGamePaused() && !boxOpen && inside(hud_->getTouchButton(), p)) {
        hud_->resumeGame();
        resumeGame();
    }
    MenuButtons* buttons = hud_->getMenuButtons();
    if (buttons && buttons->isActive()) {
        if (!boxOpen) {
            for (int i = 0; i < MenuButtons::kCount; ++i) {
                if (!inside(buttons->getButton(i), p)) continue;
                buttons->moveToShadow(i);
                // onTouchEnded asks for this flag before it runs a button's action, so a finger
                // that comes down elsewhere and slides onto a button does not trigger it.
                buttons->setTouchHasBegun(true, i);
                buttons->setStartPos(p);
            }
        } else {
            box->touchBegan(p);
        }
    }
    // Every touch is claimed, whatever it hit, so that its moves and its end arrive here too; the
    // buttons are put back in place only at the end.
    return true;
}

void GameScene::onTouchMoved(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    if (!autoMode_ && !hud_->heroIsDead() && !hud_->isGamePaused()) {
        if (panels::offsetControlsOn(*hud_)) {
            hero_->touchMoveOffset(p);
        } else {
            hero_->touchMove(p, panels::getFingerDistance(*hud_));
        }
    }
    MenuButtons* buttons = hud_->getMenuButtons();
    if (buttons && buttons->isActive()) {
        for (int i = 0; i < MenuButtons::kCount; ++i) buttons->abortWithTouchMove(p, i);
    }
    MenuBox* box = hud_->getMenuBox();
    if (box && box->isOpen()) box->touchMoved(p);
}

void GameScene::onTouchEnded(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    MenuButtons* buttons = hud_->getMenuButtons();
    MenuBox* box = hud_->getMenuBox();
    // Read before the actions below, so the reset of the buttons still takes place if one of those
    // actions changes their state.
    const bool active = buttons && buttons->isActive();
    if (hud_->isGamePaused() && active) {
        if (buttons->getTouchHasBegun(MenuButtons::ButtonHome) &&
            inside(buttons->getButton(MenuButtons::ButtonHome), p)) {
            FMODAudioEngine::stopHeroShoot();
            FMODAudioEngine::stopBackgroundMusic();
            auto* director = eng::Director::getInstance();
            // A pause of the director outlasts a change of scene, so it is lifted before the home
            // scene goes in. If no home scene can be made, this scene stays.
            director->resume();
            if (eng::Scene* home = makeHomeScene()) director->replaceScene(home);
        }
        if (buttons->getTouchHasBegun(MenuButtons::ButtonSettings) &&
            inside(buttons->getButton(MenuButtons::ButtonSettings), p)) {
            if (hud_->isShowingHelpOverlay()) hud_->hideHelpOverlay();
            if (box) box->show();
            // The touch button rests while the settings box is open; the last line of this handler
            // wakes it once a touch ends with the game paused and no box open.
            hud_->getTouchButton()->pause();
        }
        if (buttons->getTouchHasBegun(MenuButtons::ButtonHelp) &&
            inside(buttons->getButton(MenuButtons::ButtonHelp), p)) {
            if (hud_->isShowingHelpOverlay()) {
                hud_->hideHelpOverlay();
            } else {
                hud_->showHelpOverlay();
            }
        }
    }
    if (active) {
        for (int i = 0; i < MenuButtons::kCount; ++i) {
            buttons->setTouchHasBegun(false, i);
            buttons->moveToNormalPos(i);
        }
    }
    // The box gets the release first: if that closes it, the next line already sees it closed and
    // wakes the touch button within the same touch.
    if (box && box->isOpen()) box->touchEnded(p);
    if (hud_->isGamePaused() && !(box && box->isOpen())) hud_->getTouchButton()->resume();
}

// A mouse move takes the hero over from the keys even when the checks below then drop it. It has
// no press to measure from, so it uses the direct scheme whatever the offset setting says.
void GameScene::onMouseMove(eng::EventMouse* event) {
    keyboardFinger_.letGo();
    if (autoMode_ || hud_->heroIsDead() || hud_->isGamePaused() || eng::Director::getInstance()->isPaused())
        return;
    hero_->touchMove(event->getLocation(), panels::getFingerDistance(*hud_));
}

void GameScene::onKeyPressed(eng::KeyCode key, eng::Event*) {
    if (autoMode_) autoModeGoBackToHomeScene();
    // WASD steer and stay developer keys as well.
    keyboardFinger_.press(key);
    if (hud_->heroIsDead()) {
        developerKey(key);
        return;
    }
    MenuBox* box = hud_->getMenuBox();
    // Space has two meanings: with the game paused and no box open it resumes, while in a running
    // game it falls through to developerKey and asks for test flocks.
    const bool touchButton = (key == eng::KeyCode::Space || key == eng::KeyCode::Enter) &&
                             hud_->isGamePaused() && !(box && box->isOpen());
    if (touchButton) {
        // Space and Enter are the touch button: they resume where it would.
        hud_->resumeGame();
        resumeGame();
    } else if (key == eng::KeyCode::Escape) {
        if (!hud_->isGamePaused()) {
            hud_->pauseGame(heroPosition(), heroSize(), false);
            pauseGame();
        }
    } else if (key == eng::KeyCode::P) {
        if (hud_->isGamePaused()) {
            hud_->resumeGame();
            resumeGame();
        } else {
            // Play freezes without the overlay.
            hud_->pauseGame(heroPosition(), heroSize(), true);
            pauseGame();
        }
    } else {
        developerKey(key);
    }
}

// The release of any key, not just Space, ends the request for test flocks. Until then update adds
// three flocks per frame, so ten frames with the flag set give thirty.
void GameScene::onKeyReleased(eng::KeyCode key, eng::Event*) {
    keyboardFinger_.release(key);
    testFlocksRequested_ = false;
}

// Pause is not tested on the way here, so a letter such as A adds its flock to a paused game as
// well.
void GameScene::developerKey(eng::KeyCode key) {
    if (!devKeysEnabled()) return;
    using eng::KeyCode;
    const float W = visibleSize_.width;
    const float H = visibleSize_.height;
    // Heights are measured from the visible origin: with an origin of 0 and a height of 1000 the
    // three points lie at 1000, 800 and 600.
    const eng::Vec2 top{visibleOrigin_.x + 0.5f * W, visibleOrigin_.y + H};
    const eng::Vec2 upper{visibleOrigin_.x + 0.5f * W, visibleOrigin_.y + 0.8f * H};
    const eng::Vec2 middle{visibleOrigin_.x + 0.5f * W, visibleOrigin_.y + 0.6f * H};
    auto seed = [] { return static_cast<unsigned>(eng::randomInt(10, 100)); };
    switch (key) {
        case KeyCode::Space:
            testFlocksRequested_ = true;
            break;
        case KeyCode::A:
            addFlock(seed(), Flock::FlockSmall);
            break;
        case KeyCode::S:
            addFlock(seed(), Flock::FlockHealthy);
            break;
        case KeyCode::D:
            addFlock(seed(), Flock::FlockShooter);
            break;
        case KeyCode::F:
            makeSnake();
            break;
        case KeyCode::G:
            FMODAudioEngine::playEvent("event:/Misc/ProjectileSlowTrigger");
            // The zeros stand where walkSnakes passes the shooter's size, the wave's id and the
            // part.
            makeProjectile(upper, Projectile::ProjectileSlow, {0, 0}, 0, 0);
            break;
        case KeyCode::H:
            makeProjectile(upper, Projectile::ProjectileFast, {0, 0}, 0, 0);
            break;
        case KeyCode::J:
            makeBoss();
            break;
        case KeyCode::Z:
            makeBonusBox(BonusBox::BoxGum, top, 0);
            break;
        case KeyCode::X:
            makeBonusBox(BonusBox::BoxHeart, top, 0);
            break;
        case KeyCode::C:
            makeBonusBox(BonusBox::BoxExtraGun, top, 0);
            break;
        case KeyCode::V:
            makeBonusBox(BonusBox::BoxBarrelBomb, top, 0);
            break;
        case KeyCode::B:
            // The number takes the place of the combo count that walkBlowExplosions hands to a
            // money bag.
            makeBonusBox(BonusBox::BoxMoneyBag, upper, eng::randomInt(10, 60));
            break;
        case KeyCode::N:
            makeBlowExplosion(middle, BlowExplosion::GumBombBlast);
            break;
        case KeyCode::M:
            makeBlowExplosion(middle, BlowExplosion::BarrelBomb);
            break;
        case KeyCode::Q:
            makeBonusItem(upper, BonusItem::ItemDiamond1);
            break;
        case KeyCode::W:
            makeBonusItem(upper, BonusItem::ItemDiamond2);
            break;
        case KeyCode::E:
            makeBonusItem(upper, BonusItem::ItemDiamond3);
            break;
        case KeyCode::R:
            makeBonusItem(upper, BonusItem::ItemDiamond4);
            break;
        case KeyCode::T:
            makeBonusItem(upper, BonusItem::ItemDiamond5);
            break;
        case KeyCode::Y:
            makeBonusItem(upper, BonusItem::ItemDiamond6);
            break;
        case KeyCode::U:
            makeBonusItem(upper, BonusItem::ItemExtraGun);
            break;
        case KeyCode::I:
            makeBonusItem(upper, BonusItem::ItemGumBomb);
            // Set by hand with the item; walkBonusItems clears it when the item goes and
            // walkGumBombs when the bomb does.
            gumBombItemOut_ = true;
            break;
        case KeyCode::O:
            makeBonusItem(upper, BonusItem::ItemHeart);
            break;
        case KeyCode::Num1:
            makeBonusItem(upper, BonusItem::ItemGum);
            break;
        case KeyCode::Num2:
            makeBonusItem(upper, BonusItem::ItemGumSmall);
            break;
        default:
            break;
    }
}
