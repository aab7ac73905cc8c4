#pragma once

// Scales frames to the encoder's picture size.

#include <stdint.h>

#include "webrtc/common_video/scaler.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_processing/include/video_processing.h"

namespace webrtc {

class SpatialResampler {
 public:
  SpatialResampler();

  // 0 without effect in mode 0; -3 for a size that is not positive.
  int32_t SetTargetFrameSize(int32_t width, int32_t height);
  void SetInputFrameResampleMode(VideoFrameResampling mode) { resampling_mode_ = mode; }
  void Reset();
  // 0 with |out| scaled (or untouched when nothing is to be done), the
  // scaler's negative result, or -4 when scaling failed.
  int32_t ResampleFrame(const VideoFrame& in, VideoFrame* out);
  int32_t TargetWidth() const { return target_width_; }
  int32_t TargetHeight() const { return target_height_; }
  bool ApplyResample(int32_t width, int32_t height) const;

 private:
  VideoFrameResampling resampling_mode_;
  int32_t target_width_;
  int32_t target_height_;
  Scaler scaler_;
};

}  // namespace webrtc
