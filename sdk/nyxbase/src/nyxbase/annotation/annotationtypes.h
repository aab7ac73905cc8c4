#pragma once

// Geometry of annotation shapes, in pixels of the annotated window or
// screen: points, rectangles and packed colours.

#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rtcimp {

// Coordinates come from other participants too: results outside the 32-bit
// range are pinned to it rather than wrapped.
inline int32_t ClampToInt32(double v) {
  if (!(v > -2147483648.0))
    return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0)
    return INT32_MAX;
  return static_cast<int32_t>(v);
}

struct tagPoint {
  tagPoint() : x(0), y(0) {}
  tagPoint(int32_t px, int32_t py) : x(px), y(py) {}

  void Offset(int32_t dx, int32_t dy) {
    x += dx;
    y += dy;
  }
  // Scales about (ox, oy), rounding half up; an axis whose factor is
  // exactly 1 stays untouched.
  void ScaleAbout(int32_t ox, int32_t oy, double sx, double sy) {
    if (sx != 1.0)
      x = ClampToInt32(std::trunc(ox + (static_cast<double>(x) - ox) * sx + 0.5));
    if (sy != 1.0)
      y = ClampToInt32(std::trunc(oy + (static_cast<double>(y) - oy) * sy + 0.5));
  }
  bool operator==(const tagPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const tagPoint& o) const { return !(*this == o); }

  int32_t x;
  int32_t y;
};

struct tagRect {
  tagRect() : left(0), top(0), right(0), bottom(0) {}
  tagRect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return left == right || top == bottom; }
  // All four edges included.
  bool Contains(int32_t x, int32_t y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
  bool Contains(const tagPoint& p) const { return Contains(p.x, p.y); }
  void MoveTo(int32_t x, int32_t y) {
    const int32_t w = Width();
    const int32_t h = Height();
    left = x;
    top = y;
    right = x + w;
    bottom = y + h;
  }
  void Offset(int32_t dx, int32_t dy) { MoveTo(left + dx, top + dy); }
  // Negative values deflate.
  void Inflate(int32_t dx, int32_t dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }
  bool operator==(const tagRect& o) const {
    return left == o.left && top == o.top && right == o.right &&
           bottom == o.bottom;
  }
  bool operator!=(const tagRect& o) const { return !(*this == o); }

  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
struct tagColor {
  tagColor() : value(0) {}
  explicit tagColor(uint32_t v) : value(v) {}
  tagColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
      : value(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
              static_cast<uint32_t>(b) << 16 |
              static_cast<uint32_t>(a) << 24) {}

  uint8_t r() const { return value & 0xFF; }
  uint8_t g() const { return (value >> 8) & 0xFF; }
  uint8_t b() const { return (value >> 16) & 0xFF; }
  uint8_t a() const { return (value >> 24) & 0xFF; }
  void set_r(uint8_t c) { Set(0, c); }
  void set_g(uint8_t c) { Set(8, c); }
  void set_b(uint8_t c) { Set(16, c); }
  void set_a(uint8_t c) { Set(24, c); }

  bool operator==(const tagColor& o) const { return value == o.value; }
  bool operator!=(const tagColor& o) const { return value != o.value; }

  uint32_t value;

 private:
  void Set(int shift, uint8_t c) {
    value = (value & ~(0xFFu << shift)) | static_cast<uint32_t>(c) << shift;
  }
};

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
