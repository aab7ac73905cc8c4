/*
 * Keeps the two forms of a layer's rectangle in step when either the rectangle or the picture size
 * changes. A setter stores the form it is given and derives the other from the stored view size,
 * while SetViewSize works from the new size and lets the mode choose the direction. Nothing here
 * takes a lock, so callers that share a layer between threads must serialise access themselves.
 */
#include "src/nyxbase/peerconnection/videojoinerlayer.h"

#include <cmath>
#include <limits>

namespace rtcimp {

int32_t VideoJoinerLayer::Pixels(int32_t dimension, float fraction) {
  const float product = static_cast<float>(dimension) * fraction;
  // NaN fails both range tests below and would reach the cast, which is undefined for it; 0 times
  // infinity gives such a product.
  if (std::isnan(product))
    return 0;
  // 2^31 is the first float past the range; -2^31 is inside it.
  if (product >= 2147483648.f)
    return std::numeric_limits<int32_t>::max();
  if (product < -2147483648.f)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}

float VideoJoinerLayer::Fraction(int32_t pixels, int32_t dimension) {
  if (dimension == 0)
    return 0.f;
  return static_cast<float>(pixels) / static_cast<float>(dimension);
}

void VideoJoinerLayer::ComputePixels(int32_t width, int32_t height) {
  px = Pixels(width, x);
  py = Pixels(height, y);
  pw = Pixels(width, w);
  ph = Pixels(height, h);
}

void VideoJoinerLayer::ComputeFractions(int32_t width, int32_t height) {
  x = Fraction(px, width);
  y = Fraction(py, height);
  w = Fraction(pw, width);
  h = Fraction(ph, height);
}

void VideoJoinerLayer::SetViewSize(int32_t width, int32_t height) {
  if (relative)
    ComputePixels(width, height);
  else
    ComputeFractions(width, height);
  viewWidth = width;
  viewHeight = height;
}

bool VideoJoinerLayer::setRelativeRect(int32_t z,
                                       float nx,
                                       float ny,
                                       float nw,
                                       float nh) {
  relative = true;
  // The mode has already been switched here, so false means equal numbers, not an untouched layer.
  if (nx == x && ny == y && nw == w && nh == h && z == zorder)
    return false;
  zorder = z;
  x = nx;
  y = ny;
  w = nw;
  h = nh;
  ComputePixels(viewWidth, viewHeight);
  return true;
}

bool VideoJoinerLayer::setPixelRect(int32_t z,
                                    int32_t nx,
                                    int32_t ny,
                                    int32_t nw,
                                    int32_t nh) {
  relative = false;
  if (nx == px && ny == py && nw == pw && nh == ph && z == zorder)
    return false;
  zorder = z;
  px = nx;
  py = ny;
  pw = nw;
  ph = nh;
  // While the view is still 0 x 0 these fractions come out as 0; the next SetViewSize derives them
  // again from the kept pixels, so 160 in a width of 640 becomes 0.25.
  ComputeFractions(viewWidth, viewHeight);
  return true;
}

}  // namespace rtcimp
