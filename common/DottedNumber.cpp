/*
 * Turns scores into digit text with a dot before each group of three, at natural width or padded
 * to nine places.
 */
#include "common/DottedNumber.h"

std::string dottedNumber(uint64_t n, int maxDigits) {
    uint64_t limit = 1;
    for (int i = 0; i < maxDigits; ++i) limit *= 10;
    n %= limit;
    if (n == 0) return "0";
    std::string digits = std::to_string(n);
    std::string out;
    const int len = static_cast<int>(digits.size());
    for (int i = 0; i < len; ++i) {
        // Dots follow from the digits still to come: 1234567 has len 7, so i = 1 and i = 4 get
        // one.
        if (i > 0 && (len - i) % 3 == 0) out += '.';
        out += digits[static_cast<size_t>(i)];
    }
    return out;
}

std::string dottedNumberFixedNine(int64_t n) {
    std::string out;
    int64_t power = 100000000;
    for (int k = 8; k >= 0; --k) {
        // Truncating signed division, as the score label always did.
        int64_t digit = (n / power) % 10;
        // The remainder takes the sign of n, so negative input prints its magnitude's digits
        // without a minus.
        if (digit < 0) digit = -digit;
        out += static_cast<char>('0' + digit);
        if (k == 6 || k == 3) out += '.';
        power /= 10;
    }
    return out;
}
