/*
 * Puts a label on the layer and lets a scheduled function copy the board's current line into it,
 * once at once and then as time passes.
 */
#include "menu/WorldBoardLine.h"

#include "common/WorldBoard.h"
#include "engine/scene/Label.h"

eng::Label* WorldBoardLine::attach(eng::Node* layer, float x, float y) {
    WorldBoard& board = WorldBoard::get();
    if (!board.isOn() || board.isSuspended()) return nullptr;
    auto* line = eng::Label::createWithTTF(" ", "Fonts/Jellee-Roman.ttf", 5);
    line->setPosition(x, y);
    layer->addChild(line, 2);
    auto follow = [line](float) {
        const std::string text = WorldBoard::get().gameOverLine();
        // A single space stands for an empty line.
        if (line->getString() != (text.empty() ? " " : text)) line->setString(text.empty() ? " " : text);
    };
    follow(0);
    line->schedule(follow, "worldBoardLine");
    return line;
}
