#pragma once
// The world board's rules for a player's name, checked before anything is
// sent: 3 to 16 characters, letters and digits of any script, space, '-'
// and '_'. The board has the last word (it also folds case and normalises);
// this only spares the player a refusal that can be told at once.
#include <string>

// The name with spaces at either end taken off.
std::string trimmedBoardName(const std::string& name);
// "" when the (trimmed) name keeps the rules, otherwise why not, in a few words.
std::string boardNameProblem(const std::string& name);
