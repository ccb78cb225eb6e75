#pragma once
// The tally of one snake's projectile wave (no display nodes).
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/enemies/SnakeProjectiles.h"
//   #define QUILLOP_HAVE_SNAKE_PROJECTILES 1
//   using SnakeProjectilesSlot = SnakeProjectiles;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_SNAKE_PROJECTILES 0
using SnakeProjectilesSlot = AbsentEntity;
