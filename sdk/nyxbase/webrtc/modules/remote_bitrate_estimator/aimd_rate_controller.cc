/*
 * Turns stored over-use signals into a bitrate estimate with a hold, increase and decrease state
 * machine. Update stores a signal and marks it pending; UpdateBandwidthEstimate then passes it
 * through ChangeBitrate, which consumes it, so a second call without a new signal leaves the
 * estimate alone. ChangeState picks the state first, since the arithmetic depends on it. Increases
 * are scaled by the time since the last recorded change, and cuts teach a running average of the
 * rate at which over-use occurred. That average later decides between additive and multiplicative
 * growth.
 */
#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_controller.h"

#include <math.h>

#include <algorithm>

#include "webrtc/modules/remote_bitrate_estimator/overuse_threshold_detector.h"

namespace webrtc {

namespace {
const int64_t kInitializationTimeMs = 5000;
const double kFramesPerSecond = 30.0;
const double kPacketSizeBits = 1200 * 8;
const int64_t kResponseTimeExtraMs = 100;
const uint32_t kMinIncreaseBps = 1000;
const int64_t kMinFeedbackIntervalMs = 200;
const int64_t kMaxFeedbackIntervalMs = 1000;
}  // namespace

// The estimate starts at the configured maximum. An average of -1 means that no maximum is known,
// and a change time of -1 that no change has been recorded.
AimdRateController::AimdRateController(uint32_t min_bitrate_bps)
    : min_configured_bitrate_bps_(min_bitrate_bps),
      max_configured_bitrate_bps_(30000000),
      current_bitrate_bps_(max_configured_bitrate_bps_),
      avg_max_bitrate_kbps_(-1.0f),
      var_max_bitrate_kbps_(0.4f),
      rate_control_state_(kRcHold),
      rate_control_region_(kRcMaxUnknown),
      time_last_bitrate_change_(-1),
      current_input_(kBwNormal, 0, 1.0),
      updated_(false),
      time_first_incoming_estimate_(-1),
      bitrate_is_initialized_(false),
      beta_(0.85f),
      rtt_(200),
      in_experiment_(IsAdaptiveThresholdTrialEnabled()) {}

// Only stores the limits; the current estimate is not clamped here, and the new values count from
// the next change.
void AimdRateController::SetMinMaxBitrate(uint32_t min_bitrate_bps,
                                          uint32_t max_bitrate_bps) {
  min_configured_bitrate_bps_ = min_bitrate_bps;
  max_configured_bitrate_bps_ = max_bitrate_bps;
}

int64_t AimdRateController::GetFeedbackInterval() const {
  // An 80-byte REMB at 5 % of the estimate. In double until clamped: an
  // estimate of 0 gives the longest interval instead of a cast of infinity.
  const double kRtcpSizeBits = 80 * 8;
  // At 20000 bps this is 640000 / 1000 = 640 ms. From 64000 bps up the 200 ms floor applies, and
  // at 12800 bps or less the 1000 ms ceiling.
  const double interval =
      floor(kRtcpSizeBits * 1000.0 / (0.05 * current_bitrate_bps_) + 0.5);
  return static_cast<int64_t>(
      std::min(std::max(interval, static_cast<double>(kMinFeedbackIntervalMs)),
               static_cast<double>(kMaxFeedbackIntervalMs)));
}

bool AimdRateController::TimeToReduceFurther(
    int64_t now_ms,
    uint32_t incoming_bitrate_bps) const {
  const int64_t bitrate_reduction_interval =
      std::max<int64_t>(std::min<int64_t>(rtt_, 200), 10);
  if (now_ms - time_last_bitrate_change_ >= bitrate_reduction_interval)
    return true;
  if (ValidEstimate()) {
    const int threshold = static_cast<int>(1.05 * incoming_bitrate_bps);
    // If more arrives than the estimate, the unsigned difference wraps and reads as a negative
    // int, so the test below fails. To pass, the estimate must exceed about 2.05 times the
    // incoming rate.
    const int bitrate_difference =
        static_cast<int>(LatestEstimate() - incoming_bitrate_bps);
    return bitrate_difference > threshold;
  }
  return false;
}

uint32_t AimdRateController::UpdateBandwidthEstimate(int64_t now_ms) {
  current_bitrate_bps_ = ChangeBitrate(
      current_bitrate_bps_, current_input_.incoming_bitrate, now_ms);
  return current_bitrate_bps_;
}

void AimdRateController::Update(const RateControlSignal& input, int64_t now_ms) {
  // Until the first estimate, wait for five seconds of incoming data and
  // then take the incoming rate as the start.
  if (!bitrate_is_initialized_) {
    if (time_first_incoming_estimate_ < 0) {
      if (input.incoming_bitrate > 0)
        time_first_incoming_estimate_ = now_ms;
    } else if (now_ms - time_first_incoming_estimate_ > kInitializationTimeMs &&
               input.incoming_bitrate > 0) {
      current_bitrate_bps_ = input.incoming_bitrate;
      bitrate_is_initialized_ = true;
    }
  }

  if (updated_ && current_input_.bw_state == kBwOverusing) {
    // An over-use not yet acted on is kept; only the measurements move.
    current_input_.noise_var = input.noise_var;
    current_input_.incoming_bitrate = input.incoming_bitrate;
  } else {
    updated_ = true;
    current_input_ = input;
  }
}

// The value serves as both the old estimate and the incoming rate, and the state of the last
// stored signal still applies: in the increase state the result is slightly above the value given,
// and a pending over-use is consumed by this call.
void AimdRateController::SetEstimate(int bitrate_bps, int64_t now_ms) {
  updated_ = true;
  bitrate_is_initialized_ = true;
  current_bitrate_bps_ = ChangeBitrate(static_cast<uint32_t>(bitrate_bps),
                                       static_cast<uint32_t>(bitrate_bps), now_ms);
}

// Returns the next estimate without storing it, so current_bitrate_bps_ remains the previous
// estimate throughout and the callers assign the result.
uint32_t AimdRateController::ChangeBitrate(uint32_t current_bitrate_bps,
                                           uint32_t incoming_bitrate_bps,
                                           int64_t now_ms) {
  if (!updated_)
    return current_bitrate_bps_;
  // Before initialization only over-use may act. Other signals stay pending, because updated_ is
  // cleared only below.
  if (!bitrate_is_initialized_ && current_input_.bw_state != kBwOverusing)
    return current_bitrate_bps_;
  updated_ = false;
  ChangeState(current_input_, now_ms);
  const float incoming_bitrate_kbps = incoming_bitrate_bps / 1000.0f;
  // The variance is stored divided by the average, so multiplying back gives a deviation in kbps.
  // With the average at -1 this is NaN: the increase case checks the average first, and the
  // comparison in the decrease case is then false.
  const float std_max_bit_rate =
      sqrtf(var_max_bitrate_kbps_ * avg_max_bitrate_kbps_);
  switch (rate_control_state_) {
    case kRcHold:
      break;

    case kRcIncrease:
      if (avg_max_bitrate_kbps_ >= 0 &&
          incoming_bitrate_kbps > avg_max_bitrate_kbps_ + 3 * std_max_bit_rate) {
        // The path carries more than it ever did: the old maximum is stale.
        rate_control_region_ = kRcMaxUnknown;
        avg_max_bitrate_kbps_ = -1.0f;
      }
      // kRcNearMax is set only together with a known average, and both are reset together.
      if (rate_control_region_ == kRcNearMax) {
        const int64_t response_time = rtt_ + kResponseTimeExtraMs;
        current_bitrate_bps += AdditiveRateIncrease(
            now_ms, time_last_bitrate_change_, response_time);
      } else {
        current_bitrate_bps += MultiplicativeRateIncrease(
            now_ms, time_last_bitrate_change_, current_bitrate_bps);
      }
      current_bitrate_bps =
          std::min(current_bitrate_bps, max_configured_bitrate_bps_);
      time_last_bitrate_change_ = now_ms;
      break;

    case kRcDecrease:
      if (incoming_bitrate_bps < min_configured_bitrate_bps_) {
        current_bitrate_bps = min_configured_bitrate_bps_;
      } else {
        // Cut below what actually arrives, so the queue drains.
        current_bitrate_bps =
            static_cast<uint32_t>(beta_ * incoming_bitrate_bps + 0.5);
        if (current_bitrate_bps > current_bitrate_bps_) {
          // Never raise the estimate on over-use.
          if (rate_control_region_ != kRcMaxUnknown) {
            // Used when 85 % of the incoming rate would still be a rise. With an estimate of
            // 850000, 1100000 arriving and an average of 900 kbps, 935000 is replaced by 765000.
            current_bitrate_bps = static_cast<uint32_t>(
                beta_ * avg_max_bitrate_kbps_ * 1000 + 0.5f);
          }
          current_bitrate_bps = std::min(current_bitrate_bps, current_bitrate_bps_);
        }
        rate_control_region_ = kRcNearMax;

        // A rate far below the average discards it, so the call below restarts from this rate
        // instead of moving only 5 % towards it.
        if (incoming_bitrate_kbps < avg_max_bitrate_kbps_ - 3 * std_max_bit_rate)
          avg_max_bitrate_kbps_ = -1.0f;
        UpdateMaxBitRateEstimate(incoming_bitrate_kbps);
      }
      // Back to hold, so the next normal signal restarts the clock before increasing, while
      // another over-use can cut again.
      rate_control_state_ = kRcHold;
      time_last_bitrate_change_ = now_ms;
      break;
  }
  // An estimate far above what arrives says nothing about the path: keep
  // the old one instead of running away.
  if ((incoming_bitrate_bps > 100000 || current_bitrate_bps > 150000) &&
      current_bitrate_bps > 1.5 * incoming_bitrate_bps) {
    current_bitrate_bps = current_bitrate_bps_;
    time_last_bitrate_change_ = now_ms;
  }
  return current_bitrate_bps;
}

uint32_t AimdRateController::MultiplicativeRateIncrease(
    int64_t now_ms,
    int64_t last_ms,
    uint32_t current_bitrate_bps) const {
  double alpha = 1.08;
  if (last_ms > -1) {
    // Capping at one second keeps a long gap between calls from causing a jump. After 500 ms the
    // factor is about 1.0392, which adds 39230 to 1000000.
    const int time_since_last_update_ms =
        std::min(static_cast<int>(now_ms - last_ms), 1000);
    alpha = pow(alpha, time_since_last_update_ms / 1000.0);
  }
  const uint32_t multiplicative_increase_bps = static_cast<uint32_t>(
      std::max(current_bitrate_bps * (alpha - 1.0), static_cast<double>(kMinIncreaseBps)));
  return multiplicative_increase_bps;
}

// Adds about one average packet per response time. At 600000 bps a frame has 20000 bits in 3
// packets, so a full response time adds 6666 and half of it 3333.
uint32_t AimdRateController::AdditiveRateIncrease(
    int64_t now_ms,
    int64_t last_ms,
    int64_t response_time_ms) const {
  double time_factor = 0.0;
  if (last_ms > 0) {
    time_factor = std::min(
        static_cast<double>(now_ms - last_ms) / response_time_ms, 1.0);
    if (in_experiment_)
      time_factor /= 2.0;
  }
  const double bits_per_frame = current_bitrate_bps_ / kFramesPerSecond;
  const double packets_per_frame = ceil(bits_per_frame / kPacketSizeBits);
  const double avg_packet_size_bits = bits_per_frame / packets_per_frame;
  // The minimum must stay the first argument: an estimate of 0 makes the packet size NaN, and
  // std::max then returns the first.
  const uint32_t additive_increase_bps = static_cast<uint32_t>(
      std::max(static_cast<double>(kMinIncreaseBps),
               time_factor * avg_packet_size_bits));
  return additive_increase_bps;
}

void AimdRateController::UpdateMaxBitRateEstimate(float incoming_bitrate_kbps) {
  const float alpha = 0.05f;
  if (avg_max_bitrate_kbps_ == -1.0f) {
    avg_max_bitrate_kbps_ = incoming_bitrate_kbps;
  } else {
    // With an average of 1000 and 900 arriving, the average becomes 995 and a variance of 0.4
    // about 0.83.
    avg_max_bitrate_kbps_ =
        (1 - alpha) * avg_max_bitrate_kbps_ + alpha * incoming_bitrate_kbps;
  }
  // The variance is normalised by the average so that one threshold serves
  // every rate.
  const float norm = std::max(avg_max_bitrate_kbps_, 1.0f);
  var_max_bitrate_kbps_ =
      (1 - alpha) * var_max_bitrate_kbps_ +
      alpha * (avg_max_bitrate_kbps_ - incoming_bitrate_kbps) *
          (avg_max_bitrate_kbps_ - incoming_bitrate_kbps) / norm;
  // The limits keep the deviation usable: at 1000 kbps it stays between 20 and 50 kbps.
  if (var_max_bitrate_kbps_ < 0.4f)
    var_max_bitrate_kbps_ = 0.4f;
  if (var_max_bitrate_kbps_ > 2.5f)
    var_max_bitrate_kbps_ = 2.5f;
}

void AimdRateController::ChangeState(const RateControlSignal& input,
                                     int64_t now_ms) {
  switch (current_input_.bw_state) {
    case kBwNormal:
      if (rate_control_state_ == kRcHold) {
        // Restarting the clock keeps the time spent in hold from counting towards the first
        // increase, which is therefore the 1000 bps minimum.
        time_last_bitrate_change_ = now_ms;
        rate_control_state_ = kRcIncrease;
      }
      break;
    case kBwOverusing:
      if (rate_control_state_ != kRcDecrease)
        rate_control_state_ = kRcDecrease;
      break;
    case kBwUnderusing:
      rate_control_state_ = kRcHold;
      break;
  }
  (void)input;
}

}  // namespace webrtc
