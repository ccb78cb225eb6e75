#pragma once
// The bookkeeping of each snake volley.
#include "entities/enemies/SnakeProjectiles.h"
#define QUILLOP_HAVE_SNAKE_PROJECTILES 1
using SnakeProjectilesSlot = SnakeProjectiles;
