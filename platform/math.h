// Small vector and colour types of the engine layer.
#pragma once
#include <cmath>

namespace motos {

struct Vec2 {
  float x = 0, y = 0;
  Vec2() = default;
  Vec2(float x_, float y_) : x(x_), y(y_) {}
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  // Compares exactly, with no tolerance: results that differ by one rounding step are unequal.
  bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3() = default;
  Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  bool operator==(const Vec3&) const = default;
  Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
// t is not clamped: 0 gives a, 0.5 the midpoint, and 1.5 goes half the distance past b.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// Steps without overshooting: from x = 0 to x = 10 with max_step 4 the calls give 4, 8, then
// exactly 10.
inline Vec3 MoveTowards(Vec3 cur, Vec3 target, float max_step) {
  Vec3 d = target - cur;
  float len = d.Length();
  // The zero test matters when max_step is negative, where the first test fails and the division
  // below would be by zero.
  if (len <= max_step || len == 0) return target;
  return cur + d * (max_step / len);
}

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// An axis-aligned rectangle: centre and half extents.
struct Rect {
  float cx = 0, cy = 0, hw = 0, hh = 0;
  // Points on the edge count as inside, and rectangles that just touch count as overlapping.
  bool Contains(Vec2 p) const { return std::fabs(p.x - cx) <= hw && std::fabs(p.y - cy) <= hh; }
  bool Overlaps(const Rect& o) const {
    return std::fabs(cx - o.cx) <= hw + o.hw && std::fabs(cy - o.cy) <= hh + o.hh;
  }
};

}  // namespace motos
