#pragma once
// The boss of the story.
#include "entities/enemies/Boss.h"
#define QUILLOP_HAVE_BOSS 1
using BossSlot = Boss;
