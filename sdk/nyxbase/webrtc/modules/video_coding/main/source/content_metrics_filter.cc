/*
 * Keeps two averages of per-frame metrics: a recursive one whose weight follows the frame rate,
 * and plain sums that are divided by the frame count on request. Both take in the same frames, but
 * the short term can be restarted alone.
 */
#include "webrtc/modules/video_coding/main/source/content_metrics_filter.h"

namespace webrtc {

VCMContentMetricsFilter::VCMContentMetricsFilter() {
  Reset();
}

void VCMContentMetricsFilter::UpdateFrameRate(float frame_rate) {
  // Keeps the old factor and avoids dividing by zero. At 30 frames a second the factor becomes
  // 1000 / 300000, or 1/300.
  if (frame_rate <= 0.0f)
    return;
  // About ten seconds of frames.
  recursive_avg_factor_ = 1000.0f / (frame_rate * 10000.0f);
}

void VCMContentMetricsFilter::UpdateContentData(const ContentMetrics* m) {
  if (!m)
    return;
  const float f = recursive_avg_factor_;
  recursive_avg_.motion_magnitude =
      (1 - f) * recursive_avg_.motion_magnitude + f * m->motion_magnitude;
  recursive_avg_.spatial_pred_err =
      (1 - f) * recursive_avg_.spatial_pred_err + f * m->spatial_pred_err;
  recursive_avg_.spatial_pred_err_h =
      (1 - f) * recursive_avg_.spatial_pred_err_h + f * m->spatial_pred_err_h;
  recursive_avg_.spatial_pred_err_v =
      (1 - f) * recursive_avg_.spatial_pred_err_v + f * m->spatial_pred_err_v;
  uniform_motion_sum_ += m->motion_magnitude;
  uniform_spatial_sum_ += m->spatial_pred_err;
  frame_count_++;
}

const ContentMetrics* VCMContentMetricsFilter::ShortTermAvgData() {
  if (frame_count_ == 0)
    return nullptr;
  // Only these two fields are averaged here; the horizontal and vertical errors stay as Reset left
  // them.
  uniform_avg_.motion_magnitude = uniform_motion_sum_ / frame_count_;
  uniform_avg_.spatial_pred_err = uniform_spatial_sum_ / frame_count_;
  return &uniform_avg_;
}

void VCMContentMetricsFilter::Reset() {
  recursive_avg_ = ContentMetrics();
  uniform_avg_ = ContentMetrics();
  // Matches 15 frames a second until UpdateFrameRate gives a rate.
  recursive_avg_factor_ = 1.0f / 150.0f;
  ResetShortTermAvgData();
}

void VCMContentMetricsFilter::ResetShortTermAvgData() {
  uniform_motion_sum_ = 0.0f;
  uniform_spatial_sum_ = 0.0f;
  frame_count_ = 0;
}

}  // namespace webrtc
