/*
 * Puts one lock in front of the video processing helpers and computes the luma statistics that two
 * of them are given. A caller fills a FrameStats with GetFrameStats, then passes it with the same
 * frame to Deflickering or BrightnessDetection; the rate, size and content calls go to the frame
 * preprocessor. The VideoProcessingModule functions here work on their arguments alone and take no
 * lock, while the member calls share the helpers' state and so run one at a time.
 */
#include "webrtc/modules/video_processing/source/video_processing_impl.h"

#include <string.h>

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {

// The caller owns the result and ends it with Destroy or a plain delete.
VideoProcessingModule* VideoProcessingModule::Create() {
  return new VideoProcessingModuleImpl();
}

// Null is fine, since delete ignores it.
void VideoProcessingModule::Destroy(VideoProcessingModule* module) {
  delete module;
}

// A zero num_pixels marks the statistics as unset; ValidFrameStats tests nothing else.
void VideoProcessingModule::ClearFrameStats(FrameStats* stats) {
  memset(stats->hist, 0, sizeof(stats->hist));
  stats->mean = 0;
  stats->sum = 0;
  stats->num_pixels = 0;
  stats->sub_sampling_width = 0;
  stats->sub_sampling_height = 0;
}

bool VideoProcessingModule::ValidFrameStats(const FrameStats& stats) {
  if (stats.num_pixels == 0) {
    webrtc::LogMessage(__FILE__, __LINE__, rtc::LS_WARNING).stream()
        << "Invalid frame stats.";
    return false;
  }
  return true;
}

// Counts luma values on a grid of pixels. The checks come before the clearing, so on
// VPM_PARAMETER_ERROR the caller's old statistics are untouched.
int32_t VideoProcessingModule::GetFrameStats(FrameStats* stats,
                                             const VideoFrame& frame) {
  if (stats == nullptr || frame.IsZeroSize() ||
      frame.buffer(kYPlane) == nullptr) {
    return VPM_PARAMETER_ERROR;
  }
  const int width = frame.width();
  const int height = frame.height();
  const int stride = frame.stride(kYPlane);
  // The last row needs only its width, not a full stride: 640x480 with stride 704 needs 704 * 479
  // + 640 = 337856 bytes. The cast keeps the product in 64 bits.
  if (frame.allocated_size(kYPlane) <
      static_cast<int64_t>(stride) * (height - 1) + width) {
    return VPM_PARAMETER_ERROR;
  }
  ClearFrameStats(stats);
  // Larger pictures are counted on fewer pixels; the statistics barely
  // change.
  const int64_t area = static_cast<int64_t>(width) * height;
  // The grid step is 1 << exponent in both directions: 1280x720 is read at every second pixel and
  // row, 1920x1080 at every fourth, which is one pixel in 16.
  uint8_t exponent = 0;
  if (area >= 640 * 480)
    exponent = 1;
  if (area >= 1920 * 1080)
    exponent = 2;
  stats->sub_sampling_width = exponent;
  stats->sub_sampling_height = exponent;
  const uint8_t* y = frame.buffer(kYPlane);
  for (int row = 0; row < height; row += 1 << exponent) {
    const uint8_t* line = y + static_cast<int64_t>(row) * stride;
    for (int col = 0; col < width; col += 1 << exponent) {
      ++stats->hist[line[col]];
      stats->sum += line[col];
    }
  }
  // Rounds up because the loops start at 0: a width of 641 with step 2 visits columns 0 to 640,
  // and (641 + 1) >> 1 gives the same 321.
  stats->num_pixels = static_cast<uint32_t>(
      ((width + (1 << exponent) - 1) >> exponent) *
      static_cast<int64_t>((height + (1 << exponent) - 1) >> exponent));
  stats->mean = stats->sum / stats->num_pixels;
  return VPM_OK;
}

VideoProcessingModuleImpl::VideoProcessingModuleImpl()
    : mutex_(CriticalSectionWrapper::CreateCriticalSection()) {}

VideoProcessingModuleImpl::~VideoProcessingModuleImpl() {}

// One lock spans the three resets, so no other call meets helpers that are only partly reset.
void VideoProcessingModuleImpl::Reset() {
  CriticalSectionScoped lock(mutex_.get());
  deflicker_.Reset();
  brightness_detection_.Reset();
  frame_pre_processor_.Reset();
}

// Works on the frame in place. When the picture is changed its statistics are cleared, so
// GetFrameStats must run again before they are used for BrightnessDetection.
int32_t VideoProcessingModuleImpl::Deflickering(VideoFrame* frame,
                                                FrameStats* stats) {
  CriticalSectionScoped lock(mutex_.get());
  return deflicker_.ProcessFrame(frame, stats);
}

int32_t VideoProcessingModuleImpl::BrightnessDetection(
    const VideoFrame& frame,
    const FrameStats& stats) {
  CriticalSectionScoped lock(mutex_.get());
  return brightness_detection_.ProcessFrame(frame, stats);
}

void VideoProcessingModuleImpl::EnableTemporalDecimation(bool enable) {
  CriticalSectionScoped lock(mutex_.get());
  frame_pre_processor_.EnableTemporalDecimation(enable);
}

int32_t VideoProcessingModuleImpl::SetTargetResolution(uint32_t width,
                                                       uint32_t height,
                                                       uint32_t frame_rate) {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.SetTargetResolution(width, height, frame_rate);
}

uint32_t VideoProcessingModuleImpl::DecimatedFrameRate() {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.DecimatedFrameRate();
}

uint32_t VideoProcessingModuleImpl::DecimatedWidth() const {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.DecimatedWidth();
}

uint32_t VideoProcessingModuleImpl::DecimatedHeight() const {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.DecimatedHeight();
}

void VideoProcessingModuleImpl::SetInputFrameResampleMode(
    VideoFrameResampling mode) {
  CriticalSectionScoped lock(mutex_.get());
  frame_pre_processor_.SetInputFrameResampleMode(mode);
}

// With VPM_OK, *processed_frame is null if the frame already had the target size; the input is
// then the frame to go on with.
int32_t VideoProcessingModuleImpl::PreprocessFrame(
    const VideoFrame& frame,
    VideoFrame** processed_frame) {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.PreprocessFrame(frame, processed_frame);
}

VideoContentMetrics* VideoProcessingModuleImpl::ContentMetrics() const {
  CriticalSectionScoped lock(mutex_.get());
  return frame_pre_processor_.ContentMetrics();
}

void VideoProcessingModuleImpl::EnableContentAnalysis(bool enable) {
  CriticalSectionScoped lock(mutex_.get());
  frame_pre_processor_.EnableContentAnalysis(enable);
}

}  // namespace webrtc
