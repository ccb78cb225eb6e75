#pragma once
// What the files of the GLES 2 renderer share: where the vertex attributes
// are bound, and how a texture's or program's handle holds its slot beside
// the renderer's generation.
#include <GLES2/gl2.h>

#include <cstdint>

namespace eng::gles2 {

constexpr GLuint kPosition = 0, kColor = 1, kTexCoord = 2, kEffect = 3;

// Handles stored on textures and programs carry the renderer's generation in
// the top bits, so a handle left over from an earlier context is never
// mistaken for one of ours.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

}  // namespace eng::gles2
