#pragma once

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"

namespace webrtc {
namespace acm2 {

// Keeps an initial playout delay: while the requested amount of audio is not
// yet buffered the receiver plays silence, and packets that are missing or
// late are stood in for by sync packets (placeholders without audio that the
// jitter buffer accepts). Works on sequence numbers and timestamps only.
// Used only under the receiver's lock.
class InitialDelayManager {
 public:
  enum PacketType {
    kUndefinedPacket = 0,
    kCngPacket = 1,
    kAvtPacket = 2,
    kAudioPacket = 3,
    kSyncPacket = 4
  };

  // Numbers of one gap or one late run stood in for at most.
  static constexpr int kMaxSyncPackets = 500;

  // The sync packets to insert: the first one's header and receive
  // timestamp, each next one a sequence number and a step later.
  struct SyncStream {
    SyncStream();
    int num_sync_packets;
    WebRtcRTPHeader rtp_info;
    uint32_t receive_timestamp;
    uint32_t timestamp_step;
  };

  InitialDelayManager(int initial_delay_ms, int late_packet_threshold);

  // Records a received packet; fills |sync_stream| with the sync packets
  // that stand in for the numbers missing before it.
  void UpdateLastReceivedPacket(const WebRtcRTPHeader& rtp_info,
                                uint32_t receive_timestamp,
                                PacketType type,
                                bool new_codec,
                                int sample_rate_hz,
                                SyncStream* sync_stream);
  // Fills |sync_stream| with sync packets for packets overdue at
  // |timestamp_now| (receive clock).
  void LatePackets(uint32_t timestamp_now, SyncStream* sync_stream);
  // False when not buffering; else the timestamp to report.
  bool GetPlayoutTimestamp(uint32_t* playout_timestamp);
  void DisableBuffering() { buffering_ = false; }
  bool PacketBuffered() const { return last_packet_type_ != kUndefinedPacket; }
  bool buffering() const { return buffering_; }

 private:
  static constexpr uint8_t kInvalidPayloadType = 255;

  void RecordLastPacket(const WebRtcRTPHeader& rtp_info,
                        uint32_t receive_timestamp,
                        PacketType type);
  void UpdatePlayoutTimestamp(const RTPHeader& header, int sample_rate_hz);

  PacketType last_packet_type_;
  WebRtcRTPHeader last_packet_rtp_info_;
  uint32_t last_receive_timestamp_;
  uint32_t timestamp_step_;
  uint8_t audio_payload_type_;
  const int initial_delay_ms_;
  int buffered_audio_ms_;
  bool buffering_;
  uint32_t playout_timestamp_;
  const int late_packet_threshold_;
};

}  // namespace acm2
}  // namespace webrtc
