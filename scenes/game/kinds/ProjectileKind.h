#pragma once
// Slow and fast projectiles fired by shooter flocks, snakes and the boss.
#include "entities/enemies/Projectile.h"
#define QUILLOP_HAVE_PROJECTILE 1
using ProjectileSlot = Projectile;
