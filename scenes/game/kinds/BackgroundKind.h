#pragma once
// The backdrop by stage with its flashes, red blink and border and the dead
// layer.
#include "entities/bonus/Background.h"
#define QUILLOP_HAVE_BACKGROUND 1
