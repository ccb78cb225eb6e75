#pragma once
// Sine, cosine, tangent, arc tangent and powers of two computed by our own
// code from additions, multiplications and divisions alone, so they give the
// same bits in every build: the C libraries of the desktop and the browser
// round these functions differently in the last place, and a game replayed
// from the same seed and input must not drift. Every function that decides
// where something is in the game uses these, never <cmath>'s. Accurate to
// about one unit in the last place for the arguments the game uses (angles
// of at most a few thousand radians).
namespace eng::portable {

double sin(double x);
double cos(double x);
double tan(double x);
double atan2(double y, double x);
// Both at once, from one range reduction: the same bits as sin(x) and cos(x).
void sincos(double x, double& s, double& c);
// 2 to the power x.
double exp2(double x);

// The same in single precision (computed in double, rounded once).
inline float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}
inline float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}
inline void sincos(float x, float& s, float& c) {
    double sd = 0.0, cd = 0.0;
    sincos(static_cast<double>(x), sd, cd);
    s = static_cast<float>(sd);
    c = static_cast<float>(cd);
}
inline float tan(float x) {
    return static_cast<float>(tan(static_cast<double>(x)));
}
inline float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float exp2(float x) {
    return static_cast<float>(exp2(static_cast<double>(x)));
}

}  // namespace eng::portable
