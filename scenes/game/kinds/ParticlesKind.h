#pragma once
// One-shot particle effects (poofs, sparkles, confetti).
#include "entities/bonus/Particles.h"
#define QUILLOP_HAVE_PARTICLES 1
using ParticlesSlot = Particles;
