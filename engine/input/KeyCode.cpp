/*
 * Translates between key codes and their names in both directions. Letters and digits are computed
 * from their distance to A or Num0, while the other named keys come from one small table that both
 * directions search.
 */
#include "engine/input/KeyCode.h"

namespace eng {

namespace {

struct NamedKey {
    KeyCode code;
    const char* name;
};

// A key added here works in both directions, but keyNameList() is a separate literal and has to be
// extended by hand.
constexpr NamedKey kNamedKeys[] = {
    {KeyCode::Left, "LEFT"},           {KeyCode::Right, "RIGHT"},   {KeyCode::Up, "UP"},
    {KeyCode::Down, "DOWN"},           {KeyCode::Enter, "ENTER"},   {KeyCode::Space, "SPACE"},
    {KeyCode::Backspace, "BACKSPACE"}, {KeyCode::Escape, "ESCAPE"},
};

}  // namespace

KeyCode keyCodeFromName(const std::string& name) {
    if (name.size() == 1) {
        char c = name[0];
        // Relies on the enum listing A to Z without gaps: 'C' is A + 2. Lower-case letters match
        // nothing and end as None.
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<KeyCode>(static_cast<int>(KeyCode::Num0) + (c - '0'));
        return KeyCode::None;
    }
    for (const NamedKey& k : kNamedKeys) {
        if (name == k.name) return k.code;
    }
    return KeyCode::None;
}

const char* keyNameList() {
    return "LEFT, RIGHT, UP, DOWN, ENTER, SPACE, BACKSPACE, ESCAPE, A..Z, 0..9";
}

std::string keyCodeName(KeyCode code) {
    int c = static_cast<int>(code);
    if (c >= static_cast<int>(KeyCode::A) && c <= static_cast<int>(KeyCode::Z)) {
        return std::string(1, static_cast<char>('A' + (c - static_cast<int>(KeyCode::A))));
    }
    if (c >= static_cast<int>(KeyCode::Num0) && c <= static_cast<int>(KeyCode::Num9)) {
        return std::string(1, static_cast<char>('0' + (c - static_cast<int>(KeyCode::Num0))));
    }
    for (const NamedKey& k : kNamedKeys) {
        if (k.code == code) return k.name;
    }
    return "";
}

}  // namespace eng
