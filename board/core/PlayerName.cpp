/*
 * Checks a name a player typed and gives back two forms of it, one to show and one to compare. The
 * text is composed to NFC first, and the character, length and space rules look at that form, so a
 * letter typed with a separate accent is judged like the ready-made one. Case folding comes last,
 * on a name that has passed.
 */
#include "board/core/PlayerName.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace board {

namespace {

std::optional<std::string> mapped(const std::string& s, int options) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                     static_cast<utf8proc_ssize_t>(s.size()), &out, static_cast<utf8proc_option_t>(options));
    if (n < 0) return std::nullopt;
    // utf8proc_map allocates its result with malloc, so it is released with std::free, even if
    // building the string throws.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

bool isMark(utf8proc_int32_t c) {
    const utf8proc_category_t k = utf8proc_category(c);
    return k == UTF8PROC_CATEGORY_MN || k == UTF8PROC_CATEGORY_MC;
}

bool allowed(utf8proc_int32_t c) {
    // Of the spaces only the plain one passes: U+00A0 and its like fall to the default case below,
    // as do control characters and NUL.
    if (c == ' ' || c == '-' || c == '_') return true;
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        // Marks belong to the letters of many scripts (Devanagari vowels,
        // combining accents NFC cannot fold into one character).
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ND:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<PlayerName> normalisePlayerName(const std::string& raw, std::string& error) {
    std::optional<std::string> nfc = mapped(raw, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_REJECTNA);
    if (!nfc) {
        error = "the name is not valid UTF-8";
        return std::nullopt;
    }
    size_t count = 0;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(nfc->data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(nfc->size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        if (n <= 0) {
            error = "the name is not valid UTF-8";
            return std::nullopt;
        }
        // A mark attaches to the character before it, so none may open the name.
        if (!allowed(c) || (count == 0 && isMark(c))) {
            error = "a name has only letters, digits, spaces, '-' and '_'";
            return std::nullopt;
        }
        p += n;
        left -= n;
        // Counts code points, not bytes: e with U+0301 composes to one and counts once, while q
        // with U+0303 has no composed form and counts twice.
        ++count;
    }
    if (count < 3 || count > 16) {
        error = "a name is 3 to 16 characters long";
        return std::nullopt;
    }
    // front() and back() need a name that is not empty, which the length check has ensured.
    if (nfc->front() == ' ' || nfc->back() == ' ' || nfc->find("  ") != std::string::npos) {
        error = "a name does not start or end with a space, nor have two in a row";
        return std::nullopt;
    }
    // Folding can change the length, so the limits apply to the shown form only: Straße and
    // STRASSE both fold to strasse and are the same name.
    std::optional<std::string> folded =
        mapped(*nfc, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_REJECTNA);
    if (!folded) {
        error = "the name is not valid UTF-8";
        return std::nullopt;
    }
    return PlayerName{*nfc, *folded};
}

}  // namespace board
