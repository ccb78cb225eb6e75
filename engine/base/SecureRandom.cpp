/*
 * Fills a buffer from the system's random source in chunks, and turns bytes into text with an
 * alphabet that needs no escaping in a URL.
 */
#include "engine/base/SecureRandom.h"

#include <unistd.h>

#include <algorithm>

namespace eng {

bool secureRandomBytes(unsigned char* out, size_t count) {
    // getentropy: the kernel's generator natively, the browser's
    // crypto.getRandomValues in the page; at most 256 bytes a call.
    for (size_t got = 0; got < count;) {
        const size_t n = std::min<size_t>(256, count - got);
        // Chunks fetched before a failure stay in `out`, so its contents count only when the
        // result is true.
        if (getentropy(out + got, n) != 0) return false;
        got += n;
    }
    return true;
}

std::string base64Url(const unsigned char* bytes, size_t count) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < count because count - 2 would wrap around for an unsigned count below 2.
    for (; i + 2 < count; i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One byte left over gives two characters: 0xFF becomes "_w".
    if (count - i == 1) {
        const unsigned v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (count - i == 2) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

}  // namespace eng
