#pragma once
// Base64 (the replay's gzip), base64url (keys, tickets, ids) and the gzip
// reader with a cap, so a small body cannot grow into a large one.
#include <cstddef>
#include <optional>
#include <string>

namespace board {

std::string toBase64Url(const std::string& bytes);
// Unpadded base64url only; nullopt for anything else.
std::optional<std::string> fromBase64Url(const std::string& text);
// Standard base64, padded or not; nullopt for anything else.
std::optional<std::string> fromBase64(const std::string& text);

enum class GunzipResult { Ok, TooLarge, Damaged };
// Inflates a gzip (or zlib) stream into `out`, stopping with TooLarge as soon
// as the output would pass `cap` bytes.
GunzipResult gunzip(const std::string& in, size_t cap, std::string& out);
std::string gzip(const std::string& in);

}  // namespace board
