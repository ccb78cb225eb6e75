#pragma once
// Pick-ups: gum, diamonds, hearts, the gum bomb and the extra gun.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/bonus/BonusItem.h"
//   #define QUILLOP_HAVE_BONUS_ITEM 1
//   using BonusItemSlot = BonusItem;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_BONUS_ITEM 0
using BonusItemSlot = AbsentEntity;
