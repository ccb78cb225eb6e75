/*
 * Runs the shared hit effects; the bounce ends at scale 1, so a body must rest at that scale, and
 * callers clear the flag and isWhite themselves.
 */
#include "entities/enemies/HitReaction.h"

#include "common/ShaderEffect.h"
#include "engine/action/Actions.h"
#include "engine/scene/Node.h"

void HitReaction::hitBounce(eng::Node* body) {
    body->runAction(
        eng::Sequence::create(eng::ScaleTo::create(0.05f, 1.f, 0.5f), eng::ScaleTo::create(0.1f, 1.f, 1.2f),
                              eng::EaseElasticOut::create(eng::ScaleTo::create(0.5f, 1.f, 1.f), 0.3f)));
}

void HitReaction::changeToWhite(bool& whiteOn, eng::ProgramState* state) {
    whiteOn = true;
    ShaderEffect::setInt(state, "isWhite", 1);
}
