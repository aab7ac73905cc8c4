/*
 * Works out how many packets the buffer should hold, from how irregularly they arrive.
 * UpdateCounters advances the clocks between packets; Update turns the time since the last packet
 * into a count of packet lengths, adds it to a decaying histogram and takes as target the level
 * that few arrivals exceed. Delay peaks can raise the target, and the configured delays and buffer
 * size then bound it. Levels are in packets in Q8 (256 is one packet), histogram values in Q30.
 * SetPacketAudioLength supplies the length that the delay bounds need.
 */
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"

#include <stdlib.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"

namespace webrtc {

// The histogram has one bucket for each value from 0 to kMaxIat. The detector must not be null, as
// Reset uses it at once.
DelayManager::DelayManager(size_t max_packets_in_buffer,
                           PeakDelayTracker* peak_detector)
    : max_packets_in_buffer_(max_packets_in_buffer),
      iat_vector_(kMaxIat + 1, 0),
      peak_detector_(peak_detector) {
  Reset();
}

void DelayManager::ResetHistogram() {
  // 0.5, 0.25, 0.125 ... in Q30; sums to just under 1.0.
  uint16_t temp_prob = 0x4002;
  for (int& value : iat_vector_) {
    // Halved before use, so the first bucket gets 0x2001 << 16, about 0.5.
    temp_prob >>= 1;
    value = static_cast<int>(temp_prob) << 16;
  }
  base_target_level_ = 4;
  // Four packets, stored as 1024 in Q8.
  target_level_ = base_target_level_ << 8;
}

int DelayManager::Update(uint16_t sequence_number,
                         uint32_t timestamp,
                         int sample_rate_hz) {
  if (sample_rate_hz <= 0)
    return -1;
  // The first packet has nothing to be measured against and only sets the reference.
  if (!first_packet_received_) {
    packet_iat_count_ms_ = 0;
    last_seq_no_ = sequence_number;
    last_timestamp_ = timestamp;
    first_packet_received_ = true;
    return 0;
  }
  int packet_len_ms;
  // Both must be newer, which also keeps seq_diff from being zero. At 8 kHz a timestamp step of
  // 320 over two sequence numbers gives 160 samples, or 20 ms per packet.
  if (IsNewerTimestamp(timestamp, last_timestamp_) &&
      IsNewerSequenceNumber(sequence_number, last_seq_no_)) {
    const int64_t ts_diff = static_cast<uint32_t>(timestamp - last_timestamp_);
    const uint16_t seq_diff = static_cast<uint16_t>(sequence_number - last_seq_no_);
    packet_len_ms =
        static_cast<int>((ts_diff / seq_diff) * 1000 / sample_rate_hz);
  } else {
    // Reordered or repeated packets say nothing about the length, so the configured one is used;
    // if that is still 0 the statistics are skipped.
    packet_len_ms = packet_len_ms_;
  }
  if (packet_len_ms > 0) {
    int iat_packets = packet_iat_count_ms_ / packet_len_ms;
    if (streaming_mode_)
      UpdateCumulativeIatValue(iat_packets, sequence_number, packet_len_ms);
    if (IsNewerSequenceNumber(sequence_number,
                              static_cast<uint16_t>(last_seq_no_ + 1))) {
      // Packets are missing: they would have arrived in between.
      iat_packets -= static_cast<uint16_t>(sequence_number - last_seq_no_ - 1);
      iat_packets = std::max(iat_packets, 0);
    } else if (!IsNewerSequenceNumber(sequence_number, last_seq_no_)) {
      // A late packet counts as more delayed the further back it belongs: 9 arriving after 10 adds
      // 2, and a repeated 10 adds 1.
      iat_packets += static_cast<uint16_t>(last_seq_no_ + 1 - sequence_number);
    }
    // Keeps the value a valid histogram index.
    iat_packets = std::min(iat_packets, kMaxIat);
    UpdateHistogram(iat_packets);
    target_level_ = CalculateTargetLevel(iat_packets);
    if (streaming_mode_)
      target_level_ = std::max(target_level_, max_iat_cumulative_sum_);
    LimitTargetLevel();
  }
  last_seq_no_ = sequence_number;
  last_timestamp_ = timestamp;
  packet_iat_count_ms_ = 0;
  return 0;
}

// Tracks accumulated lateness for streaming mode, in Q8 packets. If packet 11 follows packet 10
// after 30 ms and packets last 20 ms, the sum grows by 384 - 256 - 2 = 126. The 2 is a small drift
// that lets the sum sink when arrivals are on time, and it never goes below zero.
void DelayManager::UpdateCumulativeIatValue(int /*iat_packets*/,
                                            uint16_t sequence_number,
                                            int packet_len_ms) {
  const int iat_q8 = (packet_iat_count_ms_ << 8) / packet_len_ms;
  iat_cumulative_sum_ +=
      iat_q8 - static_cast<int>(sequence_number - last_seq_no_) * 256 - 2;
  iat_cumulative_sum_ = std::max(iat_cumulative_sum_, 0);
  if (iat_cumulative_sum_ > max_iat_cumulative_sum_) {
    max_iat_cumulative_sum_ = iat_cumulative_sum_;
    max_timer_ms_ = 0;
  }
  // An old maximum is not dropped at once but shrinks by 2 with each update until a higher sum
  // restarts the timer.
  if (max_timer_ms_ > kMaxStreamingPeakPeriodMs)
    max_iat_cumulative_sum_ -= 2;
}

// Scales the old values by iat_factor_ (Q15) and gives the weight this frees to the observed
// bucket. With the factor at 0 after Reset, the first packet replaces the initial distribution
// completely.
void DelayManager::UpdateHistogram(size_t iat_packets) {
  int64_t sum = 0;
  for (int& value : iat_vector_) {
    value = static_cast<int>((static_cast<int64_t>(value) * iat_factor_) >> 15);
    sum += value;
  }
  const int add = (32768 - iat_factor_) << 15;
  iat_vector_[iat_packets] += add;
  sum += add;
  // Keep the probabilities summing to exactly 1.0 in Q30.
  int64_t diff = sum - (1 << 30);
  for (size_t i = 0; diff != 0 && i < iat_vector_.size(); ++i) {
    // A bucket changes by at most a sixteenth of its value, so the correction cannot make it
    // negative.
    const int64_t step =
        std::min<int64_t>(diff > 0 ? diff : -diff, iat_vector_[i] >> 4);
    if (diff > 0) {
      iat_vector_[i] -= static_cast<int>(step);
      diff -= step;
    } else {
      iat_vector_[i] += static_cast<int>(step);
      diff += step;
    }
  }
  // The factor climbs 0, 8187, 14327 and on until it settles at 32745. Early packets thus shape
  // the histogram quickly and later ones only slowly.
  iat_factor_ += (32748 - iat_factor_) >> 2;
}

// Starts with the probability of more than 0 packets and removes one bucket at a time until the
// rest is within the limit. The index reached is the base level, at least 1 and at most kMaxIat.
int DelayManager::CalculateTargetLevel(int iat_packets) {
  const int limit =
      streaming_mode_ ? kLimitProbabilityStreaming : kLimitProbability;
  int index = 0;
  int64_t sum = (1 << 30) - iat_vector_[0];
  do {
    ++index;
    sum -= iat_vector_[index];
  } while (sum > limit && index < kMaxIat);
  base_target_level_ = index;
  int target = index;
  // The detector must see every interval to follow the peaks, and it can only raise the target,
  // not lower it.
  if (peak_detector_->Update(iat_packets, index))
    target = std::max(target, peak_detector_->MaxPeakHeight());
  target = std::max(target, 1);
  target_level_ = target << 8;
  return target_level_;
}

void DelayManager::LimitTargetLevel() {
  // Taken before the bounds below, so it reflects the delay that the arrivals alone call for.
  least_required_delay_ms_ = (target_level_ * packet_len_ms_) >> 8;
  // The order sets the priority: the maximum delay overrides the minimum, the buffer size
  // overrides both, and one packet is the floor in the end. A minimum of 100 ms with 20 ms packets
  // means 1280, or five packets.
  if (packet_len_ms_ > 0 && minimum_delay_ms_ > 0)
    target_level_ =
        std::max(target_level_, (minimum_delay_ms_ << 8) / packet_len_ms_);
  if (maximum_delay_ms_ > 0 && packet_len_ms_ > 0)
    target_level_ =
        std::min(target_level_, (maximum_delay_ms_ << 8) / packet_len_ms_);
  // Three quarters of the buffer: 50 packets give 9600, or 37.5 packets.
  const int max_buffer_q8 =
      3 * (static_cast<int>(max_packets_in_buffer_) << 8) / 4;
  target_level_ = std::min(target_level_, max_buffer_q8);
  target_level_ = std::max(target_level_, 256);
}

// Zero or less is refused, as the length serves as a divisor. A valid call also restarts the
// interval measurement, so time counted so far is dropped.
int DelayManager::SetPacketAudioLength(int length_ms) {
  if (length_ms <= 0) {
    LOG(LS_ERROR) << "webrtc::DelayManager::SetPacketAudioLength: "
                  << "length_ms = " << length_ms;
    return -1;
  }
  packet_len_ms_ = length_ms;
  peak_detector_->SetPacketAudioLength(length_ms);
  packet_iat_count_ms_ = 0;
  last_pack_cng_or_dtmf_ = 1;
  return 0;
}

// Clears the statistics and the packet length, but the minimum and maximum delay set by the caller
// stay in force.
void DelayManager::Reset() {
  packet_len_ms_ = 0;
  streaming_mode_ = false;
  peak_detector_->Reset();
  ResetHistogram();
  iat_factor_ = 0;
  packet_iat_count_ms_ = 0;
  max_timer_ms_ = 0;
  iat_cumulative_sum_ = 0;
  max_iat_cumulative_sum_ = 0;
  last_pack_cng_or_dtmf_ = 1;
}

// The mean interval minus one packet, in parts per million: a mean of 1.5 packets gives 500000 and
// perfectly regular arrival about 0. Multiplying by 15625 and shifting by 7 + 11 bits equals
// 1000000 / 2^24.
int DelayManager::AverageIat() const {
  int64_t sum_q24 = 0;
  for (size_t i = 0; i < iat_vector_.size(); ++i)
    sum_q24 += static_cast<int64_t>(iat_vector_[i] >> 6) * static_cast<int64_t>(i);
  sum_q24 -= (1 << 24);
  return static_cast<int>(((sum_q24 >> 7) * 15625) >> 11);
}

bool DelayManager::PeakFound() const {
  return peak_detector_->PeakFound();
}

// Has to be called as time passes; without it every interval would measure as zero.
void DelayManager::UpdateCounters(int elapsed_time_ms) {
  packet_iat_count_ms_ += elapsed_time_ms;
  peak_detector_->IncrementCounter(elapsed_time_ms);
  max_timer_ms_ += elapsed_time_ms;
}

void DelayManager::BufferLimits(int* lower_limit, int* higher_limit) const {
  if (!lower_limit || !higher_limit) {
    LOG(LS_ERROR) << "webrtc::DelayManager::BufferLimits: "
                  << "NULL pointers supplied as input";
    return;
  }
  int window_20ms = 0x7FFF;
  // The upper limit lies at least 20 ms above the lower one. For a target of 1024 and 10 ms
  // packets the window is 512, giving limits of 768 and 1280. An unknown length leaves the window
  // very wide.
  if (packet_len_ms_ > 0)
    window_20ms = (20 << 8) / packet_len_ms_;
  *lower_limit = (target_level_ * 3) / 4;
  *higher_limit = std::max(target_level_, *lower_limit + window_20ms);
}

// The flag is 1 after comfort noise or DTMF and turns to -1 with the next other type; a flag of 0
// stays 0 until such a packet comes.
void DelayManager::LastDecoderType(int decoder_type) {
  if (decoder_type == kDecoderAVT || decoder_type == kDecoderCNGnb ||
      decoder_type == kDecoderCNGwb || decoder_type == kDecoderCNGswb32kHz ||
      decoder_type == kDecoderCNGswb48kHz) {
    last_pack_cng_or_dtmf_ = 1;
  } else if (last_pack_cng_or_dtmf_ != 0) {
    last_pack_cng_or_dtmf_ = -1;
  }
}

// A refused value leaves the old minimum in place. With 50 packets of 20 ms the buffer allows up
// to 750 ms; that check is skipped while the packet length is unknown.
bool DelayManager::SetMinimumDelay(int delay_ms) {
  if ((maximum_delay_ms_ > 0 && delay_ms > maximum_delay_ms_) ||
      (packet_len_ms_ > 0 &&
       delay_ms > 3 * static_cast<int>(max_packets_in_buffer_) *
                      packet_len_ms_ / 4)) {
    return false;
  }
  minimum_delay_ms_ = delay_ms;
  return true;
}

bool DelayManager::SetMaximumDelay(int delay_ms) {
  // Zero removes the maximum, which is why it skips the comparison with the minimum and the packet
  // length.
  if (delay_ms == 0) {
    maximum_delay_ms_ = 0;
    return true;
  }
  if (delay_ms < minimum_delay_ms_ || delay_ms < packet_len_ms_)
    return false;
  maximum_delay_ms_ = delay_ms;
  return true;
}

}  // namespace webrtc
