// A smooth path through anchor points, walked by fraction of its length.
#pragma once
#include <vector>

#include "platform/math.h"

namespace motos {

class BezierPath {
 public:
  BezierPath() = default;
  // Cubic pieces through every anchor (Catmull-Rom tangents); closed joins the last to the first.
  BezierPath(std::vector<Vec3> anchors, bool closed);
  // The point at fraction t of the length: t <= 0 the first anchor, t >= 1 the last
  // (for a closed path, the first again).
  Vec3 PointAt(float t) const;
  float Length() const { return length_; }
  const std::vector<Vec3>& anchors() const { return anchors_; }
  bool closed() const { return closed_; }
  bool empty() const { return anchors_.empty(); }

 private:
  Vec3 SegmentPoint(size_t seg, float u) const;
  std::vector<Vec3> anchors_;
  bool closed_ = false;
  // Control points: 4 per segment.
  std::vector<Vec3> ctrl_;
  // Arc-length table: cumulative length at evenly spaced parameter samples.
  std::vector<float> cum_;
  int samples_per_seg_ = 64;
  float length_ = 0;
};

}  // namespace motos
