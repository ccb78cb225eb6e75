#pragma once
// The game-over screen's one line about the world board: "sent", "waiting",
// the board's reason for a refusal, or that the game is kept here only. It
// follows the board's answers as they come; with "World scores" off it is
// not made at all.
namespace eng {
class Label;
class Node;
}  // namespace eng

class WorldBoardLine {
public:
    // Centred at (x, y) on `layer`; nothing when the board is off.
    static eng::Label* attach(eng::Node* layer, float x, float y);
};
