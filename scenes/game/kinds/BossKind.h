#pragma once
// The boss of stage 4.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/enemies/Boss.h"
//   #define QUILLOP_HAVE_BOSS 1
//   using BossSlot = Boss;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_BOSS 0
using BossSlot = AbsentEntity;
