/*
 * Takes a frame through temporal decimation, scaling and optional content analysis, in that order.
 * SetTargetResolution hands the size to the resampler and the rate to the decimator, and
 * PreprocessFrame applies both. A dropped frame goes no further than the decimator.
 */
#include "webrtc/modules/video_processing/source/frame_preprocessor.h"

namespace webrtc {

FramePreprocessor::FramePreprocessor()
    : content_metrics_(nullptr),
      spatial_resampler_(new SpatialResampler()),
      ca_(new ContentAnalysis()),
      vd_(new VideoDecimator()),
      enable_ca_(false),
      frame_cnt_(0) {}

FramePreprocessor::~FramePreprocessor() {}

void FramePreprocessor::Reset() {
  ca_->Release();
  vd_->Reset();
  // The metrics belong to ca_, so the pointer must not outlive the release above.
  content_metrics_ = nullptr;
  spatial_resampler_->Reset();
  enable_ca_ = false;
  frame_cnt_ = 0;
}

void FramePreprocessor::EnableTemporalDecimation(bool enable) {
  vd_->EnableTemporalDecimation(enable);
}

void FramePreprocessor::EnableContentAnalysis(bool enable) {
  enable_ca_ = enable;
}

void FramePreprocessor::SetInputFrameResampleMode(VideoFrameResampling mode) {
  spatial_resampler_->SetInputFrameResampleMode(mode);
}

int32_t FramePreprocessor::SetTargetResolution(uint32_t width,
                                               uint32_t height,
                                               uint32_t frame_rate) {
  if (width == 0 || height == 0 || frame_rate == 0)
    return VPM_PARAMETER_ERROR;
  // An error here returns before the decimator is reached, so its rate stays as it was.
  int32_t ret = spatial_resampler_->SetTargetFrameSize(
      static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (ret < 0)
    return ret;
  ret = vd_->SetTargetFrameRate(frame_rate);
  if (ret < 0)
    return ret;
  return VPM_OK;
}

uint32_t FramePreprocessor::DecimatedFrameRate() {
  return vd_->DecimatedFrameRate();
}

uint32_t FramePreprocessor::DecimatedWidth() const {
  return static_cast<uint32_t>(spatial_resampler_->TargetWidth());
}

uint32_t FramePreprocessor::DecimatedHeight() const {
  return static_cast<uint32_t>(spatial_resampler_->TargetHeight());
}

int32_t FramePreprocessor::PreprocessFrame(const VideoFrame& frame,
                                           VideoFrame** processed_frame) {
  if (frame.IsZeroSize())
    return VPM_PARAMETER_ERROR;

  // The frame is counted before the decision, so that dropped frames stay part of the incoming
  // rate.
  vd_->UpdateIncomingFrameRate();
  if (vd_->DropFrame())
    return VPM_DROP_FRAME;

  *processed_frame = nullptr;
  // |processed_frame| stays null when no scaling is needed; the input itself is then the frame to
  // use, as the analysis below does.
  if (spatial_resampler_->ApplyResample(frame.width(), frame.height())) {
    const int32_t ret =
        spatial_resampler_->ResampleFrame(frame, &resampled_frame_);
    if (ret != VPM_OK)
      return ret;
    *processed_frame = &resampled_frame_;
  }

  if (enable_ca_) {
    // Counts 0, 2, 4 are analysed; the frames between keep the metrics of the one before.
    if (frame_cnt_ % 2 == 0) {
      content_metrics_ = ca_->ComputeContentMetrics(
          *processed_frame ? **processed_frame : frame);
    }
    ++frame_cnt_;
  }
  return VPM_OK;
}

}  // namespace webrtc
