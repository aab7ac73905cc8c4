/*
 * Draws by copying and blending pixels on the CPU with libyuv. Textures from CreateTexture are
 * filled by the caller, DrawTexture scales them into the back buffer in the order of the calls,
 * and nothing reaches the window until Present. Rectangles come as fractions of the back buffer
 * and are turned into whole pixels in one place, ToPixels. Translucent draws share scratch_, so
 * two threads must not draw on one device at once.
 */
#include "webrtc/modules/video_render/software_device.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "libyuv.h"
#include "nyx_os/window_presenter.h"

namespace webrtc {

namespace {

// Rounds four bytes per pixel up to a multiple of 64: a width of 33 needs 132 bytes and gets 192,
// a width of 16 needs exactly 64 and keeps it.
int Pitch(int width) {
  return (4 * width + 63) & ~63;
}

// Rounds to the nearest pixel and clamps to 0..size: 0.5 of 101 is 50.5 and gives 51, 1.2 of 100
// gives 100. Rectangles sharing an edge fraction get the same pixel, so they neither overlap nor
// leave a gap.
int FractionToPixels(float fraction, int size) {
  const int v = static_cast<int>(lroundf(fraction * size));
  return v < 0 ? 0 : (v > size ? size : v);
}

}  // namespace

ArgbSurface::ArgbSurface(int width, int height)
    : width_(width),
      height_(height),
      pitch_(Pitch(width)),
      data_(static_cast<size_t>(pitch_) * height, 0) {}

// x and y must lie inside the surface; they are not checked. On a little-endian machine the bytes
// B, G, R, A read back as 0xAARRGGBB.
uint32_t ArgbSurface::Pixel(int x, int y) const {
  uint32_t v;
  memcpy(&v, &data_[static_cast<size_t>(y) * pitch_ + 4 * x], 4);
  return v;
}

SoftwareDevice::SoftwareDevice(nyx_os::WindowId window,
                               int back_width,
                               int back_height)
    : window_(window), back_buffer_(back_width, back_height) {}

std::unique_ptr<ArgbSurface> SoftwareDevice::CreateTexture(int width,
                                                           int height) {
  if (width <= 0 || height <= 0)
    return nullptr;
  return std::make_unique<ArgbSurface>(width, height);
}

void SoftwareDevice::Clear(uint32_t argb) {
  libyuv::ARGBRect(back_buffer_.bits(), back_buffer_.pitch(), 0, 0,
                   back_buffer_.width(), back_buffer_.height(), argb);
}

void SoftwareDevice::Clear(uint32_t argb, const PixelRect& rect) {
  const int x0 = std::max(0, rect.left);
  const int y0 = std::max(0, rect.top);
  const int x1 = std::min(back_buffer_.width(), rect.right);
  const int y1 = std::min(back_buffer_.height(), rect.bottom);
  // A rectangle wholly outside ends up with no width or height after the clipping and is left out.
  if (x1 <= x0 || y1 <= y0)
    return;
  libyuv::ARGBRect(back_buffer_.bits(), back_buffer_.pitch(), x0, y0, x1 - x0,
                   y1 - y0, argb);
}

PixelRect SoftwareDevice::ToPixels(float left,
                                   float top,
                                   float right,
                                   float bottom) const {
  PixelRect rect;
  rect.left = FractionToPixels(left, back_buffer_.width());
  rect.top = FractionToPixels(top, back_buffer_.height());
  rect.right = FractionToPixels(right, back_buffer_.width());
  rect.bottom = FractionToPixels(bottom, back_buffer_.height());
  return rect;
}

void SoftwareDevice::DrawTexture(const ArgbSurface& texture,
                                 float left,
                                 float top,
                                 float right,
                                 float bottom,
                                 bool opaque) {
  const PixelRect rect = ToPixels(left, top, right, bottom);
  const int x0 = rect.left;
  const int y0 = rect.top;
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  // Covers reversed rectangles as well as those that round to nothing.
  if (w <= 0 || h <= 0)
    return;
  uint8_t* dst = back_buffer_.bits() + static_cast<size_t>(y0) * back_buffer_.pitch() +
                 4 * x0;
  if (opaque) {
    libyuv::ARGBScale(texture.bits(), texture.pitch(), texture.width(),
                      texture.height(), dst, back_buffer_.pitch(), w, h,
                      libyuv::kFilterBilinear);
    return;
  }
  const int scratch_pitch = 4 * w;
  // Shrinking a vector keeps its memory, so repeated draws allocate only when a larger picture
  // comes.
  scratch_.resize(static_cast<size_t>(scratch_pitch) * h);
  // Scaled apart from the back buffer first, because the blend needs a source of the target's size
  // and must still find the old pixels there.
  libyuv::ARGBScale(texture.bits(), texture.pitch(), texture.width(),
                    texture.height(), scratch_.data(), scratch_pitch, w, h,
                    libyuv::kFilterBilinear);
  // The blend takes a source with its colours multiplied by alpha.
  libyuv::ARGBAttenuate(scratch_.data(), scratch_pitch, scratch_.data(),
                        scratch_pitch, w, h);
  // dst is both the background that is read and the place the result goes.
  libyuv::ARGBBlend(scratch_.data(), scratch_pitch, dst, back_buffer_.pitch(),
                    dst, back_buffer_.pitch(), w, h);
}

bool SoftwareDevice::Present() {
  return nyx_os::CurrentWindowPresenter()->Present(
      window_, back_buffer_.bits(), back_buffer_.width(),
      back_buffer_.height(), back_buffer_.pitch());
}

}  // namespace webrtc
