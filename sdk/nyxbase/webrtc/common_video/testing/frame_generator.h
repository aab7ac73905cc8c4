#pragma once

// Test frames for the video modules: a pattern that moves from frame to
// frame, with the frame number written into the top rows of luma as
// sixteen black or white blocks so that a frame can be recognised after
// coding, scaling or reordering. Any size works, odd ones included; the
// number is only written when the frame is at least 16 pixels wide and 2
// high.

#include <stdint.h>

#include "webrtc/common_video/video_frame.h"

namespace webrtc {
namespace test {

class FrameGenerator {
 public:
  FrameGenerator(int width, int height);

  // Frame 0, 1, 2 ... with RTP timestamps 90 kHz at 30 fps (3000 apart).
  VideoFrame NextFrame();
  // The frame |number| without moving on.
  VideoFrame Frame(uint16_t number) const;

  // The number written into |frame|, or -1 when it is too small to carry
  // one or the blocks are not clearly black or white.
  static int ReadFrameNumber(const VideoFrame& frame);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  const int width_;
  const int height_;
  uint16_t next_;
};

}  // namespace test
}  // namespace webrtc
