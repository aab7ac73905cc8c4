#pragma once

// Geometry of annotation objects, passed by value across the annotation
// interfaces.

#include <stdint.h>

#include <cmath>
#include <type_traits>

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
  // Scales about (ox, oy), rounding with trunc(v + 0.5); an axis whose
  // factor is exactly 1 stays untouched.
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

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }

  bool IsEmpty() const { return left == right || top == bottom; }

  // All four edges belong to the rectangle.
  bool Contains(int32_t x, int32_t y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
  bool Contains(const tagPoint& p) const { return Contains(p.x, p.y); }

  // Moves keep the size.
  void MoveToX(int32_t x) {
    right = x + width();
    left = x;
  }
  void MoveToY(int32_t y) {
    bottom = y + height();
    top = y;
  }
  void MoveTo(int32_t x, int32_t y) {
    MoveToX(x);
    MoveToY(y);
  }

  void Offset(int32_t dx, int32_t dy) { MoveTo(left + dx, top + dy); }
  // Negative values deflate.
  void Inflate(int32_t dx, int32_t dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
  }

  void Clear() { left = top = right = bottom = 0; }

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

// One 32-bit colour: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
struct tagColor {
  tagColor() : value(0) {}
  explicit tagColor(uint32_t rgba) : value(rgba) {}
  // Each component is taken as its low 8 bits.
  tagColor(int r, int g, int b, int a)
      : value((static_cast<uint32_t>(r) & 0xFFu) |
              ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
              ((static_cast<uint32_t>(b) & 0xFFu) << 16) |
              ((static_cast<uint32_t>(a) & 0xFFu) << 24)) {}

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

static_assert(sizeof(tagPoint) == 8 && sizeof(tagRect) == 16 &&
                  sizeof(tagColor) == 4,
              "geometry records keep their 32-bit fields");
static_assert(std::is_trivially_copyable<tagPoint>::value &&
                  std::is_trivially_copyable<tagRect>::value &&
                  std::is_trivially_copyable<tagColor>::value,
              "geometry records are copied by value");

}  // namespace rtcimp
