#pragma once
// The extra gun that flies beside the hero.
#include "entities/player/ExtraGun.h"
#define QUILLOP_HAVE_EXTRA_GUN 1
using ExtraGunSlot = ExtraGun;
