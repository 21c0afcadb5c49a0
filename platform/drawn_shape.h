// Where a picture is drawn: an element's transform plus what its animations
// add (scale, turn, offset about each element of its chain). The drawer and
// the touch routing share it, so a tap finds what the eye sees.
#pragma once
#include <cmath>

#include "platform/controls.h"
#include "platform/element.h"
#include "platform/math.h"

namespace motos {

// World offsets of animations are given in reference pixels of 96 to the unit.
inline constexpr float kWorldPixelsPerUnit = 96.f;

// A 2D affine map p -> (a b; c d) p + t.
struct Aff {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  Vec2 Linear(Vec2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  // This after o.
  Aff Then(const Aff& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d, a * o.tx + b * o.ty + tx,
            c * o.tx + d * o.ty + ty};
  }
};

inline Vec2 RotDeg(Vec2 v, float deg) {
  float r = deg * 3.14159265358979f / 180.f;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// An animation's look about a centre: scale, turn, then move by its offset.
inline Aff AnimatorAff(Vec2 centre, const Animator& anim, float offset_scale) {
  const Animator& an = anim.Settled();
  float sx = an.visual_scale * an.visual_scale_x, sy = an.visual_scale;
  float r = an.visual_rotation * 3.14159265358979f / 180.f;
  float cs = std::cos(r), sn = std::sin(r);
  Aff m;
  m.a = cs * sx;
  m.b = -sn * sy;
  m.c = sn * sx;
  m.d = cs * sy;
  Vec2 lc = m.Linear(centre);
  m.tx = centre.x + an.visual_offset.x * offset_scale - lc.x;
  m.ty = centre.y + an.visual_offset.y * offset_scale - lc.y;
  return m;
}

// A parallelogram: centre and half axes.
struct Quad {
  Vec2 c, ux, uy;
  bool Contains(Vec2 p) const {
    // p = c + s ux + t uy with |s|, |t| <= 1.
    float det = ux.x * uy.y - ux.y * uy.x;
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d{p.x - c.x, p.y - c.y};
    float s = (d.x * uy.y - d.y * uy.x) / det, t = (ux.x * d.y - ux.y * d.x) / det;
    return std::fabs(s) <= 1 && std::fabs(t) <= 1;
  }
};

inline Quad Map(const Aff& m, const Quad& q) { return {m.Apply(q.c), m.Linear(q.ux), m.Linear(q.uy)}; }

// A world element's animations applied to one element (world offsets in units).
inline void AddWorldAnimations(const Element* e, Aff* fx, float* alpha) {
  for (auto* an : e->GetAll<Animator>()) {
    if (!an->enabled()) continue;
    *fx = fx->Then(AnimatorAff(e->Position().xy(), *an, 1.f / kWorldPixelsPerUnit));
    *alpha *= an->visual_alpha;
  }
}

// A sprite's picture in world units, before its chain's animations.
inline Quad SpriteQuad(const Element* e, const SpriteRenderer& sr) {
  Vec2 ls = e->LossyScale();
  float rot = e->Rotation();
  Quad q{e->Position().xy(), RotDeg({sr.size.x * ls.x / 2, 0}, rot), RotDeg({0, sr.size.y * ls.y / 2}, rot)};
  if (sr.flip_x) q.ux = q.ux * -1.f;
  return q;
}

}  // namespace motos
