#pragma once
// The lines of a text a player or a stranger wrote: split on '\n' with a
// '\r' before it dropped (a file saved on another system reads the same),
// each line held to a length a reader can quote without drowning its message.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class TextLines {
public:
    static constexpr size_t kMaxLine = 4096;

    explicit TextLines(std::string_view text, size_t maxLine = kMaxLine) : text_(text), maxLine_(maxLine) {}
    // The next line into `line`; false at the end of the text. A line longer
    // than the most asked for is cut there and tooLong() says so.
    bool next(std::string_view& line);
    bool tooLong() const { return tooLong_; }
    int number() const { return number_; }

    // What a message quotes from a file goes to a terminal: bytes that are
    // not printable text are shown as \xNN, never sent raw.
    static std::string printable(std::string_view text);

private:
    std::string_view text_;
    size_t maxLine_;
    size_t at_ = 0;
    int number_ = 0;
    bool tooLong_ = false;
};

}  // namespace platform
