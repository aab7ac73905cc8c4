#include "webrtc/modules/bitrate_controller/send_side_rate_estimator.h"

#include <math.h>

#include <algorithm>

#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

namespace {
const int64_t kBweIncreaseIntervalMs = 1000;
const int64_t kBweDecreaseIntervalMs = 300;
const int64_t kStartPhaseMs = 2000;
const int64_t kBweConverganceTimeMs = 20000;
const int kLimitNumPackets = 20;
const uint32_t kDefaultMinBitrateBps = 10000;
const uint32_t kDefaultMaxBitrateBps = 1000000000;

struct RampUpThreshold {
  int bitrate_kbps;
  const char* histogram;
};
const RampUpThreshold kRampUpThresholds[] = {
    {500, "WebRTC.BWE.RampUpTimeTo500kbpsInMs"},
    {1000, "WebRTC.BWE.RampUpTimeTo1000kbpsInMs"},
    {2000, "WebRTC.BWE.RampUpTimeTo2000kbpsInMs"}};

void ReportCounts(const char* name, int sample, int min, int max) {
  metrics::AddHistogramSample(metrics::GetCountsHistogram(name, min, max, 50),
                              name, sample);
}
}  // namespace

uint32_t SendSideRateEstimator::TfrcRate(int64_t rtt_ms, uint8_t loss) {
  // A negative round-trip time would make the rate negative; no RTCP
  // receiver reports one, but the cast below must never see it.
  if (rtt_ms <= 0 || loss == 0)
    return 0;
  // RFC 5348 with one packet acknowledged per ACK and t_RTO = 4 R.
  const double R = static_cast<double>(rtt_ms) / 1000;
  const int b = 1;
  const double t_RTO = 4.0 * R;
  const double p = static_cast<double>(loss) / 255;
  const double s = 1000;  // bytes per packet
  const double X =
      s / (R * sqrt(2 * b * p / 3) +
           (t_RTO * (3 * sqrt(3 * b * p / 8) * p * (1 + 32 * p * p))));
  return static_cast<uint32_t>(X * 8);
}

SendSideRateEstimator::SendSideRateEstimator()
    : lost_packets_since_last_loss_update_Q8_(0),
      expected_packets_since_last_loss_update_(0),
      bitrate_(0),
      min_bitrate_configured_(kDefaultMinBitrateBps),
      max_bitrate_configured_(kDefaultMaxBitrateBps),
      time_last_receiver_block_ms_(0),
      last_fraction_loss_(0),
      last_round_trip_time_ms_(0),
      bwe_incoming_(0),
      time_last_decrease_ms_(0),
      first_report_time_ms_(-1),
      initially_lost_packets_(0),
      bitrate_at_2_seconds_kbps_(0),
      uma_update_state_(kNoUpdate),
      rampup_uma_stats_updated_{false, false, false},
      active_(true) {}

SendSideRateEstimator::~SendSideRateEstimator() {}

void SendSideRateEstimator::SetSendBitrate(uint32_t bitrate) {
  bitrate_ = bitrate;
  // The history would otherwise hold the bitrate back at an older minimum.
  min_bitrate_history_.clear();
}

void SendSideRateEstimator::SetMinMaxBitrate(int min_bitrate, int max_bitrate) {
  min_bitrate_configured_ =
      std::max(static_cast<uint32_t>(std::max(min_bitrate, 0)), kDefaultMinBitrateBps);
  if (max_bitrate > 0) {
    max_bitrate_configured_ =
        std::max<uint32_t>(min_bitrate_configured_, static_cast<uint32_t>(max_bitrate));
  } else {
    max_bitrate_configured_ = kDefaultMaxBitrateBps;
  }
}

void SendSideRateEstimator::UpdateReceiverEstimate(uint32_t bandwidth) {
  bwe_incoming_ = bandwidth;
  active_ = true;
  bitrate_ = CapBitrateToThresholds(bitrate_);
}

void SendSideRateEstimator::UpdateReceiverBlock(uint8_t fraction_loss,
                                                int64_t rtt,
                                                int number_of_packets,
                                                int64_t now_ms) {
  if (first_report_time_ms_ == -1)
    first_report_time_ms_ = now_ms;
  last_round_trip_time_ms_ = rtt;

  if (number_of_packets > 0) {
    // Loss in 1/256 weighted by packets, folded in only once enough packets
    // make the fraction mean something.
    lost_packets_since_last_loss_update_Q8_ += fraction_loss * number_of_packets;
    expected_packets_since_last_loss_update_ += number_of_packets;
    if (expected_packets_since_last_loss_update_ < kLimitNumPackets)
      return;
    last_fraction_loss_ = static_cast<uint8_t>(
        lost_packets_since_last_loss_update_Q8_ /
        expected_packets_since_last_loss_update_);
    lost_packets_since_last_loss_update_Q8_ = 0;
    expected_packets_since_last_loss_update_ = 0;
  }
  time_last_receiver_block_ms_ = now_ms;
  UpdateEstimate(now_ms);
  UpdateStatistics(now_ms, rtt, (fraction_loss * number_of_packets) >> 8);
}

void SendSideRateEstimator::UpdateStatistics(int64_t now_ms,
                                             int64_t rtt,
                                             int lost_packets) {
  const int bitrate_kbps = static_cast<int>((bitrate_ + 500) / 1000);
  for (size_t i = 0; i < 3; ++i) {
    if (!rampup_uma_stats_updated_[i] &&
        bitrate_kbps >= kRampUpThresholds[i].bitrate_kbps) {
      ReportCounts(kRampUpThresholds[i].histogram,
                   static_cast<int>(now_ms - first_report_time_ms_), 1, 100000);
      rampup_uma_stats_updated_[i] = true;
    }
  }
  if (IsInStartPhase(now_ms)) {
    initially_lost_packets_ += lost_packets;
  } else if (uma_update_state_ == kNoUpdate) {
    uma_update_state_ = kFirstDone;
    bitrate_at_2_seconds_kbps_ = bitrate_kbps;
    ReportCounts("WebRTC.BWE.InitiallyLostPackets", initially_lost_packets_, 0, 100);
    ReportCounts("WebRTC.BWE.InitialRtt", static_cast<int>(rtt), 0, 2000);
    ReportCounts("WebRTC.BWE.InitialBandwidthEstimate", bitrate_at_2_seconds_kbps_,
                 0, 2000);
  } else if (uma_update_state_ == kFirstDone &&
             now_ms - first_report_time_ms_ >= kBweConverganceTimeMs) {
    uma_update_state_ = kDone;
    const int bitrate_diff_kbps =
        std::max(bitrate_at_2_seconds_kbps_ - bitrate_kbps, 0);
    ReportCounts("WebRTC.BWE.InitialVsConvergedDiff", bitrate_diff_kbps, 0, 2000);
  }
}

void SendSideRateEstimator::UpdateEstimate(int64_t now_ms) {
  // In the start phase, without loss, trust the receiver's estimate over
  // the slow loss-based ramp.
  if (last_fraction_loss_ == 0 && IsInStartPhase(now_ms) &&
      bwe_incoming_ > bitrate_) {
    bitrate_ = std::max(std::min(bwe_incoming_, max_bitrate_configured_),
                        min_bitrate_configured_);
    min_bitrate_history_.clear();
    min_bitrate_history_.push_back(std::make_pair(now_ms, bitrate_));
    return;
  }
  UpdateMinHistory(now_ms);
  if (time_last_receiver_block_ms_ != 0) {
    if (last_fraction_loss_ <= 5) {
      // Loss up to 2 %: grow 8 % from the smallest rate of the last second,
      // so that a rate just cut is not the base of the next increase.
      bitrate_ = static_cast<uint32_t>(min_bitrate_history_.front().second * 1.08 + 0.5);
      bitrate_ += 1000;
    } else if (last_fraction_loss_ <= 26) {
      // 2-10 %: hold.
    } else {
      // Above 10 %: cut by half the loss, at most once per 300 ms + rtt.
      if (now_ms - time_last_decrease_ms_ >=
          kBweDecreaseIntervalMs + last_round_trip_time_ms_) {
        time_last_decrease_ms_ = now_ms;
        bitrate_ = static_cast<uint32_t>(
            (bitrate_ * static_cast<double>(512 - last_fraction_loss_)) / 512.0);
        bitrate_ = std::max(bitrate_, TfrcRate(last_round_trip_time_ms_,
                                               last_fraction_loss_));
      }
    }
  }
  bitrate_ = CapBitrateToThresholds(bitrate_);
}

bool SendSideRateEstimator::IsInStartPhase(int64_t now_ms) const {
  return first_report_time_ms_ == -1 ||
         now_ms - first_report_time_ms_ < kStartPhaseMs;
}

void SendSideRateEstimator::UpdateMinHistory(int64_t now_ms) {
  // Front: the oldest entry of the last second; the queue's bitrates rise
  // towards the back, so the front is the smallest.
  while (!min_bitrate_history_.empty() &&
         now_ms - min_bitrate_history_.front().first + 1 > kBweIncreaseIntervalMs) {
    min_bitrate_history_.pop_front();
  }
  while (!min_bitrate_history_.empty() &&
         bitrate_ <= min_bitrate_history_.back().second) {
    min_bitrate_history_.pop_back();
  }
  min_bitrate_history_.push_back(std::make_pair(now_ms, bitrate_));
}

uint32_t SendSideRateEstimator::CapBitrateToThresholds(uint32_t bitrate) const {
  if (bwe_incoming_ > 0 && bitrate > bwe_incoming_)
    bitrate = bwe_incoming_;
  if (bitrate > max_bitrate_configured_)
    bitrate = max_bitrate_configured_;
  if (bitrate < min_bitrate_configured_)
    bitrate = min_bitrate_configured_;
  return bitrate;
}

void SendSideRateEstimator::CurrentEstimate(uint32_t* bitrate,
                                            uint8_t* loss,
                                            int64_t* rtt) const {
  *bitrate = bitrate_;
  *loss = last_fraction_loss_;
  *rtt = last_round_trip_time_ms_;
}

}  // namespace webrtc
