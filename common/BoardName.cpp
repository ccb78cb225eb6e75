/*
 * Checks a player's name in stages: trim the outer spaces, decode the UTF-8 into code points,
 * count those, then test each one against the allowed set. The first stage that fails gives the
 * message. Lengths count code points, not bytes, so a three-letter Cyrillic name of six bytes is
 * long enough.
 */
#include "common/BoardName.h"

#include <cstdint>
#include <vector>

namespace {

// Decodes UTF-8; false on anything that is not well-formed.
bool decode(const std::string& text, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the number of continuation bytes; a stray continuation
        // byte, or 0xf8 and above, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return false;
        // The mask keeps the lead byte's payload: for C3 A9, 0xc3 & 0x1f is 3, and 3 << 6 | 0x29
        // gives 0xe9.
        uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, such as C0 80 for zero, surrogates and values past the end of
        // Unicode.
        if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Outside ASCII, the blocks that hold no letters or digits of a script:
// controls, punctuation, symbols, marks for emoji, private use.
bool isLetterOrDigit(uint32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    struct Range {
        uint32_t from, to;
    };
    static const Range notLetters[] = {
        {0x80, 0xbf},        {0xd7, 0xd7},     {0xf7, 0xf7},     {0x2000, 0x206f}, {0x2070, 0x209f},
        {0x20a0, 0x20ff},    {0x2190, 0x2bff}, {0x2e00, 0x2e7f}, {0x3000, 0x3004}, {0x3008, 0x3020},
        {0xe000, 0xf8ff},    {0xfe00, 0xfe0f}, {0xfe10, 0xfe6f}, {0xfeff, 0xfeff}, {0xff00, 0xff0f},
        {0xff1a, 0xff20},    {0xff3b, 0xff40}, {0xff5b, 0xff65}, {0xfff0, 0xffff}, {0x1f000, 0x1faff},
        {0xe0000, 0x10ffff},
    };
    // Whatever no range lists passes, such as the fullwidth digits 0xff10 to 0xff19.
    for (const Range& r : notLetters)
        if (cp >= r.from && cp <= r.to) return false;
    return true;
}

}  // namespace

std::string trimmedBoardName(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    // Without this, an empty or all-space name would make substr throw.
    if (first == std::string::npos) return "";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string boardNameProblem(const std::string& raw) {
    const std::string name = trimmedBoardName(raw);
    std::vector<uint32_t> points;
    if (!decode(name, points)) return "the name is not readable text";
    if (points.size() < 3) return "a name needs at least 3 characters";
    if (points.size() > 16) return "a name has at most 16 characters";
    for (uint32_t cp : points) {
        if (cp == ' ' || cp == '-' || cp == '_' || isLetterOrDigit(cp)) continue;
        return "only letters, digits, space, - and _ may be in a name";
    }
    return "";
}
