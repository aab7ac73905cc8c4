#pragma once

// The drawing device of the Direct3D 9 renderer, done in software: 32-bit
// ARGB surfaces (B, G, R, A in memory) for the textures, a back buffer they
// are drawn into with linear filtering and source-alpha blending, and
// presentation of the back buffer into the window through nyx_os's window
// presenter.

#include <stdint.h>

#include <memory>
#include <vector>

#include "nyx_os/window_system.h"

namespace webrtc {

// A 32-bit ARGB picture with rows |pitch| bytes apart. The pitch is the
// surface's own (rows start on 64-byte boundaries); writers must use it.
class ArgbSurface {
 public:
  ArgbSurface(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  int pitch() const { return pitch_; }
  uint8_t* bits() { return data_.data(); }
  const uint8_t* bits() const { return data_.data(); }
  size_t size() const { return data_.size(); }
  // The pixel at (x, y) as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) const;

 private:
  const int width_;
  const int height_;
  const int pitch_;
  std::vector<uint8_t> data_;
};

// A rectangle of the back buffer in pixels, right and bottom excluded.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  bool Intersects(const PixelRect& other) const {
    return !Empty() && !other.Empty() && left < other.right &&
           other.left < right && top < other.bottom && other.top < bottom;
  }
  bool operator==(const PixelRect& other) const {
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
  }
  bool operator!=(const PixelRect& other) const { return !(*this == other); }
};

class SoftwareDevice {
 public:
  // Results of TestCooperativeLevel.
  enum Level { kOk, kDeviceLost, kDeviceNotReset };

  SoftwareDevice(nyx_os::WindowId window, int back_width, int back_height);

  Level TestCooperativeLevel() const { return level_; }
  // For tests: the device is lost (nothing can be drawn), then can be reset.
  void set_level(Level level) { level_ = level; }

  // New texture of that size; null for an empty size.
  std::unique_ptr<ArgbSurface> CreateTexture(int width, int height);

  void Clear(uint32_t argb);
  // Clears only |rect| (clipped to the back buffer).
  void Clear(uint32_t argb, const PixelRect& rect);
  // The pixels that DrawTexture covers for that rectangle of fractions.
  PixelRect ToPixels(float left, float top, float right, float bottom) const;
  // Draws |texture| stretched over the rectangle (fractions of the back
  // buffer: left, top, right, bottom), blended by its alpha. An opaque
  // texture replaces what is under it.
  void DrawTexture(const ArgbSurface& texture,
                   float left,
                   float top,
                   float right,
                   float bottom,
                   bool opaque);
  // Shows the back buffer in the window; false when the window is gone.
  bool Present();

  ArgbSurface& back_buffer() { return back_buffer_; }

 private:
  const nyx_os::WindowId window_;
  ArgbSurface back_buffer_;
  // Scaled picture of a translucent texture before it is blended.
  std::vector<uint8_t> scratch_;
  Level level_ = kOk;
};

}  // namespace webrtc
