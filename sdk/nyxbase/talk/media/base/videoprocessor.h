#pragma once

// A frame effect the capturer runs on every frame before delivery.

#include <stdint.h>

namespace cricket {

class VideoFrame;

class VideoProcessor {
 public:
  virtual ~VideoProcessor() {}
  // Sets |drop_frame| to drop the frame.
  virtual void OnFrame(uint32_t ssrc, VideoFrame* frame, bool* drop_frame) = 0;
};

}  // namespace cricket
