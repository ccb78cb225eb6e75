#pragma once
// One-shot particle effects (poofs, sparkles, confetti).
// Until the class joins the game the scene keeps an empty container of
// AbsentEntity in its place and skips the calls that involve it. The class's
// owner replaces this header with:
//   #include "entities/bonus/Particles.h"
//   #define QUILLOP_HAVE_PARTICLES 1
//   using ParticlesSlot = Particles;
#include "scenes/game/kinds/AbsentEntity.h"

#define QUILLOP_HAVE_PARTICLES 0
using ParticlesSlot = AbsentEntity;
