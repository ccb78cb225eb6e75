// The walks of the entity kinds beyond bullets and flocks (projectiles,
// snakes, bonus boxes and items, gum bombs, extra guns, blasts, the boss,
// particles and animations), each in its place in the step.
#include "audio/FMODAudioEngine.h"
#include "engine/base/Random.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "entities/player/Hero.h"
#include "hud/CircularBar.h"
#include "hud/Hud.h"
#include "scenes/game/EntityWalk.h"
#include "scenes/game/GameScene.h"
#include "scenes/game/PanelSettings.h"
#include "scenes/game/Spawner.h"

// Steps each kind of entity through walkEntities with up to three hooks: one answers a living
// entity, one handles an entity that leaves, one follows removals. Answers test hits against the
// bullets and blasts, then serve the entity's request flags by creating items, popups and effects,
// and mostly clear them. Entities that are hit or finished are only flagged, and the walk takes
// them out. Taking a gum bomb in pickUp stops spawning and slows the game; the blast in
// walkBlowExplosions ends that. While a boss lives, several rewards are withheld.
void GameScene::walkProjectiles() {
    const auto answer = [&](Projectile& p) {
        const eng::Rect projectileBox = p.getSprite()->getBoundingBox();
        for (size_t b = 0; b < bullets_.size(); ++b) {
            Bullet& bullet = bullets_[b];
            // The bullet counts as a circle with half its box's width as radius, so a box 20 wide
            // reaches 10 from the bullet's centre.
            if (circleMeetsRect(bullet.getSprite()->getPosition(), bulletBoxes_[b].size.width / 2,
                                projectileBox)) {
                FMODAudioEngine::playEvent("event:/Hits/ProjectileHit", projectileBox.getMidX());
                smallShake_ = true;
                background_->flashSmall();
                // Only flagged: erasing the bullet here would shift bullets_ against bulletBoxes_
                // for this loop and the walks that follow.
                bullet.setDestroy(true);
                p.isHit(HitByBullet);
            }
        }
        for (auto& blast : blowExplosions_) {
            // A frozen projectile is passed over, so it takes no further blast hit and adds
            // nothing more to the combo.
            if (!p.isFreezed() && CheckCircleCollision(blast.getCollisionSprite(), p.getSprite())) {
                p.isHit(HitByBlast);
                if (bosses_.empty()) blast.increaseComboCount();
            }
        }
        if (p.explode()) {
            const eng::Vec2 at = p.getSprite()->getPosition();
            // The diamond is the reward for a blast: a projectile shot down by a bullet leaves
            // none, and neither does one killed during a boss fight.
            if (bosses_.empty() && p.getWhatHitMe() == HitByBlast)
                makeBonusItem(at, p.getType() == Projectile::ProjectileSlow ? BonusItem::ItemDiamond5
                                                                            : BonusItem::ItemDiamond6);
            FMODAudioEngine::playEvent(p.getType() == Projectile::ProjectileSlow
                                           ? "event:/Explosions/ProjectileSlowExplode"
                                           : "event:/Explosions/ProjectileFastExplode",
                                       at.x);
            if (bosses_.empty()) {
                // At level 3 with a multiplier of 2, a slow projectile gives 5 * 3 * 2 = 30 points
                // and a fast one 36.
                const unsigned factor = p.getType() == Projectile::ProjectileSlow ? 5u : 6u;
                makePopup(at,
                          p.getType() == Projectile::ProjectileSlow ? Popup::PopupProjectileSlow
                                                                    : Popup::PopupProjectileFast,
                          factor * level() * hud_->getScoreMultiplier());
                hud_->increaseEnemiesKilled();
            }
            // Each projectile carries the id of the wave it was fired in, so its end is booked
            // there: as killed here, with the place for the wave's popup and diamond, or as missed
            // below.
            for (auto& wave : snakeProjectileWaves_) {
                if (wave.getSnakeID() == p.getSnakeID()) wave.increaseNumKilled(at);
            }
            makeParticles(at, Particles::Poff);
            makeAnimation(at, Animations::EnemySplat);
            p.setExplode(false);
            p.setDestroy(true);
        }
        if (p.outOfScreen()) {
            for (auto& wave : snakeProjectileWaves_) {
                if (wave.getSnakeID() == p.getSnakeID()) wave.increaseNumMissed();
            }
            p.setDestroy(true);
        }
    };
    walkEntities(projectiles_, stepContext(), answer, NoHook{}, [&] { purgeShaderStates(); });
}

void GameScene::walkSnakeProjectileWaves() {
    const auto answer = [&](SnakeProjectiles& wave) {
        // The wave can stay in its container after the last kill, so the popup flag makes sure
        // that the bonus, the goal check and the multiplier come once.
        if (wave.isAllKilled() && !wave.hasSpawnedPopup()) {
            makePopup(wave.getProjectilePos(), Popup::PopupWaveBonus, 0);
            FMODAudioEngine::playEvent("event:/Misc/GotThemAll", wave.getProjectilePos().x);
            if (!autoMode_ && !panels::isGoalReached(*hud_, 8)) {
                panels::checkGoals(*hud_, level(), static_cast<unsigned>(hud_->getScore()), false, true);
            }
            hud_->increaseScoreMultiplier();
            wave.setHasSpawnedPopup(true);
        }
        if (wave.spawnDiamond()) {
            makeBonusItem(wave.getProjectilePos(), BonusItem::ItemDiamond6);
            wave.setSpawnDiamond(false);
        }
    };
    walkEntities(snakeProjectileWaves_, stepContext(), answer);
}

void GameScene::walkAnimations() {
    walkEntities(animations_, stepContext());
}

void GameScene::walkParticles() {
    const auto farewell = [&](Particles& particles) {
        const unsigned kind = particles.getType();
        // Gives back the place taken in pickUp, which allows five of these at a time. The test
        // against zero keeps the count from running below it.
        if (sparkleCount_ > 0 && (kind == Particles::PickupSparkle || kind == Particles::GumPickup))
            --sparkleCount_;
    };
    walkEntities(particles_, stepContext(), NoHook{}, farewell);
}

void GameScene::walkSnakes() {
    // The step of a snake, its parts' shots (a shot of part 0 opens a new
    // wave), its parts' hits and diamonds inside the play band, the burst of a
    // dead snake and its kill.
    const auto answer = [&](Snake& snake) {
        // A snake still coming in neither shoots nor takes hits, and asks to
        // go only after its death burst, so only once all its parts are in.
        if (!snake.everyoneHasSpawned()) return;
        // Part 0 has to come first: if it fires, it opens the wave whose id the shots of parts 1
        // to 11 then carry.
        for (unsigned part = 0; part < 12; ++part) {
            if (snake.shoot(part)) {
                if (part == 0) {
                    // Raised before use, so wave and shots share the new number: from 4 it goes to
                    // 5, and shots carry 5 until part 0 fires again.
                    ++snakeWaveCounter_;
                    snakeProjectileWaves_.emplace_back(this, static_cast<unsigned long>(snakeWaveCounter_));
                }
                makeProjectile(snake.getPart(part)->getPosition(), Projectile::ProjectileFast,
                               snake.getPart(part)->getContentSize(),
                               static_cast<unsigned long>(snakeWaveCounter_), part);
                snake.setShoot(part, false);
            }
            eng::Sprite* sprite = snake.getPart(part);
            // Shots are served above this line, so a part outside the play band can still fire but
            // takes no hits.
            if (!insidePlayBand(sprite->getPositionY())) continue;
            if (!snake.isThisPartDead(part)) {
                for (size_t b = 0; b < bullets_.size(); ++b) {
                    Bullet& bullet = bullets_[b];
                    if (bulletMeetsBox(b, sprite->getBoundingBox())) {
                        FMODAudioEngine::playEvent("event:/Hits/SnakeHit", sprite->getPositionX());
                        snake.isHit(part, HitByBullet);
                        bullet.setDestroy(true);
                    }
                }
                for (auto& blast : blowExplosions_) {
                    if (!snake.isFreezed(part) && CheckCircleCollision(blast.getCollisionSprite(), sprite)) {
                        snake.isHit(part, HitByBlast);
                        // Parts count one by one, so a single snake can add several to a blast's
                        // combo.
                        blast.increaseComboCount();
                    }
                }
            }
            // A part that is both dead and frozen yields one diamond; the flag set below keeps
            // later frames from adding another.
            if (snake.isThisPartDead(part) && snake.isFreezed(part) && !snake.hasSpawnedDiamond(part)) {
                makeBonusItem(sprite->getPosition(), BonusItem::ItemDiamond4);
                snake.setHasSpawnedDiamond(part, true);
            }
        }
        if (snake.allPartsKilled()) {
            // Called in every frame in which the snake is still here with all parts killed. Each
            // raised spawnStuff flag then gives one burst at its part and is cleared, so the burst
            // can spread over several frames.
            snake.deadSpawning();
            for (unsigned part = 0; part < 12; ++part) {
                if (!snake.spawnStuff(part)) continue;
                const eng::Vec2 at = snake.getPart(part)->getPosition();
                FMODAudioEngine::playEvent("event:/Explosions/SnakeExplode", at.x);
                makeParticles(at, Particles::Poff);
                makeAnimation(at, Animations::EnemySplat);
                makeBonusItem(at, BonusItem::ItemGumBounce);
                snake.setSpawnStuff(part, false);
            }
        }
    };
    const auto farewell = [&](Snake& snake) {
        // The popup sits at the last of the twelve parts. At level 5 with a multiplier of 3 the
        // snake is worth 4 * 5 * 3 = 60 points.
        makePopup(snake.getPart(11)->getPosition(), Popup::PopupSnake,
                  4 * level() * hud_->getScoreMultiplier());
        hud_->increaseEnemiesKilled();
        spawner_->increaseStageChangeEnemiesKilledCounter();
    };
    walkEntities(snakes_, stepContext(), answer, farewell, [&] { purgeShaderStates(); });
}

void GameScene::walkBonusBoxes() {
    const auto answer = [&](BonusBox& box) {
        if (!box.isDead()) {
            for (size_t b = 0; b < bullets_.size(); ++b) {
                // The loop does not stop at a hit, so two bullets that meet the box in one frame
                // both count and can both bring out an item.
                if (!bulletMeetsBox(b, box.getSprite()->getBoundingBox())) continue;
                Bullet& bullet = bullets_[b];
                // Raised before the sound is played, so this hit is already heard at the new
                // pitch.
                box.increasePitch();
                FMODAudioEngine::playEventWithParam("event:/Hits/BonusBoxHit", "BonusBoxPitch",
                                                    box.getPitch(), box.getSprite()->getPositionX());
                smallShake_ = true;
                background_->flashSmall();
                bullet.setDestroy(true);
                box.isHit(HitByBullet);
                // Gum and money bag boxes give an item for each bullet that hits, besides those
                // asked for through spawnItem below. The items go into another container, so the
                // reference to the box stays good.
                if (box.getContent() == BonusBox::ContentGum)
                    makeBonusItem(box.getSprite()->getPosition(), BonusItem::ItemGum);
                if (box.getContent() == BonusBox::ContentMoneyBag)
                    makeBonusItem(box.getSprite()->getPosition(), randomDiamond());
            }
            for (auto& blast : blowExplosions_) {
                // Unlike the enemies, boxes add nothing to the blast's combo.
                if (CheckBoxCollision(blast.getCollisionSprite(), box.getSprite())) box.isHit(HitByBlast);
            }
        }
        const eng::Vec2 at = box.getSprite()->getPosition();
        if (box.spawnItem()) {
            if (box.getContent() == BonusBox::ContentMoneyBag) makeBonusItem(at, randomDiamond());
            if (box.getContent() == BonusBox::ContentGum) makeBonusItem(at, BonusItem::ItemGum);
            box.setSpawnItem(false);
        }
        if (box.spawnBubbleBurst()) {
            FMODAudioEngine::playEvent("event:/Explosions/BonusBoxExplode", at.x);
            makeAnimation(at, Animations::BubbleBurst);
            box.setSpawnBubbleBurst(false);
        }
    };
    const auto farewell = [&](BonusBox& box) {
        const eng::Vec2 at = box.getSprite()->getPosition();
        const unsigned kind = box.getWhatBox();
        // Covers a heart or gum box that goes without being dead; its burst and sound are made
        // here, on its way out.
        if ((kind == BonusBox::BoxHeart || kind == BonusBox::BoxGum) && !box.isDead()) {
            FMODAudioEngine::playEvent("event:/Explosions/BonusBoxExplode", at.x);
            makeAnimation(at, Animations::BubbleBurst);
        }
        // Blasts and items are walked after the boxes, so what is made here gets its first step in
        // the same frame.
        if (kind == BonusBox::BoxBarrelBomb) makeBlowExplosion(at, BlowExplosion::BarrelBomb);
        if (kind == BonusBox::BoxHeart) makeBonusItem(at, BonusItem::ItemHeart);
        if (kind == BonusBox::BoxExtraGun) makeBonusItem(at, BonusItem::ItemExtraGun);
        if (kind == BonusBox::BoxMoneyBag && !box.hasSpawnedBubbleBurst()) makeParticles(at, Particles::Poff);
    };
    walkEntities(bonusBoxes_, stepContext(), answer, farewell, [&] { purgeShaderStates(); });
}

void GameScene::walkBonusItems() {
    const auto answer = [&](BonusItem& item) {
        const eng::Vec2 at = item.getSprite()->getPosition();
        const BonusItem::Kind kind = item.getType();
        // An item not yet ready is not asked whether it is picked up.
        const bool pickedUp = item.isReadyToBePickedUp() && item.isPickedUp();
        const bool poff = item.poffAway();
        if (pickedUp || poff) item.setDestroy(true);
        // A pick-up may add items and so move the item in memory: what follows
        // works from what was read above.
        if (pickedUp) pickUp(kind, at);
        if (poff) makeParticles(at, Particles::PoffSmall);
    };
    const auto farewell = [&](BonusItem& item) {
        // Runs however the item left, taken or not; once it is taken, the bomb itself goes on in
        // gumBombs_.
        if (item.getType() == BonusItem::ItemGumBomb) gumBombItemOut_ = false;
    };
    walkEntities(bonusItems_, stepContext(), answer, farewell);
}

// Takes kind and place by value, since some branches add to bonusItems_ and could move the item
// they came from. The effects are fixed by kind, and a kind not named here has none.
void GameScene::pickUp(BonusItem::Kind kind, eng::Vec2 at) {
    auto sparkle = [&](Particles::Kind particleKind) {
        // Gum and diamond sparkles share one limit of five; beyond that the pick-up still counts,
        // just without the particles.
        if (sparkleCount_ < 5) {
            makeParticles(at, particleKind);
            ++sparkleCount_;
        }
    };
    if (kind == BonusItem::ItemGum || kind == BonusItem::ItemGumSmall || kind == BonusItem::ItemGumBounce) {
        hero_->increaseShootPower(kind);
        if (kind == BonusItem::ItemGum)
            hud_->getCircularBar()->setNewValue(static_cast<unsigned>(hero_->getShootPower()));
        hero_->gumPickupBounce();
        sparkle(Particles::GumPickup);
        FMODAudioEngine::playEvent(
            kind == BonusItem::ItemGumSmall ? "event:/Pickups/GumPickupSmall" : "event:/Pickups/GumPickupBig",
            at.x);
        hero_->gumPickupGlow();
    } else if (kind >= BonusItem::ItemDiamond1 && kind <= BonusItem::ItemDiamond6) {
        static constexpr unsigned kValue[] = {10, 20, 30, 40, 100, 200};
        static constexpr const char* kSound[] = {
            "event:/Pickups/Diamond_1_Pickup", "event:/Pickups/Diamond_2_Pickup",
            "event:/Pickups/Diamond_3_Pickup", "event:/Pickups/Diamond_4_Pickup",
            "event:/Pickups/Diamond_5_Pickup", "event:/Pickups/Diamond_6_Pickup"};
        // Diamonds and their popups run in the same order.
        const unsigned k = kind - BonusItem::ItemDiamond1;
        const auto popup = static_cast<Popup::Kind>(Popup::PopupDiamond1 + k);
        hud_->increaseDiamonds();
        sparkle(Particles::PickupSparkle);
        makePopup(at, popup, level() * hud_->getScoreMultiplier() * kValue[k]);
        FMODAudioEngine::playEvent(kSound[k], at.x);
    } else if (kind == BonusItem::ItemGumBomb) {
        spawner_->stopSpawning();
        gumBombs_.emplace_back(gameLayer_, heroPosition());
        hero_->setIsHoldingGumBomb(true);
        // This also flags all bullets for destruction, but leaves them in place, so bulletBoxes_
        // still matches for the walks to come.
        startGlobalSlowMotion();
        FMODAudioEngine::playEvent("event:/Pickups/GumBombPickup", at.x);
    } else if (kind == BonusItem::ItemExtraGun) {
        // A second pick-up adds no second gun, but its effects and sound still play.
        if (extraGuns_.empty()) extraGuns_.emplace_back(gameLayer_, heroPosition());
        makeAnimation(at, Animations::StarRing);
        makeAnimation(at, Animations::ExtraGunPopup);
        FMODAudioEngine::playEvent("event:/Pickups/ExtraGunPickup", at.x);
        if (bosses_.empty()) FMODAudioEngine::setBackgroundMusicParam("ExtraGunIsOn", 1);
    } else if (kind == BonusItem::ItemHeart) {
        if (hud_->getHeroLives() < 2) {
            hud_->increaseHeroLives();
        } else {
            // With two lives or more the heart turns into ten diamonds. They are added while
            // walkBonusItems is still going through the same container, which is why that walk
            // copies what it needs before the call.
            for (int d = 0; d < 10; ++d) makeBonusItem(at, randomDiamond());
        }
        makeAnimation(at, Animations::StarRing);
        makeAnimation(at, Animations::HeartPopup);
        FMODAudioEngine::playEvent("event:/Pickups/HeartPickup", at.x);
        if (background_->isRedBorderVisible()) background_->hideRedBorder();
    }
}

void GameScene::walkGumBombs() {
    const auto farewell = [&](GumBomb& bomb) {
        gumBombItemOut_ = false;
        // Blasts are walked later in the step, so the bomb's blast starts in the frame in which
        // the bomb goes.
        makeBlowExplosion(bomb.getSprite()->getPosition(), BlowExplosion::GumBombBlast);
    };
    walkEntities(gumBombs_, stepContext(), NoHook{}, farewell);
}

void GameScene::walkExtraGuns() {
    // Guns leave only with a hero hit.
    const StepContext context = stepContext();
    // No removal is needed here, because heroHit empties the container itself.
    for (auto& gun : extraGuns_) stepEntity(gun, context);
}

void GameScene::walkBlowExplosions() {
    const auto answer = [&](BlowExplosion& blast) {
        if (blast.shakeScreen()) {
            bigShake_ = true;
            background_->flashBig();
            FMODAudioEngine::playEvent("event:/Explosions/BombExplode",
                                       blast.getCollisionSprite()->getPositionX());
            // The blast ends what the pick-up of a gum bomb began: hero hits count again, entities
            // return to normal speed and, outside boss fights and boss stages, the spawner starts
            // again.
            hero_->setIsHoldingGumBomb(false);
            resumeAfterGlobalSlowMotion();
            if (bosses_.empty() && !spawner_->thisIsBossStage()) spawner_->startSpawning();
            blast.setShakeScreen(false);
        }
    };
    const auto farewell = [&](BlowExplosion& blast) {
        // Read only when the blast leaves, since until then the walks of projectiles, flocks or
        // snakes may still raise it.
        const unsigned c = blast.getComboCount();
        const eng::Vec2 at = blast.getCollisionSprite()->getPosition();
        if (c > 0) {
            combos_.emplace_back(gameLayer_, c, at, hud_->getCircularPos());
            if (c > hud_->getBestCombo()) hud_->setBestCombo(c);
            // A combo of 20 brings no bag, one of 21 does, and the bag is given the count. Boxes
            // and combos were walked earlier in the step, so both take their first step in the
            // next frame.
            if (c > 20) {
                makeBonusBox(BonusBox::BoxMoneyBag, at, static_cast<int>(c));
                makeParticles(at, Particles::Poff);
            }
        }
    };
    walkEntities(blowExplosions_, stepContext(), answer, farewell);
}

void GameScene::walkBosses() {
    const auto answer = [&](Boss& boss) {
        eng::Sprite* body = boss.getBodySprite();
        eng::Sprite* core = boss.getCoreSprite();
        // Bullets hurt the boss only while it is open, and only at the core; at other times they
        // pass through without being used up.
        if (!boss.isDead() && boss.getModus() == Boss::BossOpen) {
            for (size_t b = 0; b < bullets_.size(); ++b) {
                Bullet& bullet = bullets_[b];
                if (bulletMeetsBox(b, core->getBoundingBox())) {
                    FMODAudioEngine::playEvent("event:/Explosions/FlockSmallExplode", core->getPositionX());
                    bullet.setDestroy(true);
                    boss.isHit(HitByBullet);
                }
            }
        }
        for (auto& blast : blowExplosions_) {
            // Blasts work in every state: on the whole body while the boss is closed, otherwise on
            // the core alone.
            const eng::Node* target = boss.getModus() == Boss::BossClosed ? body : core;
            if (CheckCircleCollision(blast.getCollisionSprite(), target)) boss.isHit(HitByBlast);
        }
        const eng::Rect bodyBox = body->getBoundingBox();
        const eng::Rect coreBox = core->getBoundingBox();
        if (boss.spawnHitParticles()) {
            makeParticles({core->getPositionX(), core->getPositionY() + 0.5f * coreBox.size.height},
                          Particles::BossHit);
            boss.setSpawnHitParticles(false);
        }
        if (boss.spawnBarrelBomb() && bonusBoxes_.size() < 2) {
            makeBonusBox(BonusBox::BoxBarrelBomb, skyPoint(), 0);
            boss.setSpawnBarrelBomb(false);
        }
        // The number of boxes is read again after the barrel bomb: with one box out and both
        // wanted, the bomb takes the place and the gum box waits with its flag still up.
        if (boss.spawnGumBox() && bonusBoxes_.size() < 2) {
            makeBonusBox(BonusBox::BoxGum, skyPoint(), 0);
            boss.setSpawnGumBox(false);
        }
        if (boss.shoot()) {
            FMODAudioEngine::playEvent("event:/Misc/ProjectileSlowTrigger", core->getPositionX());
            makeProjectile({core->getPositionX(), core->getPositionY() + 0.5f * bodyBox.size.height},
                           Projectile::ProjectileSlow, bodyBox.size, 0, 0);
            makeParticles({core->getPositionX(), core->getPositionY() + bodyBox.size.height},
                          Particles::ShootPoff);
            boss.setShoot(false);
        }
        if (boss.spawnDeadExplosion()) {
            const float w = coreBox.size.width;
            const float h = coreBox.size.height;
            const float dx = eng::randomReal(-w, w);
            const float dy = eng::randomReal(-h, h);
            // Scattered around the body's centre by up to the core's full size: a core of 40 by 30
            // puts the burst within 40 to either side and 30 up or down.
            const eng::Vec2 at = body->getPosition() + eng::Vec2{dx, dy};
            makeParticles(at, Particles::Poff);
            makeAnimation(at, Animations::EnemySplat);
            boss.setSpawnDeadExplosion(false);
        }
        // A state rather than a request, so nothing clears it here: each frame in which it holds
        // drops another diamond.
        if (boss.getDeadExplosionsAreSpawning()) makeBonusItem(core->getPosition(), BonusItem::ItemDiamond1);
        if (boss.isDead()) {
            // Projectiles were walked earlier in this step, so the ones flagged here disappear in
            // the next frame.
            for (auto& p : projectiles_) p.setDestroy(true);
        }
    };
    const auto farewell = [&](Boss& boss) {
        const eng::Sprite* core = boss.getCoreSprite();
        FMODAudioEngine::playEvent("event:/Explosions/BossExplode", core->getPositionX());
        FMODAudioEngine::stopBackgroundMusic();
        FMODAudioEngine::startBackgroundMusic("event:/Music/BackgroundMusic");
        FMODAudioEngine::setBackgroundMusicParam("stageparameter", 4);
        FMODAudioEngine::setBackgroundMusicParam("FadeVolume", 100);
        makeParticles(core->getPosition(), Particles::Poff);
        makeAnimation(core->getPosition(), Animations::EnemySplat);
        hud_->saveKeyValues();
        if (!autoMode_ && !panels::isGoalReached(*hud_, 5)) {
            // The unlock goes into the goal's save: a kill after it must
            // not keep the goal and lose the unlock, which is only ever
            // written while the goal is unreached.
            eng::KeyValueStore::getInstance()->setBoolForKey("hasBeatGame", true);
            // The first of the two flags reports the beaten boss to the goal check;
            // walkSnakeProjectileWaves sets the second for a wave that was wiped out.
            panels::checkGoals(*hud_, level(), static_cast<unsigned>(hud_->getScore()), true, false);
            eng::KeyValueStore::getInstance()->flush();
        }
    };
    const auto gone = [&] {
        purgeShaderStates();
        if (autoMode_ && spawner_->getMode() == 0 && bosses_.empty()) {
            // The demo never ends the player's story: the end-game
            // scene would wait for a touch for ever and store infinity
            // mode as the next game's. It goes home like its other ends.
            autoModeGoBackToHomeScene();
        } else {
            // Called after the removals, so the size passed on counts only the bosses that are
            // left.
            spawner_->checkIfBossIsDead(bosses_.size());
        }
    };
    walkEntities(bosses_, stepContext(), answer, farewell, gone);
}
