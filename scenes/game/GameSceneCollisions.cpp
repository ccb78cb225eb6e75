// Contacts and what they do: the shapes, the hero's contacts, the flocks'
// hits and kills, and the drops a kill leaves.
#include <cmath>

#include "audio/FMODAudioEngine.h"
#include "engine/base/Random.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "entities/player/Hero.h"
#include "hud/Hud.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/Spawner.h"

// --- Shapes ----------------------------------------------------------------------

bool GameScene::CheckRectCollision(const eng::Rect& r1, const eng::Rect& r2) {
    // The boxes are apart if one ends before the other begins on either axis. The comparisons are
    // strict, so a box ending at x = 10 meets one starting at x = 10.
    return !(r1.getMaxX() < r2.getMinX() || r2.getMaxX() < r1.getMinX() || r1.getMaxY() < r2.getMinY() ||
             r2.getMaxY() < r1.getMinY());
}

bool GameScene::CheckBoxCollision(const eng::Node* a, const eng::Node* b) {
    return CheckRectCollision(a->getBoundingBox(), b->getBoundingBox());
}

// Taking absolute distances from the rectangle's middle folds the four corners into one case. For
// a 20 by 10 box and radius 5, a centre 13 across and 9 up is 3 and 4 beyond the corner, and 9 +
// 16 = 25 just meets it; at 14 across, 16 + 16 = 32 misses.
bool GameScene::circleMeetsRect(eng::Vec2 centre, float radius, const eng::Rect& rect) {
    const float w = rect.size.width / 2;
    const float h = rect.size.height / 2;
    const float dx = std::fabs(centre.x - rect.getMidX());
    const float dy = std::fabs(centre.y - rect.getMidY());
    if (dx > radius + w || dy > radius + h) return false;
    // The far test has passed, so a centre level with the box on one axis is near enough on the
    // other. What remains lies diagonally off a corner.
    if (dx <= w || dy <= h) return true;
    const float cx = dx - w;
    const float cy = dy - h;
    return cx * cx + cy * cy <= radius * radius;
}

bool GameScene::CheckCircleCollision(const eng::Node* a, const eng::Node* b) {
    return circleMeetsRect(a->getPosition(), a->getBoundingBox().size.width / 2, b->getBoundingBox());
}

bool GameScene::CheckRectWithCircle(const eng::Rect& r, const eng::Rect& c) {
    // The argument order turns round here: the second rectangle becomes the circle, and its height
    // plays no part in the radius.
    return circleMeetsRect({c.getMidX(), c.getMidY()}, c.size.width / 2, r);
}

// --- The hero's contacts, tested in its step -------------------------------------

void GameScene::heroCollisions() {
    const eng::Rect heroRect = hero_->getCollisionRect();
    for (auto& p : projectiles_) {
        if (!CheckRectWithCircle(heroRect, p.getSprite()->getBoundingBox())) continue;
        // Asked again for each projectile, so a change made by an earlier heroHit() in this loop
        // counts at once. A projectile that meets an invulnerable hero is left as it is, with no
        // splat and no count for its wave.
        if (hero_->isInvulnerable()) continue;
        heroHit();
        // Only marks the projectile; erasing it here would invalidate the loop over projectiles_.
        p.setDestroy(true);
        const eng::Vec2 at = p.getSprite()->getPosition();
        makeParticles(at, Particles::Poff);
        makeAnimation(at, Animations::EnemySplat);
        for (auto& wave : snakeProjectileWaves_) {
            if (wave.getSnakeID() == p.getSnakeID()) wave.increaseNumKilled(at);
        }
    }
    for (auto& flock : flocks_) {
        if (CheckRectCollision(flock.getCollisionRect(), heroRect) && !hero_->isInvulnerable()) heroHit();
    }
    for (auto& snake : snakes_) {
        // A snake cannot hurt the hero by touch until all its parts are out, and after that only
        // its living parts can.
        if (!snake.everyoneHasSpawned()) continue;
        for (unsigned part = 0; part < 12; ++part) {
            if (snake.isThisPartDead(part)) continue;
            if (CheckRectCollision(snake.getPart(part)->getBoundingBox(), heroRect) &&
                !hero_->isInvulnerable()) {
                heroHit();
            }
        }
    }
}

// --- The flocks' hits, shots and kills, from their walk --------------------------

void GameScene::flockCollisions(Flock& flock) {
    eng::Sprite* sprite = flock.getSprite();
    // A hit starts the flock's bounce as an action, so its box stays put
    // while the bullets are tested.
    const eng::Rect box = sprite->getBoundingBox();
    // The index serves both bullets_ and bulletBoxes_, so bullets_ must keep its size and order
    // from the moment the boxes are taken. There is no early exit: several bullets can hit the
    // same flock in one frame.
    for (size_t i = 0; i < bullets_.size(); ++i) {
        if (!bulletMeetsBox(i, box)) continue;
        Bullet& bullet = bullets_[i];
        if (flock.getType() == Flock::FlockHealthy)
            FMODAudioEngine::playEvent("event:/Hits/FlockHealthyHit", box.getMidX());
        if (flock.getType() == Flock::FlockShooter)
            FMODAudioEngine::playEvent("event:/Hits/FlockShooterHit", box.getMidX());
        smallShake_ = true;
        background_->flashSmall();
        bullet.setDestroy(true);
        flock.isHit(HitByBullet);
    }
    for (auto& blast : blowExplosions_) {
        // Checked for each blast, so once a flock is frozen the remaining blasts neither hit it
        // nor raise their combo count.
        if (flock.isFreezed()) continue;
        if (CheckCircleCollision(blast.getCollisionSprite(), sprite)) {
            flock.isHit(HitByBlast);
            blast.increaseComboCount();
        }
    }
    if (flock.getType() == Flock::FlockShooter && flock.shoot()) {
        const eng::Vec2 at = sprite->getPosition();
        FMODAudioEngine::playEvent("event:/Misc/ProjectileSlowTrigger", at.x);
        const eng::Size size = sprite->getBoundingBox().size;
        // The shot starts left of and below the sprite's position: a shooter 60 wide and 50 high
        // at (300, 400) fires from (290, 360). The zeros fill the snake id and part, as no snake
        // fired it.
        makeProjectile({at.x - size.width / 6, at.y - 0.8f * size.height}, Projectile::ProjectileSlow, size,
                       0, 0);
        // Lowers the request, so that one request gives one projectile.
        flock.setShoot(false);
    }
}

// Must run while the flock still has its sprite, since the drops, the effects and the popup all
// take their place from it.
void GameScene::flockKilled(Flock& flock) {
    const eng::Vec2 at = flock.getSprite()->getPosition();
    flockDrops(flock);
    makeParticles(at, Particles::Poff);
    makeAnimation(at, Animations::EnemySplat);

    struct KillRule {
        unsigned factor;
        Popup::Kind popupKind;
        const char* sound;
    };
    // Indexed by kind minus FlockSmall, so the rows must follow the order of the flock kinds. A
    // healthy flock at level 4 with a multiplier of 3 is worth 2 * 4 * 3 = 24 points.
    static constexpr KillRule kRules[] = {
        {1, Popup::PopupFlockSmall, "event:/Explosions/FlockSmallExplode"},
        {2, Popup::PopupFlockHealthy, "event:/Explosions/FlockHealthyExplode"},
        {3, Popup::PopupFlockShooter, "event:/Explosions/FlockShooterExplode"},
    };
    const unsigned kind = flock.getType();
    if (kind >= Flock::FlockSmall && kind <= Flock::FlockShooter) {
        const KillRule& rule = kRules[kind - Flock::FlockSmall];
        FMODAudioEngine::playEvent(rule.sound, at.x);
        makePopup(at, rule.popupKind, rule.factor * level() * hud_->getScoreMultiplier());
    }
    // Kills made in developer mode or while a boss is present do not count towards the level, but
    // the two counters below still rise.
    if (!devModeIsOn() && bosses_.empty()) {
        spawner_->decreaseFlockLeftToKill();
        hud_->updateLeftToKillWidth(spawner_->getFlockLeftToKill(), spawner_->getFlockSpawnsPrLevel());
    }
    hud_->increaseEnemiesKilled();
    spawner_->increaseStageChangeEnemiesKilledCounter();
}

// --- Drops -----------------------------------------------------------------------

namespace {
// "1 in n": a uniform integer in [1, n] comes up 1.
bool oneIn(int n) {
    return eng::randomInt(1, n) == 1;
}

// The diamond a blasted flock may leave: the bigger the flock, the bigger the
// diamond.
BonusItem::Kind diamondFor(unsigned flockKind) {
    switch (flockKind) {
        case Flock::FlockHealthy:
            return BonusItem::ItemDiamond2;
        case Flock::FlockShooter:
            return BonusItem::ItemDiamond3;
        default:
            return BonusItem::ItemDiamond1;
    }
}
}  // namespace

BonusItem::Kind GameScene::randomDiamond() {
    return oneIn(2) ? BonusItem::ItemDiamond1 : BonusItem::ItemDiamond2;
}

void GameScene::spawnBonusItem(eng::Vec2 position) {
    const size_t enemies = snakes_.size() + flocks_.size() + projectiles_.size();
    // Needs at least 20 enemies, a whole snake counting as one: 2 snakes, 10 flocks and 8
    // projectiles will do. The draw stands last, so no random number is used unless the other
    // conditions hold; moving it would shift the numbers later draws get.
    if (!gumBombItemOut_ && enemies > 19 && oneIn(300)) {
        makeBonusItem(position, BonusItem::ItemGumBomb);
        gumBombItemOut_ = true;
    }
    if (extraGuns_.empty() && oneIn(400)) makeBonusItem(position, BonusItem::ItemExtraGun);
    // The three rolls are independent, so one kill can leave several items on the same spot.
    if (oneIn(3)) makeBonusItem(position, BonusItem::ItemGumSmall);
}

void GameScene::flockDrops(const Flock& flock) {
    const eng::Vec2 at = flock.getSprite()->getPosition();
    // With a height of 600 the limit is 480: a kill at 450 may drop something, one at 500 may not.
    // The return keeps bullet kills from ever leaving a diamond.
    if (flock.getWhatHitMe() == HitByBullet) {
        // Kills near the top of the screen drop nothing.
        if (at.y < 0.8f * visibleSize_.height) spawnBonusItem(at);
        return;
    }
    // Reached for any cause other than a bullet, and with no height limit.
    if (oneIn(2)) makeBonusItem(at, diamondFor(flock.getType()));
}
