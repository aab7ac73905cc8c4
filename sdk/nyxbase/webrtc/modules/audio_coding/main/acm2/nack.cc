/*
 * Keeps the sequence numbers skipped between received RTP packets and estimates how long remains
 * until each would be played. UpdateLastReceivedPacket removes arrivals, ages entries from late to
 * missing and adds new gaps. UpdateLastDecodedPacket drops what playout has passed and brings the
 * times up to date, and GetNackList filters the result against the round trip time. These steps
 * share nack_list_ and two reference points, the last received and the last decoded packet, so the
 * order in which the references move matters.
 */
#include "webrtc/modules/audio_coding/main/acm2/nack.h"

namespace webrtc {
namespace acm2 {

Nack::Nack(int nack_threshold_packets)
    : nack_threshold_packets_(nack_threshold_packets) {}

Nack::~Nack() {}

bool Nack::IsNewer(uint16_t a, uint16_t b) {
  const uint16_t diff = static_cast<uint16_t>(a - b);
  // At exactly half the number space both differences are 0x8000, so the larger value wins.
  // Without this tie-break neither number would be newer and the map would treat them as equal
  // keys.
  if (diff == 0x8000)
    return a > b;
  return diff != 0 && diff < 0x8000;
}

void Nack::UpdateSampleRate(int sample_rate_hz) {
  // Below 1 kHz the rate in kHz would be 0 and every time to play a
  // division by zero.
  if (sample_rate_hz < 1000)
    return;
  // Integer division: 44100 Hz becomes 44. Times already on the list keep their old values until a
  // newer packet is decoded.
  sample_rate_khz_ = sample_rate_hz / 1000;
}

uint32_t Nack::EstimateTimestamp(uint16_t sequence_number) const {
  // Counts forward from the last received packet, across wrap-around. With 10 received at
  // timestamp 0 and 320 samples per packet, 13 is 3 steps on and gets 960.
  const uint16_t steps =
      static_cast<uint16_t>(sequence_number - sequence_num_last_received_rtp_);
  return timestamp_last_received_rtp_ + steps * samples_per_packet_;
}

int64_t Nack::TimeToPlay(uint32_t timestamp) const {
  return static_cast<uint32_t>(timestamp - timestamp_last_decoded_rtp_) /
         sample_rate_khz_;
}

void Nack::UpdateLastReceivedPacket(uint16_t sequence_number,
                                    uint32_t timestamp) {
  if (!any_rtp_received_) {
    sequence_num_last_received_rtp_ = sequence_number;
    timestamp_last_received_rtp_ = timestamp;
    any_rtp_received_ = true;
    // Until something is decoded, the first received packet serves as the playout reference.
    if (!any_rtp_decoded_) {
      sequence_num_last_decoded_rtp_ = sequence_number;
      timestamp_last_decoded_rtp_ = timestamp;
    }
    return;
  }
  if (sequence_number == sequence_num_last_received_rtp_)
    return;
  // Done before the order check, because a late arrival is what fills a hole on the list.
  nack_list_.erase(sequence_number);
  // A late arrival changes nothing more.
  if (!IsNewer(sequence_number, sequence_num_last_received_rtp_))
    return;

  // Equal numbers have returned by now, so steps is at least 1 and can divide.
  const uint16_t steps =
      static_cast<uint16_t>(sequence_number - sequence_num_last_received_rtp_);
  // Averages over the gap: from 10 to 14 with 1280 samples between them gives 320.
  // EstimateTimestamp needs the new value when AddGap runs.
  samples_per_packet_ = (timestamp - timestamp_last_received_rtp_) / steps;
  // What the new number pushes out of reach goes first, so that the list
  // never spans half the number space, where its order would break.
  RemoveUpTo(
      static_cast<uint16_t>(sequence_number - max_nack_list_size_ - 1));

  const uint16_t threshold_seq =
      static_cast<uint16_t>(sequence_number - nack_threshold_packets_);
  for (auto& entry : nack_list_) {
    // The list runs from oldest to newest, so the first entry that is not old enough ends the
    // pass. With threshold 2 and 15 arriving, 11 and 12 turn missing and 13 stays late.
    if (!IsNewer(threshold_seq, entry.first))
      break;
    entry.second.is_missing = true;
  }
  // Must precede the two assignments below, since the gap is measured from the previous packet.
  AddGap(sequence_number);

  sequence_num_last_received_rtp_ = sequence_number;
  timestamp_last_received_rtp_ = timestamp;
  LimitListSize();
}

void Nack::AddGap(uint16_t sequence_number) {
  const uint16_t gap = static_cast<uint16_t>(
      sequence_number - sequence_num_last_received_rtp_ - 1);
  if (gap == 0)
    return;
  // Only the newest numbers of a long jump could stay on the list: adding
  // the rest only to trim them would cost up to 32767 insertions.
  uint16_t first = static_cast<uint16_t>(sequence_num_last_received_rtp_ + 1);
  // A jump from 0 to 1000 with a maximum of 500 starts at 500 and adds 500 to 999.
  if (gap > max_nack_list_size_)
    first = static_cast<uint16_t>(sequence_number - max_nack_list_size_);
  const uint16_t threshold_seq =
      static_cast<uint16_t>(sequence_number - nack_threshold_packets_);
  // Compares with != because the range may run through 65535 to 0.
  for (uint16_t n = first; n != sequence_number; ++n) {
    const uint32_t ts = EstimateTimestamp(n);
    nack_list_[n] = NackElement{TimeToPlay(ts), ts, IsNewer(threshold_seq, n)};
  }
}

void Nack::RemoveUpTo(uint16_t up_to) {
  while (!nack_list_.empty() && !IsNewer(nack_list_.begin()->first, up_to))
    nack_list_.erase(nack_list_.begin());
}

void Nack::LimitListSize() {
  RemoveUpTo(static_cast<uint16_t>(sequence_num_last_received_rtp_ -
                                   max_nack_list_size_ - 1));
}

void Nack::UpdateLastDecodedPacket(uint16_t sequence_number,
                                   uint32_t timestamp) {
  // The first decode is taken even if its number equals the reference set by the first received
  // packet; otherwise it would count as a repeat.
  if (IsNewer(sequence_number, sequence_num_last_decoded_rtp_) ||
      !any_rtp_decoded_) {
    sequence_num_last_decoded_rtp_ = sequence_number;
    timestamp_last_decoded_rtp_ = timestamp;
    RemoveUpTo(sequence_number);
    for (auto& entry : nack_list_)
      entry.second.time_to_play_ms = TimeToPlay(entry.second.estimated_timestamp);
  } else {
    // The same packet again: 10 ms more of it were played.
    while (!nack_list_.empty() &&
           nack_list_.begin()->second.time_to_play_ms <= 10) {
      nack_list_.erase(nack_list_.begin());
    }
    for (auto& entry : nack_list_)
      entry.second.time_to_play_ms -= 10;
    // Moves the reference by the same 10 ms (160 samples at 16 kHz), so gaps added later get times
    // consistent with the reduced ones.
    timestamp_last_decoded_rtp_ += 10 * sample_rate_khz_;
  }
  any_rtp_decoded_ = true;
}

std::vector<uint16_t> Nack::GetNackList(int64_t round_trip_time_ms) const {
  std::vector<uint16_t> list;
  for (const auto& entry : nack_list_) {
    if (entry.second.is_missing &&
        entry.second.time_to_play_ms > round_trip_time_ms) {
      list.push_back(entry.first);
    }
  }
  return list;
}

int Nack::SetMaxNackListSize(size_t max_nack_list_size) {
  if (max_nack_list_size == 0 || max_nack_list_size > kNackListSizeLimit)
    return -1;
  max_nack_list_size_ = max_nack_list_size;
  LimitListSize();
  return 0;
}

void Nack::Reset() {
  nack_list_.clear();
  sequence_num_last_received_rtp_ = 0;
  timestamp_last_received_rtp_ = 0;
  any_rtp_received_ = false;
  sequence_num_last_decoded_rtp_ = 0;
  timestamp_last_decoded_rtp_ = 0;
  any_rtp_decoded_ = false;
  // Back to the initial 48 kHz and 20 ms packets, so a stream at another rate needs
  // UpdateSampleRate again.
  sample_rate_khz_ = 48;
  samples_per_packet_ = 960;
}

std::vector<std::pair<uint16_t, Nack::NackElement>> Nack::Elements() const {
  return std::vector<std::pair<uint16_t, NackElement>>(nack_list_.begin(),
                                                       nack_list_.end());
}

}  // namespace acm2
}  // namespace webrtc
