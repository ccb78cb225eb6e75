#pragma once
// The dotted number format every score text uses: groups of three digits
// separated by ".", e.g. 1234567 -> "1.234.567".
#include <cstdint>
#include <string>

// Variable width, no leading zeros, keeping at most `maxDigits` lowest digits
// ("0" for zero).
std::string dottedNumber(uint64_t n, int maxDigits);
// Always nine digits, zero-padded: "000.000.000"; higher digits are dropped.
std::string dottedNumberFixedNine(int64_t n);
