#pragma once

// Helpers over the geometry of annotation shapes (points, rectangles and
// packed colours, in pixels of the annotated window or screen).

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "nyx/nyx_geometry.h"

namespace rtcimp {

// The box of two corner points, one past the larger coordinates.
inline tagRect RectFromTwoPoints(const tagPoint& p, const tagPoint& q) {
  return tagRect(std::min(p.x, q.x), std::min(p.y, q.y),
                 ClampToInt32(std::max(p.x, q.x) + 1.0),
                 ClampToInt32(std::max(p.y, q.y) + 1.0));
}

// The extremes of |points| (no + 1); an empty list keeps the sentinels
// (100000, 100000, -100000, -100000).
inline tagRect BoundingRectOfPoints(const std::vector<tagPoint>& points) {
  tagRect r(100000, 100000, -100000, -100000);
  for (const tagPoint& p : points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  return r;
}

}  // namespace rtcimp
