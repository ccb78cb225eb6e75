#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Short decimals take a quicker way than the C library's conversion; they
// must still read as the C library reads them, to the bit and to the
// character: every length around where a float or a double stops being
// exact, the signs, the endings, and a sweep of the sheets' usual forms.
TEST(ParseRealTest, ShortDecimalsReadAsTheCLibraryReadsThem) {
    std::vector<std::string> texts = {"0",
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
                                      "250px",
                                      "375.000",
                                      "-0.000",
                                      "1.5",
                                      "0.1",
                                      "0.3333333",
                                      "1234.567",
                                      "12345.678",
                                      "0.00000001",
                                      "1.",
                                      "7.e",
                                      "1.5e3",
                                      "2E2",
                                      "0.1000000000000001",
                                      "123456.7890123456"};
    for (int i = 0; i < 20000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%03d", (i * 7919) % 4099 - 100, (i * 104729) % 1000);
        texts.push_back(text);
        std::snprintf(text, sizeof text, "%.*f", i % 8, (i * 2654435761u % 1000003) / 977.0);
        texts.push_back(text);
    }
    for (const std::string& s : texts) {
        const char* text = s.c_str();
        const char* end = text + s.size();
        float f = 0.f;
        double d = 0.0;
        char* stopF = nullptr;
        char* stopD = nullptr;
        const float wantF = std::strtof(text, &stopF);
        const double wantD = std::strtod(text, &stopD);
        auto readF = eng::parseReal(text, end, f);
        auto readD = eng::parseReal(text, end, d);
        ASSERT_EQ(std::memcmp(&f, &wantF, sizeof f), 0) << text << ": " << f << " against " << wantF;
        ASSERT_EQ(std::memcmp(&d, &wantD, sizeof d), 0) << text << ": " << d << " against " << wantD;
        ASSERT_EQ(readF.ptr, stopF) << text;
        ASSERT_EQ(readD.ptr, stopD) << text;
    }
}

}  // namespace
