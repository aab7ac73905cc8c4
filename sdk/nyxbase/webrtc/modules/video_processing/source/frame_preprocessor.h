/*
 * Joins a decimator, a resampler and a content analysis behind one interface. The targets are set
 * first, then frames are passed in one at a time, and the metrics are read afterwards.
 */
#pragma once

// The encoder's view of the processing module: decimation, scaling and,
// on every other frame, content analysis.

#include <stdint.h>

#include <memory>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_processing/include/video_processing.h"
#include "webrtc/modules/video_processing/source/content_analysis.h"
#include "webrtc/modules/video_processing/source/spatial_resampler.h"
#include "webrtc/modules/video_processing/source/video_decimator.h"

namespace webrtc {

class FramePreprocessor {
 public:
  FramePreprocessor();
  ~FramePreprocessor();

  void Reset();
  void EnableTemporalDecimation(bool enable);
  void SetInputFrameResampleMode(VideoFrameResampling mode);
  void EnableContentAnalysis(bool enable);
  int32_t SetTargetResolution(uint32_t width, uint32_t height, uint32_t frame_rate);
  uint32_t DecimatedFrameRate();
  uint32_t DecimatedWidth() const;
  uint32_t DecimatedHeight() const;
  // A scaled result points to resampled_frame_, which the next scaled frame overwrites, so the
  // caller does not own it.
  int32_t PreprocessFrame(const VideoFrame& frame, VideoFrame** processed_frame);
  // Null before the first analysis, after Reset, and when the last analysis refused its frame.
  VideoContentMetrics* ContentMetrics() const { return content_metrics_; }

 private:
  VideoContentMetrics* content_metrics_;
  VideoFrame resampled_frame_;
  std::unique_ptr<SpatialResampler> spatial_resampler_;
  std::unique_ptr<ContentAnalysis> ca_;
  std::unique_ptr<VideoDecimator> vd_;
  bool enable_ca_;
  // Advances only while the analysis is enabled, and not for dropped frames.
  uint32_t frame_cnt_;
};

}  // namespace webrtc
