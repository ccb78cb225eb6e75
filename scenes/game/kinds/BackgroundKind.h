#pragma once
// The backdrop by stage with its flashes, red blink and border and the dead
// layer. Until the class joins the game the scene keeps no background and
// skips its calls. The class's owner replaces this header with:
//   #include "entities/bonus/Background.h"
//   #define QUILLOP_HAVE_BACKGROUND 1
#define QUILLOP_HAVE_BACKGROUND 0
