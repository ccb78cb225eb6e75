/*
 * Converts between raw bytes and their base64 forms, and packs and unpacks gzip in memory. Both
 * decoders go through decode, which takes a text as a whole or answers nullopt. Unpacking works
 * chunk by chunk and holds the running size against the caller's cap.
 */
#include "board/core/Codec.h"

#include <sodium.h>
#include <zlib.h>

#include <vector>

namespace board {

namespace {

std::optional<std::string> decode(const std::string& text, int variant) {
    // Room for the longest result: each 4 characters give 3 bytes, and 3 more cover a shorter last
    // group. 43 characters get 10 * 3 + 3 = 33 bytes and fill 32.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and can still report
    // success, so the comparison with the text's end is what refuses trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace

std::string toBase64Url(const std::string& bytes) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length counts the NUL: 32 bytes need 44, which leaves 43 characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64Url(const std::string& text) {
    return decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> fromBase64(const std::string& text) {
    // Each libsodium variant insists on its own padding rule, so the last character picks the one
    // to use.
    const bool padded = !text.empty() && text.back() == '=';
    return decode(text, padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
}

GunzipResult gunzip(const std::string& in, size_t cap, std::string& out) {
    out.clear();
    z_stream z{};
    // 32 + 15: a gzip or zlib header, whichever it is.
    if (inflateInit2(&z, 32 + 15) != Z_OK) return GunzipResult::Damaged;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::vector<char> chunk(64 * 1024);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR, zlib's answer when it can make no progress, counts as damage too, so a
        // cut-off stream cannot keep the loop going.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return GunzipResult::Damaged;
        }
        const size_t produced = chunk.size() - z.avail_out;
        // Tested before appending, so out never grows past cap; a result of exactly cap bytes
        // still passes.
        if (out.size() + produced > cap) {
            inflateEnd(&z);
            return GunzipResult::TooLarge;
        }
        out.append(chunk.data(), produced);
        if (rc == Z_OK && produced == 0 && z.avail_in == 0) {
            // The input ran out before the stream's end.
            inflateEnd(&z);
            return GunzipResult::Damaged;
        }
    }
    inflateEnd(&z);
    return GunzipResult::Ok;
}

std::string gzip(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for this input size, so the single Z_FINISH call below has
    // room for the whole stream.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace board
