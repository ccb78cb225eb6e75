#pragma once
// Bytes from the operating system's random source, for secrets (never the
// game's own generator, whose seed anyone can read in a replay).
#include <cstddef>
#include <string>

namespace eng {

// False when the system gave fewer than `count` bytes.
bool secureRandomBytes(unsigned char* out, size_t count);
// Unpadded base64url of `bytes` (RFC 4648, section 5).
std::string base64Url(const unsigned char* bytes, size_t count);

}  // namespace eng
