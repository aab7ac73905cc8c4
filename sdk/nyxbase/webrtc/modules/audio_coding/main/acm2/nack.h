#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

namespace webrtc {
namespace acm2 {

// The list of RTP sequence numbers of an audio stream that have not arrived,
// with the time each would be played, so that only those still worth a
// retransmission are requested. Sequence numbers are ordered with
// wrap-around. Used only under the receiver's lock.
class Nack {
 public:
  // The list never holds more than this many numbers.
  static constexpr int kNackListSizeLimit = 500;

  // A gap counts as missing once |nack_threshold_packets| newer packets
  // arrived; before that it is "late".
  explicit Nack(int nack_threshold_packets);
  ~Nack();

  void UpdateSampleRate(int sample_rate_hz);
  void UpdateLastReceivedPacket(uint16_t sequence_number, uint32_t timestamp);
  // Called once per 10 ms of playout with the last decoded packet.
  void UpdateLastDecodedPacket(uint16_t sequence_number, uint32_t timestamp);
  // The missing numbers, in order, whose time to play exceeds
  // |round_trip_time_ms|.
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const;
  // 0, or -1 for 0 or a size above kNackListSizeLimit.
  int SetMaxNackListSize(size_t max_nack_list_size);
  // Forgets the stream; the threshold and the maximum size stay.
  void Reset();

  // Whether |a| comes after |b| in RTP order.
  static bool IsNewer(uint16_t a, uint16_t b);

  struct NackElement {
    int64_t time_to_play_ms;
    uint32_t estimated_timestamp;
    bool is_missing;
  };
  // The list as it stands, first the oldest number.
  std::vector<std::pair<uint16_t, NackElement>> Elements() const;

 private:
  // Orders sequence numbers by RTP order, so the map survives wrap-around
  // (the list spans far less than half the number space).
  struct SeqLess {
    bool operator()(uint16_t a, uint16_t b) const { return IsNewer(b, a); }
  };
  typedef std::map<uint16_t, NackElement, SeqLess> NackList;

  uint32_t EstimateTimestamp(uint16_t sequence_number) const;
  int64_t TimeToPlay(uint32_t timestamp) const;
  void AddGap(uint16_t sequence_number);
  // Removes every number up to and including |up_to|.
  void RemoveUpTo(uint16_t up_to);
  void LimitListSize();

  const int nack_threshold_packets_;
  uint16_t sequence_num_last_received_rtp_ = 0;
  uint32_t timestamp_last_received_rtp_ = 0;
  bool any_rtp_received_ = false;
  uint16_t sequence_num_last_decoded_rtp_ = 0;
  uint32_t timestamp_last_decoded_rtp_ = 0;
  bool any_rtp_decoded_ = false;
  int sample_rate_khz_ = 48;
  uint32_t samples_per_packet_ = 960;
  NackList nack_list_;
  size_t max_nack_list_size_ = kNackListSizeLimit;
};

}  // namespace acm2
}  // namespace webrtc
