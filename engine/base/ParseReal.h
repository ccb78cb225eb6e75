#pragma once
// std::from_chars for reals (the general format), which not every standard
// library offers yet (the browser build's does not). The same contract: no
// leading spaces or '+', no hexadecimal, the value untouched on failure. The
// C library's conversion is correctly rounded on every platform the game
// builds for, so the same text gives the same number everywhere.
#include <charconv>

namespace eng {

std::from_chars_result parseReal(const char* first, const char* last, double& value);
std::from_chars_result parseReal(const char* first, const char* last, float& value);

}  // namespace eng
