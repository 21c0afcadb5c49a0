/*
 * Turns anchor points into cubic pieces and walks them by length. The constructor fills ctrl_ with
 * four points per piece, then adds up 64 short chords per piece in cum_. PointAt searches that
 * table for a length and hands the matching piece and parameter to SegmentPoint. With fewer than
 * two anchors both tables stay empty, so PointAt has to answer before it reads them.
 */
#include "platform/bezier.h"

#include <algorithm>

namespace motos {

BezierPath::BezierPath(std::vector<Vec3> anchors, bool closed) : anchors_(std::move(anchors)), closed_(closed) {
  size_t n = anchors_.size();
  if (n < 2) return;
  size_t segs = closed_ ? n : n - 1;
  auto at = [&](long i) -> Vec3 {
    // Adding n before the second remainder keeps index -1 in range: with 4 anchors it gives 3.
    if (closed_) return anchors_[((i % (long)n) + n) % n];
    return anchors_[std::clamp<long>(i, 0, (long)n - 1)];
  };
  for (size_t s = 0; s < segs; ++s) {
    Vec3 p0 = at((long)s - 1), p1 = at((long)s), p2 = at((long)s + 1), p3 = at((long)s + 2);
    // Catmull-Rom tangents as cubic Bezier handles.
    ctrl_.push_back(p1);
    ctrl_.push_back(p1 + (p2 - p0) * (1.f / 6.f));
    ctrl_.push_back(p2 - (p3 - p1) * (1.f / 6.f));
    ctrl_.push_back(p2);
  }
  cum_.reserve(segs * samples_per_seg_ + 1);
  cum_.push_back(0);
  Vec3 prev = ctrl_[0];
  for (size_t s = 0; s < segs; ++s)
    for (int k = 1; k <= samples_per_seg_; ++k) {
      Vec3 p = SegmentPoint(s, static_cast<float>(k) / samples_per_seg_);
      cum_.push_back(cum_.back() + Distance(prev, p));
      prev = p;
    }
  length_ = cum_.back();
}

Vec3 BezierPath::SegmentPoint(size_t seg, float u) const {
  const Vec3* c = &ctrl_[seg * 4];
  float v = 1 - u;
  return c[0] * (v * v * v) + c[1] * (3 * v * v * u) + c[2] * (3 * v * u * u) + c[3] * (u * u * u);
}

Vec3 BezierPath::PointAt(float t) const {
  if (anchors_.empty()) return {};
  if (t <= 0 || anchors_.size() < 2) return anchors_.front();
  if (t >= 1) return closed_ ? anchors_.front() : anchors_.back();
  float target = t * length_;
  auto it = std::lower_bound(cum_.begin(), cum_.end(), target);
  size_t i = std::max<size_t>(1, it - cum_.begin());
  float a = cum_[i - 1], b = cum_[i];
  float f = b > a ? (target - a) / (b - a) : 0;
  // Sample index i-1 .. i inside segment (i-1) / samples.
  float sample = (i - 1) + f;
  // Sample 96.5 is piece 1 at u = 32.5 / 64. The min keeps a sample at the very end, where the
  // division gives one piece too many, in the last piece.
  size_t seg = std::min<size_t>(static_cast<size_t>(sample / samples_per_seg_), ctrl_.size() / 4 - 1);
  float u = (sample - seg * samples_per_seg_) / samples_per_seg_;
  return SegmentPoint(seg, std::clamp(u, 0.f, 1.f));
}

}  // namespace motos
