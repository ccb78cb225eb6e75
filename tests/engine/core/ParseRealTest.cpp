#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/base/ParseReal.h"

namespace {

struct ParseCase {
    const char* text;
    bool ok;
    double value;  // when ok
    int consumed;  // characters read, when ok
};

// What std::from_chars does with the same text: the plist and input-script
// readers rely on its refusals (a leading '+', spaces, hexadecimal) and on
// it stopping at the first character that is not part of the number.
const ParseCase kCases[] = {
    {"1.5", true, 1.5, 3},  {"-0.25", true, -0.25, 5}, {"3e2", true, 300.0, 3}, {"2.5px", true, 2.5, 3},
    {"7", true, 7.0, 1},    {"+1", false, 0, 0},       {" 1", false, 0, 0},     {"-+1", false, 0, 0},
    {"0x10", false, 0, 0},  {"abc", false, 0, 0},      {"", false, 0, 0},       {"-", false, 0, 0},
    {"1e400", false, 0, 0},
};

TEST(ParseRealTest, ReadsLikeFromChars) {
    for (const auto& c : kCases) {
        double value = 42.0;
        const char* end = c.text + std::strlen(c.text);
        auto [stop, ec] = eng::parseReal(c.text, end, value);
        if (c.ok) {
            EXPECT_EQ(ec, std::errc()) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(stop - c.text, c.consumed) << c.text;
        } else {
            EXPECT_NE(ec, std::errc()) << c.text;
            EXPECT_EQ(value, 42.0) << c.text << ": the value must stay as it was";
        }
    }
}

TEST(ParseRealTest, FloatsRoundOnceFromTheText) {
    // Through double first, this text would round twice and land one step
    // away from the float nearest to it.
    const char* text = "1.00000005960464477550";
    float value = 0.f;
    eng::parseReal(text, text + std::strlen(text), value);
    EXPECT_EQ(value, std::strtof(text, nullptr));
    EXPECT_EQ(value, std::nextafter(1.0f, 2.0f));
}

}  // namespace
