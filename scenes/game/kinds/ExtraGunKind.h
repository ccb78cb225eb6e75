#pragma once
// The extra gun that flies beside the hero.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/player/ExtraGun.h"
//   #define QUILLOP_HAVE_EXTRA_GUN 1
//   using ExtraGunSlot = ExtraGun;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_EXTRA_GUN 0
using ExtraGunSlot = AbsentEntity;
