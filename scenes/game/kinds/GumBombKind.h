#pragma once
// The gum bomb the hero carries and launches.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/player/GumBomb.h"
//   #define QUILLOP_HAVE_GUM_BOMB 1
//   using GumBombSlot = GumBomb;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_GUM_BOMB 0
using GumBombSlot = AbsentEntity;
