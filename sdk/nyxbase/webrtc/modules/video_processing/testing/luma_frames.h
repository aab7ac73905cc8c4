#pragma once

// Frames with a chosen luma for the processing module's tests and
// benchmark.

#include <stdint.h>
#include <string.h>

#include <functional>

#include "webrtc/common_video/video_frame.h"

namespace webrtc {
namespace test {

// A frame whose luma at (row, col) is |luma(row, col)|; chroma 128.
inline VideoFrame LumaFrame(int width,
                            int height,
                            const std::function<uint8_t(int, int)>& luma) {
  const int half_w = (width + 1) / 2;
  const int half_h = (height + 1) / 2;
  VideoFrame frame;
  frame.CreateEmptyFrame(width, height, width, half_w, half_w);
  uint8_t* y = frame.buffer(kYPlane);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col)
      y[row * width + col] = luma(row, col);
  }
  memset(frame.buffer(kUPlane), 128, half_w * half_h);
  memset(frame.buffer(kVPlane), 128, half_w * half_h);
  return frame;
}

// Luma of uniform noise from a seeded generator (the same seed gives the
// same frame).
inline VideoFrame NoiseFrame(int width, int height, uint32_t seed) {
  uint32_t state = seed * 2654435761u + 1;
  return LumaFrame(width, height, [&state](int, int) {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  });
}

}  // namespace test
}  // namespace webrtc
