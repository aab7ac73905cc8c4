#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

class PeakDelayTracker;

// Derives the target buffer level from a histogram of packet inter-arrival
// times (in packets), limited by the minimum and maximum delays and the
// packet queue's capacity. All arithmetic is fixed point.
class DelayManager {
 public:
  typedef std::vector<int> IATVector;

  DelayManager(size_t max_packets_in_buffer, PeakDelayTracker* peak_detector);
  virtual ~DelayManager() {}

  // Q30 probabilities of an inter-arrival time of 0..64 packets.
  virtual const IATVector& Histogram() const { return iat_vector_; }
  virtual int Update(uint16_t sequence_number,
                     uint32_t timestamp,
                     int sample_rate_hz);
  // Q8 packets.
  virtual int CalculateTargetLevel(int iat_packets);
  virtual int SetPacketAudioLength(int length_ms);
  virtual void Reset();
  // Average deviation of the inter-arrival time from one packet, in ppm.
  virtual int AverageIat() const;
  virtual bool PeakFound() const;
  virtual void UpdateCounters(int elapsed_time_ms);
  virtual void ResetPacketIatCount() { packet_iat_count_ms_ = 0; }
  // Q8 packets.
  virtual void BufferLimits(int* lower_limit, int* higher_limit) const;
  virtual int TargetLevel() const { return target_level_; }
  virtual void LastDecoderType(int decoder_type);
  virtual bool SetMinimumDelay(int delay_ms);
  virtual bool SetMaximumDelay(int delay_ms);
  virtual int LeastRequiredDelayMs() const { return least_required_delay_ms_; }
  virtual int BaseTargetLevel() const { return base_target_level_; }
  virtual void SetStreamingMode(bool mode) { streaming_mode_ = mode; }
  virtual int LastPacketCngOrDtmf() const { return last_pack_cng_or_dtmf_; }
  virtual void SetLastPacketCngOrDtmf(int value) { last_pack_cng_or_dtmf_ = value; }

  int packet_len_ms() const { return packet_len_ms_; }

 private:
  static constexpr int kLimitProbability = 53687091;           // 0.05 in Q30
  static constexpr int kLimitProbabilityStreaming = 536871;    // 0.0005 in Q30
  static constexpr int kMaxStreamingPeakPeriodMs = 600000;
  static constexpr int kMaxIat = 64;

  void ResetHistogram();
  void UpdateHistogram(size_t iat_packets);
  void LimitTargetLevel();
  void UpdateCumulativeIatValue(int iat_packets_unused,
                                uint16_t sequence_number,
                                int packet_len_ms);

  bool first_packet_received_ = false;
  const size_t max_packets_in_buffer_;
  IATVector iat_vector_;
  int iat_factor_ = 0;  // Q15
  int packet_iat_count_ms_ = 0;
  int base_target_level_ = 4;
  int target_level_ = 1024;  // Q8
  int packet_len_ms_ = 0;
  bool streaming_mode_ = false;
  uint16_t last_seq_no_ = 0;
  uint32_t last_timestamp_ = 0;
  int minimum_delay_ms_ = 0;
  int least_required_delay_ms_ = 1024;
  int maximum_delay_ms_ = 1024;
  int iat_cumulative_sum_ = 0;  // Q8
  int max_iat_cumulative_sum_ = 0;  // Q8
  int max_timer_ms_ = 0;
  PeakDelayTracker* peak_detector_;
  int last_pack_cng_or_dtmf_ = 1;

  DelayManager(const DelayManager&) = delete;
  DelayManager& operator=(const DelayManager&) = delete;
};

}  // namespace webrtc
