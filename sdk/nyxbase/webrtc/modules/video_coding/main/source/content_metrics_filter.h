#pragma once

// Averages of the content metrics: a recursive long-term average and a
// uniform short-term average since the last reset of the short term.

#include "webrtc/modules/video_coding/main/interface/content_metrics.h"

namespace webrtc {

class VCMContentMetricsFilter {
 public:
  VCMContentMetricsFilter();

  void UpdateFrameRate(float frame_rate);
  void UpdateContentData(const ContentMetrics* metrics);
  // The recursive averages.
  const ContentMetrics* LongTermAvgData() const { return &recursive_avg_; }
  // The uniform averages, or null when no frame came since the reset.
  const ContentMetrics* ShortTermAvgData();
  void Reset();
  void ResetShortTermAvgData();

 private:
  float recursive_avg_factor_;
  ContentMetrics recursive_avg_;
  float uniform_motion_sum_;
  float uniform_spatial_sum_;
  int frame_count_;
  ContentMetrics uniform_avg_;
};

}  // namespace webrtc
