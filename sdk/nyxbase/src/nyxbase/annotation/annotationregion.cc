/*
 * Decides whether a pixel centre lies in an ellipse or a polygon, and computes the corners of the
 * rhomb and the block arrow. The corners come in order around the outline, so either list can be
 * passed straight to PointInPolygonRegion.
 */
#include "src/nyxbase/annotation/annotationregion.h"

namespace rtcimp {

bool PointInEllipseRegion(const tagRect& box, const tagPoint& p) {
  const double a = (static_cast<double>(box.right) - box.left) / 2.0;
  const double b = (static_cast<double>(box.bottom) - box.top) / 2.0;
  // Empty and inverted boxes leave here, before a and b are used as divisors.
  if (a <= 0 || b <= 0)
    return false;
  if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom)
    return false;
  const double cx = box.left + a;
  const double cy = box.top + b;
  const double dx = (p.x + 0.5 - cx) / a;
  const double dy = (p.y + 0.5 - cy) / b;
  return dx * dx + dy * dy <= 1.0;
}

bool PointInPolygonRegion(const std::vector<tagPoint>& vertices,
                          const tagPoint& p) {
  // Vertices are whole numbers, so a centre at a half never shares its y with one, and no crossing
  // is counted twice.
  const double px = p.x + 0.5;
  const double py = p.y + 0.5;
  bool inside = false;
  const size_t n = vertices.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = vertices[i].x, yi = vertices[i].y;
    const double xj = vertices[j].x, yj = vertices[j].y;
    if ((yi > py) != (yj > py)) {
      const double cross = xi + (py - yi) * (xj - xi) / (yj - yi);
      if (px < cross)
        inside = !inside;
    }
  }
  return inside;
}

std::vector<tagPoint> RhombPoints(const tagRect& box) {
  const int32_t w = box.right - box.left;
  const int32_t h = box.bottom - box.top;
  return {tagPoint(box.left + w / 2, box.top),
          tagPoint(box.left + w, box.top + h / 2),
          tagPoint(box.left + w / 2, box.top + h),
          tagPoint(box.left, box.top + h / 2)};
}

std::vector<tagPoint> BlockArrowPoints(int32_t x,
                                       int32_t y,
                                       int32_t width,
                                       int32_t height) {
  const int32_t t = height / 3;
  // Multiplies before dividing: width 92 puts the head at 61, where 92 / 3 * 2 would give 60.
  const int32_t g = x + width * 2 / 3;
  return {tagPoint(x, y + t),          tagPoint(g, y + t),
          tagPoint(g, y),              tagPoint(x + width, y + height / 2),
          tagPoint(g, y + height),     tagPoint(g, y + 2 * t),
          tagPoint(x, y + 2 * t)};
}

}  // namespace rtcimp
