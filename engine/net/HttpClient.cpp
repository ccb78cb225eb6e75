/*
 * Holds the one installed network client, which the setter replaces and the getter lends out, and
 * percent-encodes text for URLs.
 */
#include "engine/net/HttpClient.h"

namespace eng {

namespace {
std::unique_ptr<HttpClient>& slot() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
}  // namespace

void setHttpClient(std::unique_ptr<HttpClient> client) {
    // Destroys the client installed before, so pointers obtained earlier from httpClient() dangle
    // after this.
    slot() = std::move(client);
}

HttpClient* httpClient() {
    return slot().get();
}

std::string urlEncode(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up index `digits` correctly: 0xE9 becomes %E9.
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace eng
