#pragma once
// The game's whole picture list, one function per family of artwork.
#include <string>
#include <vector>

#include "Art.h"
#include "FrameRegistry.h"
#include "ParticleRecipe.h"

namespace assetgen {

// Sheet assignment: backdrops and full-screen pictures, the player and
// pick-ups, the enemies, the effects.
constexpr int kSheetScreens = 0;
constexpr int kSheetPlayer = 1;
constexpr int kSheetEnemies = 2;
constexpr int kSheetEffects = 3;

using DrawFn = std::function<void(cairo_t*, double w, double h)>;

// Declares a picture sized in design points.
inline void frame(FrameRegistry& r, const std::string& name, int sheet, double wPt, double hPt, DrawFn fn) {
    r.add({name, sheet, art::px(wPt), art::px(hPt), false, std::move(fn)});
}
// Declares a full-screen picture (750 x 1332 pixels), clipped to its rectangle.
void screen(FrameRegistry& r, const std::string& name, int sheet, DrawFn fn);

void addHeroArt(FrameRegistry& r);
void addEnemyArt(FrameRegistry& r);
void addBossArt(FrameRegistry& r);
void addBonusArt(FrameRegistry& r);
void addEffectArt(FrameRegistry& r);
void addScreenArt(FrameRegistry& r);
void addInterfaceArt(FrameRegistry& r);
void addParticleTextures(FrameRegistry& r);
std::vector<ParticleRecipe> particleEffects();

inline void addAllArt(FrameRegistry& r) {
    addHeroArt(r);
    addEnemyArt(r);
    addBossArt(r);
    addBonusArt(r);
    addEffectArt(r);
    addScreenArt(r);
    addInterfaceArt(r);
    addParticleTextures(r);
}

}  // namespace assetgen
