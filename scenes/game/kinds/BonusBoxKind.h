#pragma once
// Bonus boxes that drift in and release pick-ups.
#include "entities/bonus/BonusBox.h"
#define QUILLOP_HAVE_BONUS_BOX 1
using BonusBoxSlot = BonusBox;
