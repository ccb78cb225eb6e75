#pragma once
// One-shot frame animations (splats, star rings, bubble bursts).
#include "entities/bonus/Animations.h"
#define QUILLOP_HAVE_ANIMATIONS 1
using AnimationsSlot = Animations;
