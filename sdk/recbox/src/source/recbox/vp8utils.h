#pragma once

// What a VP8 frame says of itself in its first bytes (the frame tag and,
// for a key frame, the start code and the picture size), read without a
// decoder.

#include <stddef.h>
#include <stdint.h>

namespace vp8 {

struct FrameInfo {
  bool keyFrame = false;
  // A key frame's picture size; 0 for other frames.
  int32_t width = 0;
  int32_t height = 0;
};

// False when |data| cannot be a VP8 frame: shorter than its header, a
// version above 3, a first partition that does not fit, or a key frame
// without its start code or with a picture side of 0.
bool ParseFrame(const uint8_t* data, size_t length, FrameInfo* info);

}  // namespace vp8
