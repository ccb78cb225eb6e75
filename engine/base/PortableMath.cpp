#include "engine/base/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

// Only the operations IEEE 754 rounds exactly (+ - * / and floor, fmod,
// ldexp, which are exact) are used here; the build turns off contraction into
// fused multiply-adds, so every platform computes the same sums.

namespace eng::portable {

namespace {

// pi/2 in three parts: the first two have 33 significant bits, so a multiple
// k of them is exact for |k| < 2^20 and the reduction below loses nothing.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kSixthPi = 0x1.0c152382d7366p-1;
constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTanTwelfthPi = 0.2679491924311227;  // 2 - sqrt(3)
constexpr double kLn2 = 0.6931471805599453;

// Taylor series; on the reduced ranges the first term left out is below
// 1e-24 of the result.
double sinKernel(double r) {  // |r| <= pi/4
    const double r2 = r * r;
    double p = -3.868170170630684e-23;
    for (double c :
         {1.9572941063391263e-20, -8.22063524662433e-18, 2.8114572543455206e-15, -7.647163731819816e-13,
          1.6059043836821613e-10, -2.505210838544172e-08, 2.7557319223985893e-06, -0.0001984126984126984,
          0.008333333333333333, -0.16666666666666666})
        p = p * r2 + c;
    return r + r * r2 * p;
}

double cosKernel(double r) {  // |r| <= pi/4
    const double r2 = r * r;
    double p = -8.896791392450574e-22;
    for (double c : {4.110317623312165e-19, -1.5619206968586225e-16, 4.779477332387385e-14,
                     -1.1470745597729725e-11, 2.08767569878681e-09, -2.755731922398589e-07,
                     2.48015873015873e-05, -0.001388888888888889, 0.041666666666666664, -0.5})
        p = p * r2 + c;
    return 1.0 + r2 * p;
}

double atanKernel(double t) {  // |t| <= tan(pi/12)
    const double t2 = t * t;
    double p = 0.030303030303030304;
    for (double c : {-0.03225806451612903, 0.034482758620689655, -0.037037037037037035, 0.04,
                     -0.043478260869565216, 0.047619047619047616, -0.05263157894736842, 0.058823529411764705,
                     -0.06666666666666667, 0.07692307692307693, -0.09090909090909091, 0.1111111111111111,
                     -0.14285714285714285, 0.2, -0.3333333333333333})
        p = p * t2 + c;
    return t + t * t2 * p;
}

// x = k pi/2 + r with |r| <= pi/4 (about); the quadrant is k mod 4.
double reduce(double x, int& quadrant) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    double r = x - k * kHalfPi1;
    r -= k * kHalfPi2;
    r -= k * kHalfPi3;
    // k mod 4, as fmod gives it but without the library call: k is a whole
    // number, so k / 4, its truncation and the difference are all exact.
    const double q = k - 4.0 * std::trunc(k * 0.25);
    quadrant = (static_cast<int>(q) + 4) & 3;
    return r;
}

double atanNonNegative(double x) {
    const bool inverted = x > 1.0;
    if (inverted) x = 1.0 / x;
    // atan x = pi/6 + atan((x sqrt3 - 1) / (x + sqrt3)) brings (tan pi/12, 1]
    // into the kernel's range.
    const double a =
        x > kTanTwelfthPi ? kSixthPi + atanKernel((x * kSqrt3 - 1.0) / (x + kSqrt3)) : atanKernel(x);
    return inverted ? kHalfPi - a : a;
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
        case 0:
            return sinKernel(r);
        case 1:
            return cosKernel(r);
        case 2:
            return -sinKernel(r);
        default:
            return -cosKernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
        case 0:
            return cosKernel(r);
        case 1:
            return -sinKernel(r);
        case 2:
            return -cosKernel(r);
        default:
            return sinKernel(r);
    }
}

void sincos(double x, double& s, double& c) {
    if (!std::isfinite(x)) {
        s = c = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    int q = 0;
    const double r = reduce(x, q);
    const double sk = sinKernel(r), ck = cosKernel(r);
    switch (q) {
        case 0:
            s = sk;
            c = ck;
            break;
        case 1:
            s = ck;
            c = -sk;
            break;
        case 2:
            s = -sk;
            c = -ck;
            break;
        default:
            s = -ck;
            c = sk;
            break;
    }
}

double tan(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    const double s = sinKernel(r), c = cosKernel(r);
    return (q & 1) ? -c / s : s / c;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (y == 0.0) {
        // The signs of the zeros choose between 0 and pi, as <cmath> does.
        return std::signbit(x) ? std::copysign(kPi, y) : std::copysign(0.0, y);
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) return std::copysign(x > 0 ? kHalfPi / 2 : 3 * kHalfPi / 2, y);
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPi, y);
    }
    if (x == 0.0 || std::isinf(y)) return std::copysign(kHalfPi, y);
    const double a = atanNonNegative(std::fabs(y / x));
    return std::copysign(x > 0 ? a : kPi - a, y);
}

double exp2(double x) {
    if (std::isnan(x)) return x;
    if (x > 1024.0) return std::numeric_limits<double>::infinity();
    if (x < -1100.0) return 0.0;
    const double k = std::floor(x + 0.5);
    const double t = (x - k) * kLn2;  // |t| <= ln2 / 2
    double p = 2.8114572543455206e-15;
    for (double c :
         {4.779477332387385e-14, 7.647163731819816e-13, 1.1470745597729725e-11, 1.6059043836821613e-10,
          2.08767569878681e-09, 2.505210838544172e-08, 2.755731922398589e-07, 2.7557319223985893e-06,
          2.48015873015873e-05, 0.0001984126984126984, 0.001388888888888889, 0.008333333333333333,
          0.041666666666666664, 0.16666666666666666, 0.5, 1.0, 1.0})
        p = p * t + c;
    return std::ldexp(p, static_cast<int>(k));
}

}  // namespace eng::portable
