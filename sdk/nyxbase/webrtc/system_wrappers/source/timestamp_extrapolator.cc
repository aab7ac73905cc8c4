#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

#include <algorithm>

namespace webrtc {

namespace {

// A wrap of the 32-bit timestamp is worth exactly 2^32 ticks.
const int64_t kWrapStep = int64_t{1} << 32;

// A gap in updates after which the old estimate is worthless.
const int64_t kResetAfterMs = 10000;

}  // namespace

TimestampExtrapolator::TimestampExtrapolator(int64_t start_ms)
    : lock_(RWLockWrapper::CreateRWLock()),
      lambda_(1),
      start_up_filter_delay_in_packets_(2),
      alarm_threshold_(60e3),
      acc_drift_(6600),  // In ticks: 73.33 ms.
      acc_max_error_(7000),
      p11_(1e10) {
  ResetLocked(start_ms);
}

TimestampExtrapolator::~TimestampExtrapolator() {}

void TimestampExtrapolator::Reset(int64_t start_ms) {
  WriteLockScoped cs(*lock_);
  ResetLocked(start_ms);
}

void TimestampExtrapolator::ResetLocked(int64_t start_ms) {
  start_ms_ = start_ms;
  prev_ms_ = start_ms_;
  first_timestamp_ = 0;
  w_[0] = 90.0;
  w_[1] = 0;
  p_[0][0] = 1;
  p_[1][1] = p11_;
  p_[0][1] = p_[1][0] = 0;
  first_after_reset_ = true;
  prev_unwrapped_timestamp_ = -1;
  prev_wrap_timestamp_ = -1;
  wrap_arounds_ = 0;
  packet_count_ = 0;
  detector_accumulator_pos_ = 0;
  detector_accumulator_neg_ = 0;
}

void TimestampExtrapolator::Update(int64_t t_ms, uint32_t ts90khz) {
  WriteLockScoped cs(*lock_);
  if (t_ms - prev_ms_ > kResetAfterMs) {
    ResetLocked(t_ms);
  } else {
    prev_ms_ = t_ms;
  }

  // Local time since the reset, in ms.
  const double t = static_cast<double>(t_ms - start_ms_);
  const int64_t unwrapped = UnwrapLocked(ts90khz);

  // A frame older than one already seen arrived out of order: it says
  // nothing about the clocks.
  if (prev_unwrapped_timestamp_ >= 0 && unwrapped < prev_unwrapped_timestamp_) {
    return;
  }

  if (first_after_reset_) {
    // Start the offset where the rate estimate puts the first frame.
    w_[1] = -w_[0] * t;
    first_timestamp_ = static_cast<uint32_t>(unwrapped);
    first_after_reset_ = false;
  }

  const double residual =
      (static_cast<double>(unwrapped) - static_cast<double>(first_timestamp_)) -
      t * w_[0] - w_[1];
  if (DelayChangeDetection(residual) &&
      packet_count_ >= start_up_filter_delay_in_packets_) {
    // The delay jumped: let the offset follow at once.
    p_[1][1] = p11_;
  }

  // Recursive least squares with forgetting factor lambda.
  double k[2];
  k[0] = p_[0][0] * t + p_[0][1];
  k[1] = p_[1][0] * t + p_[1][1];
  const double denom = lambda_ + t * k[0] + k[1];
  k[0] /= denom;
  k[1] /= denom;

  w_[0] += k[0] * residual;
  w_[1] += k[1] * residual;

  const double p00 =
      1 / lambda_ * (p_[0][0] - (k[0] * t * p_[0][0] + k[0] * p_[1][0]));
  const double p01 =
      1 / lambda_ * (p_[0][1] - (k[0] * t * p_[0][1] + k[0] * p_[1][1]));
  p_[1][0] = 1 / lambda_ * (p_[1][0] - (k[1] * t * p_[0][0] + k[1] * p_[1][0]));
  p_[1][1] = 1 / lambda_ * (p_[1][1] - (k[1] * t * p_[0][1] + k[1] * p_[1][1]));
  p_[0][0] = p00;
  p_[0][1] = p01;

  prev_unwrapped_timestamp_ = unwrapped;
  if (packet_count_ < start_up_filter_delay_in_packets_)
    packet_count_++;
}

int64_t TimestampExtrapolator::ExtrapolateLocalTime(uint32_t timestamp90khz) {
  // Exclusive even though it only reads the estimate: the wrap state moves.
  WriteLockScoped cs(*lock_);
  const int64_t unwrapped = UnwrapLocked(timestamp90khz);
  if (packet_count_ == 0)
    return -1;
  if (packet_count_ < start_up_filter_delay_in_packets_) {
    // Too few frames for a rate: assume the nominal 90 ticks per ms from
    // the last frame.
    return prev_ms_ +
           static_cast<int64_t>(
               static_cast<double>(unwrapped - prev_unwrapped_timestamp_) /
                   90.0 +
               0.5);
  }
  if (w_[0] < 1e-3)
    return start_ms_;
  const double time_since_start_ms =
      (static_cast<double>(unwrapped) - static_cast<double>(first_timestamp_) -
       w_[1]) /
      w_[0];
  return start_ms_ + static_cast<int64_t>(time_since_start_ms + 0.5);
}

int64_t TimestampExtrapolator::UnwrapLocked(uint32_t ts90khz) {
  CheckForWrapArounds(ts90khz);
  return static_cast<int64_t>(ts90khz) + wrap_arounds_ * kWrapStep;
}

void TimestampExtrapolator::CheckForWrapArounds(uint32_t ts90khz) {
  if (prev_wrap_timestamp_ == -1) {
    prev_wrap_timestamp_ = ts90khz;
    return;
  }
  const uint32_t prev = static_cast<uint32_t>(prev_wrap_timestamp_);
  if (ts90khz < prev) {
    // Smaller, but less than half the range ahead: the counter wrapped.
    if (static_cast<int32_t>(ts90khz - prev) > 0)
      wrap_arounds_++;
  } else if (static_cast<int32_t>(prev - ts90khz) > 0) {
    // Larger, but less than half the range behind: a late frame from
    // before the last wrap.
    wrap_arounds_--;
  }
  prev_wrap_timestamp_ = ts90khz;
}

bool TimestampExtrapolator::DelayChangeDetection(double error) {
  // CUSUM: sum the deviations beyond the allowed drift in both directions.
  error = std::max(std::min(error, acc_max_error_), -acc_max_error_);
  detector_accumulator_pos_ =
      std::max(detector_accumulator_pos_ + error - acc_drift_, 0.0);
  detector_accumulator_neg_ =
      std::min(detector_accumulator_neg_ + error + acc_drift_, 0.0);
  if (detector_accumulator_pos_ > alarm_threshold_ ||
      detector_accumulator_neg_ < -alarm_threshold_) {
    detector_accumulator_pos_ = 0;
    detector_accumulator_neg_ = 0;
    return true;
  }
  return false;
}

}  // namespace webrtc
