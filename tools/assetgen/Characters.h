#pragma once
// The recurring characters, drawn by parameters so that every frame
// of an animation (and the menus' small copies) come from one drawing.
#include <functional>

#include "Art.h"

namespace assetgen {

enum class EyeLook { Open, Blink, Squint, Crossed, Swirl, Wide };
enum class Mouth { Smile, Open, Grit, Oh, Wobbly };

struct HeroPose {
    double squash = 1.0;     // vertical scale of the body, bottom fixed
    double bodyLift = 0.0;   // points the whole hero rises
    double quillSway = 0.0;  // -1..1
    // Hands in canvas points relative to the body centre; arms run from the shoulders.
    double leftHandX = -6.8, leftHandY = 4.5;
    double rightHandX = 6.8, rightHandY = 4.5;
    bool leftGun = false, rightGun = false;
    double leftFlash = 0.0, rightFlash = 0.0;  // muzzle flash size 0..1
    EyeLook eyes = EyeLook::Open;
    double lookX = 0.0, lookY = 0.0;
    Mouth mouth = Mouth::Smile;
    double whiteness = 0.0;  // mixes the colours towards white (hit flash)
    double alpha = 1.0;
};

// The one-handed shooting pose of the play sprite (left hand up, gun firing).
HeroPose shootingPose(double flash = 1.0);

// Draws the hero with its body centre at (cx, cy) at the given scale (1 = the
// 20-point-wide play sprite).
void drawHero(cairo_t* cr, double cx, double cy, double scale, const HeroPose& pose);

enum class BirdKind { Small, Healthy, Shooter };

struct BirdPose {
    double flap = 0.0;     // -1 (wings up) .. 1 (wings down)
    double inflate = 0.0;  // shooter wind-up 0..1
    double squash = 1.0;
    double glowMuzzle = 0.0;  // 0..1
    double flash = 0.0;       // muzzle flash 0..1
    double smoke = 0.0;       // 0..1 after the shot
    double spread = 0.0;      // extra wing spread 0..1
    bool possessed = false;
};

// A flock bird with body radius r centred at (cx, cy).
void drawBird(cairo_t* cr, BirdKind kind, double cx, double cy, double r, const BirdPose& pose);

// Runs `fn` into an offscreen picture of w x h points and pastes it with every
// hue turned by `degrees` (used where the game shifts the hue back on screen).
void withHueTurn(cairo_t* cr, double w, double h, double degrees, const std::function<void(cairo_t*)>& fn);

// The little gun buddy that flies beside the hero.
void drawHelper(cairo_t* cr, double cx, double cy, double scale, bool shooting);
// A pointing hand, fingertip at (x, y - 9 s).
void drawHand(cairo_t* cr, double x, double y, double s);
void drawSnakeSegment(cairo_t* cr, double cx, double cy, double r, bool possessed);

}  // namespace assetgen
