/*
 * Holds the engine's own sine, cosine, tangent, arc tangent and power of two against the C
 * library, and checks how they treat infinities and NaN. Accuracy is judged within a tolerance by
 * one shared helper, while the combined sine and cosine must equal the separate calls exactly. One
 * list of sample angles feeds both of those checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/base/PortableMath.h"

namespace portable = eng::portable;

namespace {

// Within a few units in the last place of the C library's answer: the point
// is the same bits on every platform, but not at the price of accuracy.
void expectClose(double ours, double reference, const char* what, double x) {
    // Absolute up to a reference of 1, relative above it: near 4096 the allowance is about
    // 1.6e-12.
    const double tolerance = 4e-16 * std::fmax(1.0, std::fabs(reference));
    EXPECT_NEAR(ours, reference, tolerance) << what << "(" << x << ")";
}

std::vector<double> sampleAngles() {
    std::vector<double> xs = {0.0,
                              1e-300,
                              1e-8,
                              0.5,
                              0.7853981633974483,
                              1.5707963267948966,
                              3.141592653589793,
                              4.71238898038469,
                              6.283185307179586,
                              100.0,
                              1234.5678,
                              1e5};
    // Reaches about 20.9 radians each way, a little over three full turns.
    for (int i = -4000; i <= 4000; ++i) xs.push_back(i * 0.00523);  // every quadrant, many times over
    // The count is fixed before the loop, which appends to the same vector and would otherwise
    // never end.
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) xs.push_back(-xs[i]);
    return xs;
}

TEST(PortableMathTest, SineAndCosineMatchTheLibraryClosely) {
    for (double x : sampleAngles()) {
        expectClose(portable::sin(x), std::sin(x), "sin", x);
        expectClose(portable::cos(x), std::cos(x), "cos", x);
        // Close to a pole the tangent is too steep to compare. Its slope is 1 + t * t, so a tiny
        // error in the angle grows by that factor and the tolerance grows with it: t = 100 allows
        // 1e-11.
        if (std::fabs(std::cos(x)) > 1e-3) {
            const double t = std::tan(x);
            EXPECT_NEAR(portable::tan(x), t, 1e-15 * std::fmax(1.0, t * t)) << "tan(" << x << ")";
        }
    }
}

TEST(PortableMathTest, SineAndCosineTogetherGiveTheSameBits) {
    std::vector<double> xs = sampleAngles();
    xs.insert(xs.end(), {1e9, -1e9, 1e300, std::numeric_limits<double>::denorm_min()});
    for (double x : xs) {
        double s = 0.0, c = 0.0;
        portable::sincos(x, s, c);
        EXPECT_EQ(s, portable::sin(x)) << "sin(" << x << ")";
        EXPECT_EQ(c, portable::cos(x)) << "cos(" << x << ")";
        // 1e300 does not fit a float, and the NaN that an infinite angle gives would fail any
        // equality check.
        if (!std::isfinite(static_cast<float>(x))) continue;
        float sf = 0.f, cf = 0.f;
        portable::sincos(static_cast<float>(x), sf, cf);
        EXPECT_EQ(sf, portable::sin(static_cast<float>(x))) << "sinf(" << x << ")";
        EXPECT_EQ(cf, portable::cos(static_cast<float>(x))) << "cosf(" << x << ")";
    }
    double s = 0.0, c = 0.0;
    portable::sincos(std::numeric_limits<double>::infinity(), s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

TEST(PortableMathTest, ArcTangentCoversEveryQuadrantAndEdge) {
    const double values[] = {0.0, -0.0, 1e-9, 0.2, 0.2679491924311227, 0.5, 0.57735, 1.0, 1.7,
                             3.0, 1e9,  -0.3, -2.0};
    for (double y : values) {
        for (double x : values) {
            const double ours = portable::atan2(y, x);
            const double ref = std::atan2(y, x);
            expectClose(ours, ref, "atan2 y", y);
            // A difference cannot tell -0.0 from 0.0, so the sign is checked apart from the value.
            EXPECT_EQ(std::signbit(ours), std::signbit(ref)) << "atan2(" << y << ", " << x << ")";
        }
    }
    const double inf = INFINITY;
    // Infinite arguments have definite limits: a quarter of pi here, then -pi and half of pi.
    EXPECT_DOUBLE_EQ(portable::atan2(inf, inf), std::atan2(inf, inf));
    EXPECT_DOUBLE_EQ(portable::atan2(-1.0, -inf), std::atan2(-1.0, -inf));
    EXPECT_DOUBLE_EQ(portable::atan2(inf, 2.0), std::atan2(inf, 2.0));
    EXPECT_TRUE(std::isnan(portable::atan2(std::nan(""), 1.0)));
}

TEST(PortableMathTest, PowersOfTwo) {
    // Whole exponents must be exact, with no tolerance.
    for (int k = -20; k <= 20; ++k) EXPECT_EQ(portable::exp2(static_cast<double>(k)), std::ldexp(1.0, k));
    for (double x = -12.0; x <= 12.0; x += 0.0137) expectClose(portable::exp2(x), std::exp2(x), "exp2", x);
    // A double's exponent ends at 1023, so 2000 overflows to infinity, and -2000 lies below the
    // smallest denormal and gives zero.
    EXPECT_EQ(portable::exp2(2000.0), INFINITY);
    EXPECT_EQ(portable::exp2(-2000.0), 0.0);
}

// NaN is unequal even to itself, so the results are tested with isnan.
TEST(PortableMathTest, NonFiniteAnglesGiveNotANumber) {
    for (double x : {INFINITY, -INFINITY, NAN}) {
        EXPECT_TRUE(std::isnan(portable::sin(x)));
        EXPECT_TRUE(std::isnan(portable::cos(x)));
        EXPECT_TRUE(std::isnan(portable::tan(x)));
    }
}

}  // namespace
