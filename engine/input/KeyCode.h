#pragma once
#include <string>

namespace eng {

enum class KeyCode {
    None,
    Escape,
    Space,
    Enter,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    F11,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
};

// The one table of key names, read by input scripts and replays alike:
// LEFT, RIGHT, UP, DOWN, ENTER, SPACE, ESCAPE, A..Z, 0..9. None if unknown.
KeyCode keyCodeFromName(const std::string& name);
// The name of a key in that table; "" for a key without one (F11 and the
// other keys only the desktop window acts on).
std::string keyCodeName(KeyCode code);
// The table written out for messages: "LEFT, RIGHT, ..., A..Z, 0..9".
const char* keyNameList();

}  // namespace eng
