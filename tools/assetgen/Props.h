#pragma once
// The pick-ups and weapons drawn by parameters: the gum balls, hearts, gems,
// wrapped gum and the gum bomb, for the sheets, the menus and the icon alike.
#include "Art.h"

namespace assetgen {

void drawGumBall(cairo_t* cr, double cx, double cy, double r, const art::Rgb& color, double lw);
void drawHeart(cairo_t* cr, double cx, double cy, double size, const art::Rgb& color, double lw);
// A gem in one of six cuts, in light neutral colours that take a tint well.
void drawGem(cairo_t* cr, int cut, double cx, double cy, double size, double lw);
void drawWrappedGum(cairo_t* cr, double cx, double cy, double scale);
void drawGumBomb(cairo_t* cr, double cx, double cy, double r, double lw);

}  // namespace assetgen
