#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;

// Copies of the RTP packets a sender built, kept so the pacer can send them
// later, NACKs can have them resent and padding can reuse them. A ring of
// slots in insertion order, looked up by sequence number, that grows (up to
// 9600 slots) rather than overwrite a packet still waiting to be sent. Every
// operation takes the history's lock; the sender's, pacer's and RTCP
// threads use it at once.
class RtpPacketHistory {
 public:
  static constexpr size_t kMaxCapacity = 9600;
  // Smallest request GetBestFittingPacket answers.
  static constexpr size_t kMinPacketRequestBytes = 50;

  explicit RtpPacketHistory(Clock* clock);
  ~RtpPacketHistory();

  // Enabling allocates |number_to_store| empty slots (purging what an
  // earlier enable stored); disabling frees everything.
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;

  // Stores a copy of |packet| unless |type| is kDontStore or the history is
  // disabled (both 0). -1 when |packet_length| exceeds the slot size (which
  // grows to |max_packet_length|). |dropped_unsent| (may be null) is set
  // when storing overwrote a packet that had never been sent: the history
  // was full at its limit, and that packet is lost.
  int32_t PutPacket(const uint8_t* packet, size_t packet_length,
                    size_t max_packet_length, int64_t capture_time_ms,
                    StorageType type, bool* dropped_unsent = nullptr);

  // Copies the packet with |sequence_number| into |packet| (1450 bytes)
  // and stamps its send time, unless it was sent within
  // |min_elapsed_time_ms| or |retransmit| asks for a packet stored as
  // never-retransmit. On entry |*packet_length| is the room in |packet|.
  bool GetPacketAndSetSendTime(uint16_t sequence_number,
                               int64_t min_elapsed_time_ms, bool retransmit,
                               uint8_t* packet, size_t* packet_length,
                               int64_t* stored_time_ms);

  // Stamps the send time of a packet that has none yet.
  bool SetSent(uint16_t sequence_number);

  // The stored packet whose length is closest to |*packet_length| (at least
  // 50 bytes asked; lowest slot on ties), for padding with payload.
  bool GetBestFittingPacket(uint8_t* packet, size_t* packet_length,
                            int64_t* stored_time_ms);

  // Slots allocated now (grows under load).
  size_t Capacity() const;

 private:
  void Allocate(size_t number_to_store);
  void Free();
  void VerifyAndAllocatePacketLength(size_t packet_length, uint32_t start_index);
  bool FindSeqNum(uint16_t sequence_number, int32_t* index) const;
  int FindBestFittingPacket(size_t size) const;

  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> critsect_;
  // Written under |critsect_|; a packet of a stream that keeps no history
  // reads it without the lock.
  std::atomic<bool> store_;
  uint32_t prev_index_;
  size_t max_packet_length_;

  std::vector<std::vector<uint8_t>> stored_packets_;
  std::vector<uint16_t> stored_seq_nums_;
  std::vector<size_t> stored_lengths_;
  std::vector<int64_t> stored_times_;
  std::vector<int64_t> stored_send_times_;
  // StorageType values, kept as bytes: a vector of the enum would be an
  // instantiation exported from the library.
  std::vector<uint8_t> stored_types_;
};

}  // namespace webrtc
