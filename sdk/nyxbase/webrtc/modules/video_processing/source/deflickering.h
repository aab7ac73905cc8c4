#pragma once

// Finds mains-lighting flicker (100 or 120 Hz seen through the camera's
// frame rate) in the sequence of frame means, and evens it out by mapping
// each frame's luma quantiles onto targets drawn from the last frames.

#include <stdint.h>

#include "webrtc/modules/video_processing/include/video_processing.h"

namespace webrtc {

class Deflicker {
 public:
  Deflicker();

  void Reset();
  // 0 (also when no flicker is seen and the frame stays as it is) or -1.
  int32_t ProcessFrame(VideoFrame* frame,
                       VideoProcessingModule::FrameStats* stats);

  uint32_t frame_rate_q4() const { return frame_rate_; }
  uint32_t mean_buffer_length() const { return mean_buffer_length_; }

 private:
  static constexpr int kMeanBufferLength = 32;
  static constexpr int kFrameHistorySize = 15;
  static constexpr int kNumProbs = 12;
  static constexpr int kNumQuants = kNumProbs + 2;
  static constexpr int kMaxOnlyLength = 5;

  int32_t PreDetection(uint32_t timestamp,
                       const VideoProcessingModule::FrameStats& stats);
  // 1 flicker, 0 none, 2 no estimate possible.
  int32_t DetectFlicker();

  uint32_t mean_buffer_length_;
  int32_t detection_state_;
  int32_t mean_buffer_[kMeanBufferLength];
  uint32_t timestamp_buffer_[kMeanBufferLength];
  uint32_t frame_rate_;
  uint8_t quant_hist_uw8_[kFrameHistorySize][kNumQuants];
};

}  // namespace webrtc
