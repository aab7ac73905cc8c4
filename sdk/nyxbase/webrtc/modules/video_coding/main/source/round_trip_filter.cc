/*
 * Smooths round-trip samples and reports their maximum. AddSample updates a running average and
 * variance, then lets JumpDetection and DriftDetection check whether the history still fits. Once
 * either has gathered kDetectThreshold samples, ShortRttFilter rebuilds average and maximum from
 * those alone.
 */
#include "webrtc/modules/video_coding/main/source/round_trip_filter.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace webrtc {
namespace {
const int64_t kMaxRttMs = 3000;
}  // namespace

VCMRoundTripFilter::VCMRoundTripFilter()
    : filt_fact_max_(35), jump_std_devs_(2.5), drift_std_devs_(3.5) {
  Reset();
}

void VCMRoundTripFilter::Reset() {
  got_non_zero_update_ = false;
  avg_rtt_ = 0;
  var_rtt_ = 0;
  max_rtt_ = 0;
  filt_fact_count_ = 1;
  jump_count_ = 0;
  drift_count_ = 0;
  for (int i = 0; i < kDetectThreshold; ++i) {
    jump_buf_[i] = 0;
    drift_buf_[i] = 0;
  }
}

void VCMRoundTripFilter::AddSample(int64_t rtt_ms) {
  // Zeros before the first real measurement mean "not known yet".
  if (!got_non_zero_update_) {
    if (rtt_ms == 0)
      return;
    got_non_zero_update_ = true;
  }
  if (rtt_ms > kMaxRttMs)
    rtt_ms = kMaxRttMs;
  // Weight of the old average: the first sample replaces it, the second counts half, and once the
  // count reaches its cap of 35 a new one counts 1/35.
  double filt_factor = 0;
  if (filt_fact_count_ > 1)
    filt_factor = static_cast<double>(filt_fact_count_ - 1) / filt_fact_count_;
  filt_fact_count_ = std::min(filt_fact_count_ + 1, filt_fact_max_);
  const double old_avg = avg_rtt_;
  const double old_var = var_rtt_;
  avg_rtt_ = filt_factor * avg_rtt_ + (1 - filt_factor) * rtt_ms;
  var_rtt_ = filt_factor * var_rtt_ +
             (1 - filt_factor) * (rtt_ms - avg_rtt_) * (rtt_ms - avg_rtt_);
  max_rtt_ = std::max(rtt_ms, max_rtt_);
  // max_rtt_ is not rolled back, so one high sample shows in FilteredRttMs() at once. A false from
  // JumpDetection also skips the drift check.
  if (!JumpDetection(rtt_ms) || !DriftDetection(rtt_ms)) {
    // The sample waits in a detection buffer instead.
    avg_rtt_ = old_avg;
    var_rtt_ = old_var;
  }
}

bool VCMRoundTripFilter::JumpDetection(int64_t rtt_ms) {
  const double diff_from_avg = avg_rtt_ - rtt_ms;
  if (fabs(diff_from_avg) > jump_std_devs_ * sqrt(var_rtt_)) {
    // The sign of jump_count_ holds the direction, positive for samples below the average, so a
    // change of direction restarts the buffer.
    const int diff_sign = diff_from_avg >= 0 ? 1 : -1;
    const int jump_count_sign = jump_count_ >= 0 ? 1 : -1;
    if (diff_sign != jump_count_sign)
      jump_count_ = 0;
    if (abs(jump_count_) < kDetectThreshold) {
      jump_buf_[abs(jump_count_)] = rtt_ms;
      jump_count_ += diff_sign;
    }
    if (abs(jump_count_) >= kDetectThreshold) {
      ShortRttFilter(jump_buf_, abs(jump_count_));
      // The rebuilt average now weighs as much as kDetectThreshold samples against the next one.
      filt_fact_count_ = kDetectThreshold + 1;
      jump_count_ = 0;
    } else {
      return false;
    }
  } else {
    jump_count_ = 0;
  }
  return true;
}

bool VCMRoundTripFilter::DriftDetection(int64_t rtt_ms) {
  // AddSample itself only raises the maximum; this lets it sink. With a deviation of 4 the limit
  // is 14, so a maximum of 120 over an average of 100 collects samples.
  if (max_rtt_ - avg_rtt_ > drift_std_devs_ * sqrt(var_rtt_)) {
    if (drift_count_ < kDetectThreshold) {
      drift_buf_[drift_count_] = rtt_ms;
      ++drift_count_;
    }
    if (drift_count_ >= kDetectThreshold) {
      ShortRttFilter(drift_buf_, drift_count_);
      filt_fact_count_ = kDetectThreshold + 1;
      drift_count_ = 0;
    }
  } else {
    drift_count_ = 0;
  }
  return true;
}

void VCMRoundTripFilter::ShortRttFilter(const int64_t* samples,
                                        uint32_t count) {
  if (count == 0)
    return;
  max_rtt_ = 0;
  avg_rtt_ = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (samples[i] > max_rtt_)
      max_rtt_ = samples[i];
    avg_rtt_ += samples[i];
  }
  avg_rtt_ = avg_rtt_ / static_cast<double>(count);
}

// Gives the maximum, not the average, and 0 until a non-zero sample arrived.
int64_t VCMRoundTripFilter::FilteredRttMs() const {
  return static_cast<int64_t>(max_rtt_ + 0.5);
}

}  // namespace webrtc
