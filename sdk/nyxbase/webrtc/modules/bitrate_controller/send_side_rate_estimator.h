#pragma once

#include <stdint.h>

#include <deque>
#include <utility>

namespace webrtc {

// The sending bitrate one outgoing stream may use, as far as RTCP feedback
// tells: the receiver's estimate (REMB) caps it, the loss in receiver
// reports raises or lowers it, configured limits bound it. The send
// bitrate controller keeps one per SSRC and calls it under its lock.
class SendSideRateEstimator {
 public:
  SendSideRateEstimator();
  virtual ~SendSideRateEstimator();

  void SetSendBitrate(uint32_t bitrate);
  void SetMinMaxBitrate(int min_bitrate, int max_bitrate);
  void UpdateReceiverEstimate(uint32_t bandwidth);
  // |fraction_loss| in 1/256; |number_of_packets| since the last report.
  void UpdateReceiverBlock(uint8_t fraction_loss,
                           int64_t rtt,
                           int number_of_packets,
                           int64_t now_ms);
  void UpdateEstimate(int64_t now_ms);
  void CurrentEstimate(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) const;
  uint32_t GetMinBitrate() const { return min_bitrate_configured_; }
  void SetActive(bool active) { active_ = active; }
  bool IsActive() const { return active_; }

  // The TCP-friendly rate (bits per second) of 1000-byte packets at this
  // round-trip time and loss (1/256); 0 without either.
  static uint32_t TfrcRate(int64_t rtt_ms, uint8_t loss);

 private:
  enum StatisticsState { kNoUpdate = 0, kFirstDone = 1, kDone = 2 };

  bool IsInStartPhase(int64_t now_ms) const;
  void UpdateStatistics(int64_t now_ms, int64_t rtt, int lost_packets);
  void UpdateMinHistory(int64_t now_ms);
  uint32_t CapBitrateToThresholds(uint32_t bitrate) const;

  std::deque<std::pair<int64_t, uint32_t>> min_bitrate_history_;
  int lost_packets_since_last_loss_update_Q8_;
  int expected_packets_since_last_loss_update_;
  uint32_t bitrate_;
  uint32_t min_bitrate_configured_;
  uint32_t max_bitrate_configured_;
  int64_t time_last_receiver_block_ms_;
  uint8_t last_fraction_loss_;
  int64_t last_round_trip_time_ms_;
  uint32_t bwe_incoming_;
  int64_t time_last_decrease_ms_;
  int64_t first_report_time_ms_;
  int initially_lost_packets_;
  int bitrate_at_2_seconds_kbps_;
  StatisticsState uma_update_state_;
  bool rampup_uma_stats_updated_[3];
  bool active_;
};

}  // namespace webrtc
