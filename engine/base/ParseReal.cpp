#include "engine/base/ParseReal.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace eng {

namespace {

// Short decimals (at most 7 digits for a float, 15 for a double, no
// exponent), which is most of what the sprite sheets' plists hold: their
// digits make a whole number exact in T and ten to the power of their
// fraction's length is exact too, so one division, correctly rounded by the
// hardware, gives exactly what the C library's conversion gives. A
// browser's build of that conversion is slow enough that four sheets'
// frames cost the home screen a noticeable part of its start.
template <class T>
bool parseShort(const char* digits, const char* last, bool negative, T& value, const char*& stop) {
    constexpr int kExactDigits = sizeof(T) == sizeof(float) ? 7 : 15;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    long long mantissa = 0;
    int count = 0;
    int fraction = 0;
    const char* p = digits;
    for (; p != last && isDigit(*p); ++p) {
        if (++count > kExactDigits) return false;
        mantissa = mantissa * 10 + (*p - '0');
    }
    if (p == digits) return false;
    if (p != last && *p == '.') {
        const char* first = ++p;
        for (; p != last && isDigit(*p); ++p, ++fraction) {
            if (++count > kExactDigits) return false;
            mantissa = mantissa * 10 + (*p - '0');
        }
        if (p == first) return false;
    }
    if (p != last && (*p == 'e' || *p == 'E')) return false;
    T scale = 1;
    for (int i = 0; i < fraction; ++i) scale *= 10;
    const T magnitude = static_cast<T>(mantissa) / scale;
    value = negative ? -magnitude : magnitude;
    stop = p;
    return true;
}

template <class T, class Convert>
std::from_chars_result parse(const char* first, const char* last, T& value, Convert convert) {
    const char* digits = first != last && *first == '-' ? first + 1 : first;
    // What strtod takes beyond from_chars: leading spaces, a sign of its own,
    // hexadecimal.
    const bool refused = digits == last || std::isspace(static_cast<unsigned char>(*digits)) ||
                         *digits == '+' || *digits == '-' ||
                         (last - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
    if (refused) return {first, std::errc::invalid_argument};
    if (const char* stop = nullptr; parseShort(digits, last, digits != first, value, stop))
        return {stop, std::errc()};
    const std::string text(first, last);  // strtod needs the end marked
    char* end = nullptr;
    errno = 0;
    const T result = convert(text.c_str(), &end);
    const char* stop = first + (end - text.c_str());
    if (stop == first) return {first, std::errc::invalid_argument};
    if (errno == ERANGE && std::isinf(result)) return {stop, std::errc::result_out_of_range};
    value = result;
    return {stop, std::errc()};
}

}  // namespace

std::from_chars_result parseReal(const char* first, const char* last, double& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

std::from_chars_result parseReal(const char* first, const char* last, float& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

}  // namespace eng
