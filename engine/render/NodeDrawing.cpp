// How each kind of node turns into renderer submissions. Kept apart from the
// node classes so the scene graph stays free of drawing details.
#include "engine/render/Renderer.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"

namespace eng {

void Sprite::draw(Renderer&, const AffineTransform&, uint8_t) {}
void Label::draw(Renderer&, const AffineTransform&, uint8_t) {}
void DrawNode::draw(Renderer&, const AffineTransform&, uint8_t) {}
void ParticleSystem::draw(Renderer&, const AffineTransform&, uint8_t) {}

}  // namespace eng
