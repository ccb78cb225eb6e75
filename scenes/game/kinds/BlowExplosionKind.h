#pragma once
// Gum-bomb and barrel blasts.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/bonus/BlowExplosion.h"
//   #define QUILLOP_HAVE_BLOW_EXPLOSION 1
//   using BlowExplosionSlot = BlowExplosion;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_BLOW_EXPLOSION 0
using BlowExplosionSlot = AbsentEntity;
