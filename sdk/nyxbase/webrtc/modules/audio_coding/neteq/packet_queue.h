#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>

#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {

class DecoderRegistry;

// The received single-frame packets of one jitter buffer in playout order:
// one packet per timestamp, flushed when full or when the speech or
// comfort-noise payload type changes.
class PacketQueue {
 public:
  enum {
    kOK = 0,
    kFlushed = 1,
    kNotFound = 2,
    kBufferEmpty = 3,
    kInvalidPacket = 4,
    kInvalidPointer = 5
  };

  explicit PacketQueue(size_t max_packets) : max_packets_(max_packets) {}
  virtual ~PacketQueue();

  void Flush();
  bool Empty() const { return queue_.empty(); }
  // Takes |packet| in every case.
  int InsertPacket(NetEqPacket* packet);
  // Takes every packet of |packets|; the two payload types (255 = none) are
  // read and updated.
  int InsertPacketList(NetEqPacketList* packets,
                       DecoderRegistry* registry,
                       uint8_t* current_speech_payload_type,
                       uint8_t* current_cng_payload_type);
  int NextTimestamp(uint32_t* next_timestamp) const;
  int NextHigherTimestamp(uint32_t timestamp, uint32_t* next_timestamp) const;
  const RTPHeader* NextRtpHeader() const;
  // Removes and returns the first packet (caller owns it); later packets of
  // the same timestamp are deleted and counted in |discard_count|.
  NetEqPacket* GetNextPacket(int* discard_count);
  int DiscardNextPacket();
  int DiscardOldPackets(uint32_t timestamp_limit, uint32_t horizon_samples);
  int DiscardAllOldPackets(uint32_t timestamp_limit) {
    return DiscardOldPackets(timestamp_limit, 0);
  }
  int NumPacketsInBuffer() const { return static_cast<int>(queue_.size()); }
  int NumSamplesInBuffer(DecoderRegistry* registry, int last_decoded_length) const;
  void IncrementWaitingTimes(int blocks = 1);
  void BufferStat(int* num_packets, int* max_num_packets) const;

  static bool IsObsoleteTimestamp(uint32_t timestamp,
                                  uint32_t timestamp_limit,
                                  uint32_t horizon_samples);

 private:
  const size_t max_packets_;
  std::list<NetEqPacket*> queue_;

  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;
};

}  // namespace webrtc
