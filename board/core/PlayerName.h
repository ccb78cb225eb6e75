#pragma once
// The rule for names players choose: 3 to 16 characters of letters and
// digits of any script, space, '-' and '_', kept in NFC. Two names are the
// same name when their case-folded forms are equal.
#include <optional>
#include <string>

namespace board {

struct PlayerName {
    std::string shown;   // NFC, as the boards show it
    std::string folded;  // case-folded NFC, the one that must be unique
};

// nullopt with a line a player can read in `error`.
std::optional<PlayerName> normalisePlayerName(const std::string& raw, std::string& error);

}  // namespace board
