/*
 * Tallies kills and misses until twelve are in, then either closes the record or hands out
 * diamonds on a timer.
 */
#include "entities/enemies/SnakeProjectiles.h"

namespace {
constexpr int kVolley = 12;
}  // namespace

SnakeProjectiles::SnakeProjectiles(const void*, unsigned long waveId) : waveId_(waveId) {}

void SnakeProjectiles::increaseNumKilled(eng::Vec2 position) {
    ++killed_;
    lastKillPosition_ = position;
    check();
}

void SnakeProjectiles::increaseNumMissed() {
    ++missed_;
    check();
}

void SnakeProjectiles::check() {
    if (killed_ == kVolley && missed_ == 0) allKilled_ = true;
    // With 11 kills and 1 miss the record ends here; 12 kills leave the ending to update.
    if (killed_ + missed_ == kVolley && missed_ != 0) done_ = true;
}

void SnakeProjectiles::update() {
    if (!allKilled_) return;
    if (diamondTimer_.repeatPast(0.05f)) {
        spawnDiamond_ = true;
        ++diamondsReleased_;
        if (diamondsReleased_ > 9) done_ = true;
    }
}
