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

// "ESCAPE", "SPACE", "A".."Z", "0".."9" (the input-script names); None if unknown.
KeyCode keyCodeFromName(const std::string& name);
std::string keyCodeName(KeyCode code);

}  // namespace eng
