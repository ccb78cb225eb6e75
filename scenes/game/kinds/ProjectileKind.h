#pragma once
// Slow and fast projectiles fired by shooter flocks, snakes and the boss.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/enemies/Projectile.h"
//   #define QUILLOP_HAVE_PROJECTILE 1
//   using ProjectileSlot = Projectile;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_PROJECTILE 0
using ProjectileSlot = AbsentEntity;
