#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/neteq_network_statistics.h"

namespace webrtc {

class DelayManager;
class PlayoutDecider;

// Counts concealment, time stretching, zeros, discards, losses and redundant
// decoding, and the packets' waiting times; turns them into rates on request.
class NetEqStatistics {
 public:
  static constexpr size_t kLenWaitingTimes = 100;

  NetEqStatistics();
  virtual ~NetEqStatistics() {}

  void ResetLossCounters();
  void ResetOperationCounters();
  void ExpandedVoiceSamples(int num_samples) { expanded_voice_samples_ += num_samples; }
  void ExpandedNoiseSamples(int num_samples) { expanded_noise_samples_ += num_samples; }
  void PreemptiveExpandedSamples(int num_samples) { preemptive_samples_ += num_samples; }
  void AcceleratedSamples(int num_samples) { accelerate_samples_ += num_samples; }
  void AddZeros(int num_samples) { added_zero_samples_ += num_samples; }
  void PacketsDiscarded(int num_packets) { discarded_packets_ += num_packets; }
  void LostSamples(int num_samples) { lost_timestamps_ += num_samples; }
  void SecondaryDecodedSamples(int num_samples) { secondary_decoded_samples_ += num_samples; }
  // |num_samples| more played; a minute without a report restarts the loss
  // counters.
  void IncreaseCounter(int num_samples, int sample_rate_hz);
  void StoreWaitingTime(int waiting_time_ms);
  void GetNetworkStatistics(int sample_rate_hz,
                            int num_samples_in_buffers,
                            int samples_per_packet,
                            const DelayManager& delay_manager,
                            const PlayoutDecider& decider,
                            NetEqNetworkStatistics* stats);
  // The stored waiting times in storage order; empties the ring.
  void WaitingTimes(std::vector<int>* waiting_times);

  // n / d in Q14, 1.0 at most.
  static uint16_t CalculateQ14Ratio(uint32_t numerator, uint32_t denominator);

 private:
  uint32_t preemptive_samples_;
  uint32_t accelerate_samples_;
  uint32_t added_zero_samples_;
  uint32_t expanded_voice_samples_;
  uint32_t expanded_noise_samples_;
  uint32_t discarded_packets_;
  uint32_t lost_timestamps_;
  uint32_t timestamps_since_last_report_;
  int waiting_times_[kLenWaitingTimes];
  size_t len_waiting_times_;
  size_t next_waiting_time_index_;
  uint32_t secondary_decoded_samples_;

  NetEqStatistics(const NetEqStatistics&) = delete;
  NetEqStatistics& operator=(const NetEqStatistics&) = delete;
};

}  // namespace webrtc
