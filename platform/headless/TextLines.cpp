/*
 * Walks a text as views into it, so the text must outlive the reader, and escapes bytes for
 * messages.
 */
#include "platform/headless/TextLines.h"

namespace platform {

bool TextLines::next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(at_, end - at_);
    // After a last line without a break this is one past the size, which the test at the top still
    // takes as the end.
    at_ = end + 1;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    tooLong_ = line.size() > maxLine_;
    if (tooLong_) line = line.substr(0, maxLine_);
    return true;
}

std::string TextLines::printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace platform
