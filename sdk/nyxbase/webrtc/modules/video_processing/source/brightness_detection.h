#pragma once

// Warns about pictures that stay too dark or too bright for three frames
// in a row, from the luma statistics of each frame.

#include <stdint.h>

#include "webrtc/modules/video_processing/include/video_processing.h"

namespace webrtc {

class BrightnessDetector {
 public:
  BrightnessDetector() { Reset(); }

  void Reset() {
    frame_cnt_bright_ = 0;
    frame_cnt_dark_ = 0;
  }
  // 0, 1 (dark), 2 (bright) or -3 for a frame without buffer or invalid
  // statistics.
  int32_t ProcessFrame(const VideoFrame& frame,
                       const VideoProcessingModule::FrameStats& stats);

 private:
  uint32_t frame_cnt_bright_;
  uint32_t frame_cnt_dark_;
};

}  // namespace webrtc
