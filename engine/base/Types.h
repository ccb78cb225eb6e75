/*
 * These are small structs copied by value, with public fields and no checks on what is put in
 * them. Rect is built from Vec2 and Size, and AffineTransform maps points directly and rectangles
 * through their corners. Float fields are compared exactly, without a tolerance.
 */
#pragma once
// Plain value types shared by the whole engine: points, sizes, rectangles,
// colours and the 2D affine transform.
#include <cmath>
#include <cstdint>

#include "engine/base/PortableMath.h"

namespace eng {

struct Vec2 {
    float x = 0.f;
    float y = 0.f;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }
    float length() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root, which is enough for comparing distances: (3, 4) gives 25, to be held
    // against a squared radius.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    float distanceSquared(const Vec2& o) const { return (*this - o).lengthSquared(); }
    Vec2 getNormalized() const {
        float l = length();
        // The zero vector has no direction and stays zero instead of dividing by zero; (3, 4)
        // becomes (0.6, 0.8).
        return l > 0.f ? Vec2{x / l, y / l} : Vec2{};
    }
    // Angle of the vector in radians, counter-clockwise from +x.
    float getAngle() const { return portable::atan2(y, x); }
    static constexpr Vec2 zero() { return {0.f, 0.f}; }
};

struct Size {
    float width = 0.f;
    float height = 0.f;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

// Width and height are taken as non-negative and are not normalized. With x 10 and width -5,
// getMinX gives 10 and getMaxX gives 5, so containsPoint accepts nothing.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float getMinX() const { return origin.x; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMaxY() const { return origin.y + size.height; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    constexpr bool containsPoint(const Vec2& p) const {
        // All four edges belong to the rectangle, so a point on an edge shared by two rectangles
        // is inside both.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Touching edges count as an intersection: the game's collision rules rely on it.
    constexpr bool intersectsRect(const Rect& r) const {
        // Looks for a strict gap on either axis and negates the answer. Spans 0 to 10 and 10 to 15
        // have none, since 10 < 10 is false, so they meet.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    constexpr bool equals(const Rect& r) const { return origin == r.origin && size == r.size; }
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color4B(Color3B c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

struct Color4F {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Only the colour bytes are scaled, 51 becoming 0.2; a_ is already a fraction and is stored as
    // given.
    constexpr Color4F(Color3B c, float a_) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(a_) {}
    // Not explicit, so a Color4B converts by itself where a Color4F is expected. Here alpha is a
    // byte too and is scaled with the rest.
    constexpr Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform {
    // The defaults form the identity, which is what identity() and the empty braces in inverse()
    // rely on.
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;
    constexpr Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ other: apply `other` first, then this.
    constexpr AffineTransform concat(const AffineTransform& o) const {
        // The other transform's translation goes through this one's linear part before tx and ty
        // are added. Scale 2 with tx 10, joined to a shift of 5, gives tx = 2 * 5 + 10 = 20: x = 1
        // maps to 22, the same as (1 + 5) * 2 + 10.
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    AffineTransform inverse() const {
        float det = a * d - b * c;
        // A transform that flattens the plane, such as a zero scale, cannot be undone; the result
        // is then the identity, which the caller cannot tell from a real inverse.
        if (det == 0.f) return {};
        float id = 1.f / det;
        // For scale 2 with tx 10, det is 4 and id 0.25, giving scale 0.5 and tx = (0 - 2 * 10) *
        // 0.25 = -5, so 22 goes back to 6.
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    // Axis-aligned box of `r` transformed.
    Rect applyToRect(const Rect& r) const;
    static constexpr AffineTransform identity() { return {}; }
};

inline Rect AffineTransform::applyToRect(const Rect& r) const {
    // All four corners are needed, because a rotation or flip can make any of them the extreme
    // one. A quarter turn (a 0, b 1, c -1, d 0) takes a 4 by 2 box at the origin to x from -2 to 0
    // and y from 0 to 4.
    Vec2 p[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                 apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::fmin(minX, p[i].x);
        maxX = std::fmax(maxX, p[i].x);
        minY = std::fmin(minY, p[i].y);
        maxY = std::fmax(maxY, p[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

enum class BlendFunc : uint8_t {
    Alpha,            // premultiplied: ONE, ONE_MINUS_SRC_ALPHA
    Additive,         // SRC_ALPHA, ONE (or ONE, ONE for premultiplied)
    NonPremultiplied  // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
};

// Arbitrary GL blend factors, as particle files give them (GL enum values).
struct BlendFactors {
    // The default pair matches BlendFunc::Alpha, the premultiplied mode.
    uint32_t src = 1;       // GL_ONE
    uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
    constexpr bool operator==(const BlendFactors& o) const { return src == o.src && dst == o.dst; }
};

}  // namespace eng
