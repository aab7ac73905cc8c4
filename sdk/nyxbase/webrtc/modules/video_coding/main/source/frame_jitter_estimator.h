#pragma once

// The jitter delay a receiver should add: frame delay is fitted against the
// change of frame size with a two-state Kalman filter (a slope for the
// transmission time per byte and an offset), the rest is tracked as noise,
// and the delay covers the largest frame plus the noise. With
// retransmissions the filtered round trip is added.

#include <stdint.h>

#include <deque>

#include "webrtc/modules/video_coding/main/source/round_trip_filter.h"

namespace webrtc {

class Clock;

class VCMFrameJitterEstimator {
 public:
  explicit VCMFrameJitterEstimator(const Clock* clock);
  virtual ~VCMFrameJitterEstimator();

  void Reset();
  void AddFrameSample(int64_t frame_delay_ms,
                      uint32_t frame_size_bytes,
                      bool incomplete_frame);
  void NoteRetransmittedFrame();
  void ResetNackCount();
  void SetRttMs(int64_t rtt_ms);
  int JitterMs(double rtt_multiplier);

  // For tests: the fitted slope and the frames' mean size.
  double slope() const { return theta_[0]; }
  double offset() const { return theta_[1]; }
  double noise_variance() const { return var_noise_; }
  double average_frame_size() const { return avg_frame_size_; }

 protected:
  // Whether the reduced delay for low frame rates applies; decided once.
  virtual bool LowRateExperimentEnabled();

 private:
  static constexpr int kFrameIntervalWindow = 30;

  void KalmanEstimateChannel(int64_t frame_delay_ms, int32_t delta_fs);
  void EstimateRandomJitter(double d_dt, bool incomplete_frame);
  double NoiseThreshold() const;
  double CalculateEstimate();
  double DeviationFromExpectedDelay(int64_t frame_delay_ms,
                                    int32_t delta_fs) const;
  double FrameRate() const;

  double theta_[2];
  double var_noise_;
  const double phi_;
  const double psi_;
  const uint32_t alpha_count_max_;
  const double theta_low_;
  const uint32_t nack_limit_;
  const int32_t num_std_dev_delay_outlier_;
  const int32_t num_std_dev_frame_size_outlier_;
  const double noise_std_devs_;
  const double noise_std_dev_offset_;
  double theta_cov_[2][2];
  double q_cov_[2][2];
  double avg_frame_size_;
  double var_frame_size_;
  double max_frame_size_;
  uint32_t fs_sum_;
  uint32_t fs_count_;
  int64_t last_update_us_;
  double prev_estimate_;
  uint32_t prev_frame_size_;
  double avg_noise_;
  uint32_t alpha_count_;
  double filter_jitter_estimate_;
  uint32_t startup_count_;
  uint32_t nack_count_;
  VCMRoundTripFilter rtt_filter_;
  std::deque<uint64_t> frame_intervals_us_;
  uint64_t frame_interval_sum_us_;
  int low_rate_experiment_;  // 0 undecided, 1 on, 2 off
  const Clock* clock_;
};

}  // namespace webrtc
