#pragma once
// Gum-bomb and barrel-bomb blasts.
#include "entities/bonus/BlowExplosion.h"
#define QUILLOP_HAVE_BLOW_EXPLOSION 1
using BlowExplosionSlot = BlowExplosion;
