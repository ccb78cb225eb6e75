#pragma once
// Pick-ups: gum, diamonds, hearts, the gum bomb and the extra gun.
#include "entities/bonus/BonusItem.h"
#define QUILLOP_HAVE_BONUS_ITEM 1
using BonusItemSlot = BonusItem;
