#pragma once
// The gum bomb the hero carries after the pick-up.
#include "entities/player/GumBomb.h"
#define QUILLOP_HAVE_GUM_BOMB 1
using GumBombSlot = GumBomb;
