#pragma once

#include <stdint.h>

#include "webrtc/modules/remote_bitrate_estimator/include/bwe_defines.h"

namespace webrtc {

// Whether the trial "WebRTC-AdaptiveBweThreshold" is on.
bool IsAdaptiveThresholdTrialEnabled();

// Compares the filter's offset, scaled by the number of deltas seen, with a
// threshold and decides the usage state; with the adaptive-threshold trial
// the threshold follows the offset. Called under its estimator's lock.
class OveruseThresholdDetector {
 public:
  explicit OveruseThresholdDetector(const OveruseFilterOptions& options);

  // The state after this delta; fewer than two deltas answer normal and
  // leave everything unchanged.
  UsageState Detect(double offset, double ts_delta, int num_of_deltas,
                    int64_t now_ms);
  UsageState State() const { return hypothesis_; }

  double threshold() const { return threshold_; }

 private:
  void UpdateThreshold(double modified_offset, int64_t now_ms);

  const OveruseFilterOptions options_;
  const bool adaptive_threshold_enabled_;
  double k_up_;
  double k_down_;
  double overusing_time_threshold_;
  double threshold_;
  int64_t last_update_ms_;
  double prev_offset_;
  double time_over_using_;
  int overuse_counter_;
  UsageState hypothesis_;
};

}  // namespace webrtc
