#include "webrtc/modules/audio_coding/neteq/neteq_statistics.h"

#include <string.h>

#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"

namespace webrtc {

NetEqStatistics::NetEqStatistics()
    : preemptive_samples_(0),
      accelerate_samples_(0),
      added_zero_samples_(0),
      expanded_voice_samples_(0),
      expanded_noise_samples_(0),
      discarded_packets_(0),
      lost_timestamps_(0),
      timestamps_since_last_report_(0),
      len_waiting_times_(0),
      next_waiting_time_index_(0),
      secondary_decoded_samples_(0) {
  memset(waiting_times_, 0, sizeof(waiting_times_));
}

void NetEqStatistics::ResetLossCounters() {
  discarded_packets_ = 0;
  lost_timestamps_ = 0;
  timestamps_since_last_report_ = 0;
}

void NetEqStatistics::ResetOperationCounters() {
  preemptive_samples_ = 0;
  accelerate_samples_ = 0;
  added_zero_samples_ = 0;
  expanded_voice_samples_ = 0;
  expanded_noise_samples_ = 0;
  secondary_decoded_samples_ = 0;
}

void NetEqStatistics::IncreaseCounter(int num_samples, int sample_rate_hz) {
  timestamps_since_last_report_ += static_cast<uint32_t>(num_samples);
  if (sample_rate_hz > 0 &&
      timestamps_since_last_report_ >
          static_cast<uint32_t>(sample_rate_hz) * 60) {
    lost_timestamps_ = 0;
    timestamps_since_last_report_ = 0;
    discarded_packets_ = 0;
  }
}

void NetEqStatistics::StoreWaitingTime(int waiting_time_ms) {
  waiting_times_[next_waiting_time_index_] = waiting_time_ms;
  next_waiting_time_index_ = (next_waiting_time_index_ + 1) % kLenWaitingTimes;
  if (len_waiting_times_ < kLenWaitingTimes)
    ++len_waiting_times_;
}

uint16_t NetEqStatistics::CalculateQ14Ratio(uint32_t numerator,
                                            uint32_t denominator) {
  if (numerator == 0)
    return 0;
  if (numerator < denominator)
    return static_cast<uint16_t>((static_cast<uint64_t>(numerator) << 14) /
                                 denominator);
  return 1 << 14;
}

void NetEqStatistics::GetNetworkStatistics(int sample_rate_hz,
                                           int num_samples_in_buffers,
                                           int samples_per_packet,
                                           const DelayManager& delay_manager,
                                           const PlayoutDecider& decider,
                                           NetEqNetworkStatistics* stats) {
  if (sample_rate_hz <= 0 || !stats)
    return;
  stats->added_zero_samples = static_cast<int>(added_zero_samples_);
  stats->current_buffer_size_ms =
      static_cast<uint16_t>(num_samples_in_buffers * 1000 / sample_rate_hz);
  const int ms_per_packet =
      decider.packet_length_samples() / (sample_rate_hz / 1000);
  stats->preferred_buffer_size_ms =
      static_cast<uint16_t>(ms_per_packet * (delay_manager.TargetLevel() >> 8));
  stats->jitter_peaks_found = delay_manager.PeakFound() ? 1 : 0;
  stats->clockdrift_ppm = delay_manager.AverageIat();
  stats->packet_loss_rate =
      CalculateQ14Ratio(lost_timestamps_, timestamps_since_last_report_);
  const uint32_t discarded_samples =
      discarded_packets_ * static_cast<uint32_t>(samples_per_packet);
  stats->packet_discard_rate =
      CalculateQ14Ratio(discarded_samples, timestamps_since_last_report_);
  stats->accelerate_rate =
      CalculateQ14Ratio(accelerate_samples_, timestamps_since_last_report_);
  stats->preemptive_rate =
      CalculateQ14Ratio(preemptive_samples_, timestamps_since_last_report_);
  stats->expand_rate =
      CalculateQ14Ratio(expanded_voice_samples_ + expanded_noise_samples_,
                        timestamps_since_last_report_);
  stats->speech_expand_rate =
      CalculateQ14Ratio(expanded_voice_samples_, timestamps_since_last_report_);
  stats->secondary_decoded_rate = CalculateQ14Ratio(
      secondary_decoded_samples_, timestamps_since_last_report_);
  ResetLossCounters();
  ResetOperationCounters();
}

void NetEqStatistics::WaitingTimes(std::vector<int>* waiting_times) {
  if (!waiting_times)
    return;
  waiting_times->assign(waiting_times_, waiting_times_ + len_waiting_times_);
  memset(waiting_times_, 0, sizeof(waiting_times_));
  len_waiting_times_ = 0;
  next_waiting_time_index_ = 0;
}

}  // namespace webrtc
