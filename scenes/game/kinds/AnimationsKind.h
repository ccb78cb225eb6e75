#pragma once
// One-shot frame animations (splats, star rings, bubble bursts).
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/bonus/Animations.h"
//   #define QUILLOP_HAVE_ANIMATIONS 1
//   using AnimationsSlot = Animations;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_ANIMATIONS 0
using AnimationsSlot = AbsentEntity;
