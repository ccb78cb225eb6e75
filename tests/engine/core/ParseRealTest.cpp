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
    {"1e400", false, 0, 0}, {"12,34}", true, 12.0, 2}, {"007", true, 7.0, 3},   {"0x", false, 0, 0},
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

// Whole numbers take a quicker way than the C library's conversion; every
// length around where a float or a double stops being exact, and the signs,
// must still read as the C library reads them, to the bit.
TEST(ParseRealTest, WholeNumbersReadAsTheCLibraryReadsThem) {
    const char* texts[] = {"0",
                           "-0",
                           "5",
                           "-17",
                           "1234567",
                           "9999999",
                           "16777217",
                           "-16777217",
                           "123456789",
                           "99999999999999",
                           "999999999999999",
                           "9007199254740993",
                           "12345678901234567890",
                           "3}",
                           "-42,",
                           "250px"};
    for (const char* text : texts) {
        const char* end = text + std::strlen(text);
        float f = 0.f;
        double d = 0.0;
        char* stopF = nullptr;
        char* stopD = nullptr;
        const float wantF = std::strtof(text, &stopF);
        const double wantD = std::strtod(text, &stopD);
        auto readF = eng::parseReal(text, end, f);
        auto readD = eng::parseReal(text, end, d);
        EXPECT_EQ(std::memcmp(&f, &wantF, sizeof f), 0) << text << ": " << f << " against " << wantF;
        EXPECT_EQ(std::memcmp(&d, &wantD, sizeof d), 0) << text << ": " << d << " against " << wantD;
        EXPECT_EQ(readF.ptr, stopF) << text;
        EXPECT_EQ(readD.ptr, stopD) << text;
    }
}

}  // namespace
