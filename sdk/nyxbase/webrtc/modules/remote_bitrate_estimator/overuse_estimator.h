#pragma once

#include <stdint.h>

#include <deque>
#include <utility>

#include "webrtc/modules/remote_bitrate_estimator/include/bwe_defines.h"

namespace webrtc {

// A two-state Kalman filter over group deltas: it estimates the trend of
// the queuing delay (the offset, in ms) and the noise around it. Called
// under its estimator's lock.
class OveruseEstimator {
 public:
  explicit OveruseEstimator(const OveruseFilterOptions& options);

  // One group delta: arrival delta (ms), send delta (ms), size delta
  // (bytes), and the detector's state before this delta.
  void Update(int64_t t_delta, double ts_delta, int size_delta,
              UsageState current_hypothesis);

  double offset() const { return offset_; }
  double noise_variance() const { return var_noise_; }
  unsigned int num_of_deltas() const { return num_of_deltas_; }
  double slope() const { return slope_; }

 private:
  double UpdateMinFramePeriod(double ts_delta);
  void UpdateNoiseEstimate(double residual, double ts_delta, bool stable_state);

  const OveruseFilterOptions options_;
  uint16_t num_of_deltas_;
  double slope_;
  double offset_;
  double prev_offset_;
  double E_[2][2];
  double process_noise_[2];
  double avg_noise_;
  double var_noise_;
  // The last 60 send deltas as a sliding-window minimum: (sequence number,
  // value) with values rising from front to back, so the front is the
  // smallest of the window without walking it.
  std::deque<std::pair<uint64_t, double>> ts_delta_min_;
  uint64_t ts_delta_count_;
  // pow() of the last noise update, reused while its inputs repeat (the
  // frame period rarely changes).
  double last_beta_exponent_;
  double last_beta_base_;
  double last_beta_;
};

}  // namespace webrtc
