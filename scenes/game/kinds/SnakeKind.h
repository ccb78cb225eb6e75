#pragma once
// Snakes of twelve parts, from level 4 on.
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/enemies/Snake.h"
//   #define QUILLOP_HAVE_SNAKE 1
//   using SnakeSlot = Snake;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_SNAKE 0
using SnakeSlot = AbsentEntity;
