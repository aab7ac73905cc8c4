#pragma once

// Geometry of annotation objects, passed by value across the annotation
// interfaces.

#include <stdint.h>

#include <type_traits>

namespace rtcimp {

struct tagRect {
  tagRect() : left(0), top(0), right(0), bottom(0) {}
  tagRect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }

  // All four edges belong to the rectangle.
  bool Contains(int32_t x, int32_t y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }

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

  void Clear() { left = top = right = bottom = 0; }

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

  uint32_t value;
};

static_assert(sizeof(tagRect) == 16 && sizeof(tagColor) == 4,
              "geometry records keep their 32-bit fields");
static_assert(std::is_trivially_copyable<tagRect>::value &&
                  std::is_trivially_copyable<tagColor>::value,
              "geometry records are copied by value");

}  // namespace rtcimp
