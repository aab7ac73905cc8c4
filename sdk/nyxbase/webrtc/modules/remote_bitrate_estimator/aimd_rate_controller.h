#pragma once

#include <stdint.h>

#include "webrtc/modules/remote_bitrate_estimator/include/bwe_defines.h"

namespace webrtc {

// Turns the usage state and the measured incoming bitrate into the
// receiver's estimate of what the sender may use: additive increase near
// the largest rate the path carried before, multiplicative increase far
// from it, a cut to 85 % of the incoming rate on over-use, hold on
// under-use. Owned by a remote estimator and called under its lock.
class AimdRateController {
 public:
  explicit AimdRateController(uint32_t min_bitrate_bps);
  virtual ~AimdRateController() {}

  bool ValidEstimate() const { return bitrate_is_initialized_; }
  uint32_t LatestEstimate() const { return current_bitrate_bps_; }
  uint32_t GetMinBitrate() const { return min_configured_bitrate_bps_; }
  // How often to tell the sender: the feedback stays near 5 % of the rate.
  int64_t GetFeedbackInterval() const;
  // Whether a new over-use may cut again already.
  bool TimeToReduceFurther(int64_t now_ms, uint32_t incoming_bitrate_bps) const;

  void SetMinMaxBitrate(uint32_t min_bitrate_bps, uint32_t max_bitrate_bps);
  void SetRtt(int64_t rtt_ms) { rtt_ = rtt_ms; }
  void Update(const RateControlSignal& input, int64_t now_ms);
  uint32_t UpdateBandwidthEstimate(int64_t now_ms);
  // An estimate from elsewhere (a successful probe), taken at once.
  void SetEstimate(int bitrate_bps, int64_t now_ms);

  // Exposed for tests of the increase rules.
  uint32_t AdditiveRateIncrease(int64_t now_ms, int64_t last_ms,
                                int64_t response_time_ms) const;
  uint32_t MultiplicativeRateIncrease(int64_t now_ms, int64_t last_ms,
                                      uint32_t current_bitrate_bps) const;
  float avg_max_bitrate_kbps() const { return avg_max_bitrate_kbps_; }
  // The signal the next change of bitrate will act on.
  const RateControlSignal& current_signal() const { return current_input_; }
  bool near_max() const { return rate_control_region_ == kRcNearMax; }

 private:
  enum RateControlState { kRcHold = 0, kRcIncrease = 1, kRcDecrease = 2 };
  enum RateControlRegion { kRcNearMax = 0, kRcMaxUnknown = 2 };

  uint32_t ChangeBitrate(uint32_t current_bitrate,
                         uint32_t incoming_bitrate,
                         int64_t now_ms);
  void UpdateMaxBitRateEstimate(float incoming_bit_rate_kbps);
  void ChangeState(const RateControlSignal& input, int64_t now_ms);

  uint32_t min_configured_bitrate_bps_;
  uint32_t max_configured_bitrate_bps_;
  uint32_t current_bitrate_bps_;
  float avg_max_bitrate_kbps_;
  float var_max_bitrate_kbps_;
  RateControlState rate_control_state_;
  RateControlRegion rate_control_region_;
  int64_t time_last_bitrate_change_;
  RateControlSignal current_input_;
  bool updated_;
  int64_t time_first_incoming_estimate_;
  bool bitrate_is_initialized_;
  float beta_;
  int64_t rtt_;
  bool in_experiment_;
};

}  // namespace webrtc
