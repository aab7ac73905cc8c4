#pragma once

// The place of one input video in the joined picture: a rectangle kept both
// as fractions of the picture and in pixels, with a z-order. In relative
// mode the pixels follow from the fractions, in pixel mode the fractions
// follow from the pixels; both forms are always there.

#include <stdint.h>

namespace rtcimp {

// Left, top, right and bottom as fractions of the picture.
struct VideoJoinerRect {
  float left = 0.f;
  float top = 0.f;
  float right = 0.f;
  float bottom = 0.f;

  // Rectangles that only touch do not intersect.
  bool Intersects(const VideoJoinerRect& other) const {
    return !(right <= other.left || other.right <= left ||
             bottom <= other.top || other.bottom <= top);
  }
};

struct VideoJoinerLayer {
  // The picture size the pixel values refer to.
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  // Fractions of the picture.
  float x = 0.f;
  float y = 0.f;
  float w = 0.f;
  float h = 0.f;
  // Pixels.
  int32_t px = 0;
  int32_t py = 0;
  int32_t pw = 0;
  int32_t ph = 0;
  int32_t zorder = 0;
  // The last size the video announced.
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  bool relative = true;

  // Recomputes the form that follows, then keeps the size.
  void SetViewSize(int32_t width, int32_t height);
  // Both switch the mode first; true when a value changed.
  bool setRelativeRect(int32_t z, float x, float y, float w, float h);
  bool setPixelRect(int32_t z, int32_t x, int32_t y, int32_t w, int32_t h);
  VideoJoinerRect relativeRect() const { return {x, y, x + w, y + h}; }

  // |dimension| x |fraction| in float, truncated toward zero (and held
  // inside the int32 range, so that no fraction is undefined behaviour).
  static int32_t Pixels(int32_t dimension, float fraction);
  // |pixels| / |dimension| in float; 0 for a dimension of 0.
  static float Fraction(int32_t pixels, int32_t dimension);

 private:
  void ComputePixels(int32_t width, int32_t height);
  void ComputeFractions(int32_t width, int32_t height);
};

}  // namespace rtcimp
