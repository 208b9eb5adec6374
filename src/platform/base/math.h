// Small value types shared by the engine and the game: vectors, colours, gradients.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ink {

constexpr float kPi = 3.14159265358979323846f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vec2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  // Exact comparison of the floats, with no tolerance: results reached by different arithmetic may
  // differ in the last bit.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  // Saves the square root where only the order of lengths matters; compare it with a squared
  // limit.
  constexpr float lengthSquared() const { return x * x + y * y; }
  // (3, 4) has length 5 and gives (0.6, 0.8). The zero vector comes back as zero instead of being
  // divided by 0.
  Vec2 normalized() const {
    float l = length();
    return l > 0 ? Vec2{x / l, y / l} : Vec2{};
  }
};

constexpr float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// The z part of the 3D cross product. Its sign tells the side: (1, 0) with (0, 1) gives 1, swapped
// it gives −1, and parallel vectors give 0.
constexpr float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
// Turns from the x axis towards the y axis: (1, 0) by kPi / 2 becomes about (0, 1).
inline Vec2 rotate(Vec2 v, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Explicit, so that a Vec2 does not become a Vec3 unnoticed and pick the wrong overload, of
  // distance for example.
  constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

// t is not clamped: lerp(2, 6, 0.5) is 4 and lerp(2, 6, 1.5) runs on to 8.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
// A NaN fails both comparisons and is returned as it is.
constexpr float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// Colour with float channels 0..1, as level data writes them.
struct Color {
  // The default is opaque white.
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color rgba8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }
  // Clamped before scaling, because a value above 255 would wrap in eight bits: 1.7 gives 255.
  // Rounding rather than cutting off brings each value from rgba8 back unchanged, and 0.5 (127.5)
  // gives 128.
  uint8_t r8() const { return uint8_t(std::lround(clamp01(r) * 255)); }
  uint8_t g8() const { return uint8_t(std::lround(clamp01(g) * 255)); }
  uint8_t b8() const { return uint8_t(std::lround(clamp01(b) * 255)); }
  uint8_t a8() const { return uint8_t(std::lround(clamp01(a) * 255)); }
};

// Alpha is blended like the other channels, without premultiplying. A t outside 0..1 can push
// channels out of range; the 8-bit getters clamp them.
inline Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Colour along a line, keyed by the fraction 0..1 of its length.
struct Gradient {
  struct Key {
    float t = 0;
    Color color;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;  // sorted by t
  bool operator==(const Gradient&) const = default;

  static Gradient solid(Color c) { return Gradient{{{0, c}, {1, c}}}; }
  static Gradient twoColor(Color a, Color b) { return Gradient{{{0, a}, {1, b}}}; }

  // Finds the first key at or after t and blends from the one before it. Two keys at the same t
  // make a hard step: with keys at 0, 0.5, 0.5 and 1, t = 0.5 gives the first of the pair, and t =
  // 0.75 lies halfway between the second and the last. The search relies on the keys being sorted.
  Color evaluate(float t) const {
    // No keys at all give the default white.
    if (keys.empty()) return Color{};
    if (t <= keys.front().t) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i) {
      if (t <= keys[i].t) {
        float span = keys[i].t - keys[i - 1].t;
        float f = span > 0 ? (t - keys[i - 1].t) / span : 1;
        return lerp(keys[i - 1].color, keys[i].color, f);
      }
    }
    // Beyond the last key its colour holds, as the first key's does before it.
    return keys.back().color;
  }
};

// Bit set over the 32 object layers.
struct LayerMask {
  // Bit n stands for layer n.
  uint32_t bits = 0;
  constexpr bool contains(int layer) const {
    // The range is tested before the shift, since shifting 32 bits by a negative count or by 32
    // and more is undefined.
    return layer >= 0 && layer < 32 && (bits >> layer) & 1u;
  }
  static constexpr LayerMask of(std::initializer_list<int> layers) {
    LayerMask m;
    // Layers must be 0..31, as the shift is not guarded here. of({0, 3}) gives 1 | 8 = 9, and a
    // repeated layer changes nothing.
    for (int l : layers) m.bits |= 1u << l;
    return m;
  }
  static constexpr LayerMask all() { return {0xFFFFFFFFu}; }
  constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace ink
