#pragma once
// Snakes of twelve parts.
#include "entities/enemies/Snake.h"
#define QUILLOP_HAVE_SNAKE 1
using SnakeSlot = Snake;
