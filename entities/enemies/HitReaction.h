#pragma once
// What an enemy shows when gum lands on it: the body squashes, stretches and
// springs back, and it turns white until its own step turns it back. The
// boss's core and the tougher flocks react alike; a snake's parts and the
// boxes have reactions of their own sizes.
namespace eng {
class Node;
class ProgramState;
}  // namespace eng

class HitReaction {
public:
    static void hitBounce(eng::Node* body);
    // `whiteOn` is the enemy's own flag, which its step reads to turn it back.
    static void changeToWhite(bool& whiteOn, eng::ProgramState* state);
};
