#pragma once
// Bonus boxes that drift in and release pick-ups.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/bonus/BonusBox.h"
//   #define QUILLOP_HAVE_BONUS_BOX 1
//   using BonusBoxSlot = BonusBox;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_BONUS_BOX 0
using BonusBoxSlot = AbsentEntity;
