#pragma once

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"

namespace webrtc {

// Maps the 90 kHz RTP timestamps of received video to local milliseconds.
// A two-parameter recursive least-squares filter tracks the sender's clock
// rate (ticks per millisecond) and the offset between the two clocks; a
// CUSUM detector notices sudden changes of the network delay and lets the
// offset move quickly when one happens. Safe to use from any thread.
class TimestampExtrapolator {
 public:
  explicit TimestampExtrapolator(int64_t start_ms);
  ~TimestampExtrapolator();

  // Forgets everything learnt; the next update starts a new estimate.
  void Reset(int64_t start_ms);

  // Feeds the arrival of a frame with |ts90khz| at local time |t_ms|.
  void Update(int64_t t_ms, uint32_t ts90khz);

  // The local time at which |timestamp90khz| is expected; -1 before the
  // first update. Advances the wrap state, like an update does.
  int64_t ExtrapolateLocalTime(uint32_t timestamp90khz);

 private:
  void ResetLocked(int64_t start_ms);
  // Extends |ts90khz| to 64 bits across the wraps seen so far.
  int64_t UnwrapLocked(uint32_t ts90khz);
  void CheckForWrapArounds(uint32_t ts90khz);
  bool DelayChangeDetection(double error);

  const std::unique_ptr<RWLockWrapper> lock_;
  double w_[2];
  double p_[2][2];
  int64_t start_ms_;
  int64_t prev_ms_;
  uint32_t first_timestamp_;
  int32_t wrap_arounds_;
  int64_t prev_unwrapped_timestamp_;
  int64_t prev_wrap_timestamp_;
  const double lambda_;
  bool first_after_reset_;
  uint32_t packet_count_;
  const uint32_t start_up_filter_delay_in_packets_;
  double detector_accumulator_pos_;
  double detector_accumulator_neg_;
  const double alarm_threshold_;
  const double acc_drift_;
  const double acc_max_error_;
  const double p11_;

  RTC_DISALLOW_COPY_AND_ASSIGN(TimestampExtrapolator);
};

}  // namespace webrtc
