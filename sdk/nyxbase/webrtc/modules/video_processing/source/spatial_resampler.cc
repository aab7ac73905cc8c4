/*
 * Keeps a target size and scales I420 frames to it with a bilinear filter. The size has to be set
 * after construction or Reset, which leave it at 0 by 0, and ApplyResample tells whether a frame
 * differs from it.
 */
#include "webrtc/modules/video_processing/source/spatial_resampler.h"

namespace webrtc {

SpatialResampler::SpatialResampler()
    : resampling_mode_(kFastRescaling), target_width_(0), target_height_(0) {}

// With kNoRescaling the call succeeds but the size is not stored, so it has to be set again after
// a change of mode.
int32_t SpatialResampler::SetTargetFrameSize(int32_t width, int32_t height) {
  if (resampling_mode_ == kNoRescaling)
    return VPM_OK;
  if (width < 1 || height < 1)
    return VPM_PARAMETER_ERROR;
  target_width_ = width;
  target_height_ = height;
  return VPM_OK;
}

void SpatialResampler::Reset() {
  resampling_mode_ = kFastRescaling;
  target_width_ = 0;
  target_height_ = 0;
}

bool SpatialResampler::ApplyResample(int32_t width, int32_t height) const {
  if ((width == target_width_ && height == target_height_) ||
      resampling_mode_ == kNoRescaling) {
    return false;
  }
  return true;
}

int32_t SpatialResampler::ResampleFrame(const VideoFrame& in, VideoFrame* out) {
  if (resampling_mode_ == kNoRescaling)
    return VPM_OK;
  if (in.width() == target_width_ && in.height() == target_height_)
    return VPM_OK;
  int ret = scaler_.Set(in.width(), in.height(), target_width_, target_height_,
                        kI420, kI420, kScaleBilinearBoth);
  if (ret < 0)
    return ret;
  ret = scaler_.Scale(in, out);
  // The output carries the times of its source, also when scaling failed.
  out->set_timestamp(in.timestamp());
  out->set_render_time_ms(in.render_time_ms());
  if (ret != 0)
    return VPM_SCALE_ERROR;
  return VPM_OK;
}

}  // namespace webrtc
