#pragma once

// A smoothed round-trip time that follows sudden jumps and slow drifts
// within five samples instead of averaging them away.

#include <stdint.h>

namespace webrtc {

class VCMRoundTripFilter {
 public:
  VCMRoundTripFilter();

  void Reset();
  void AddSample(int64_t rtt_ms);
  // The largest round trip the filter holds, rounded.
  int64_t FilteredRttMs() const;
  // Whether a round trip was measured since the last reset.
  bool HasSample() const { return got_non_zero_update_; }

 private:
  static constexpr int kDetectThreshold = 5;

  bool JumpDetection(int64_t rtt_ms);
  bool DriftDetection(int64_t rtt_ms);
  void ShortRttFilter(const int64_t* samples, uint32_t count);

  bool got_non_zero_update_;
  double avg_rtt_;
  double var_rtt_;
  int64_t max_rtt_;
  uint32_t filt_fact_count_;
  const uint32_t filt_fact_max_;
  const double jump_std_devs_;
  const double drift_std_devs_;
  int32_t jump_count_;
  int32_t drift_count_;
  int64_t jump_buf_[kDetectThreshold];
  int64_t drift_buf_[kDetectThreshold];
};

}  // namespace webrtc
