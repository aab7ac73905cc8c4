/*
 * Stores RTP packets in parallel vectors, where one index addresses the bytes, sequence number,
 * length, times and type of a single slot. PutPacket writes at prev_index_, which despite its name
 * is the next slot to fill, and steps it round the ring. GetPacketAndSetSendTime and SetSent
 * locate a slot through FindSeqNum and stamp its send time. Two zeros carry meaning: length 0
 * marks an empty slot, send time 0 a packet not sent yet. The private helpers take no lock
 * themselves and rely on the caller holding it.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

RtpPacketHistory::RtpPacketHistory(Clock* clock)
    : clock_(clock),
      critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      store_(false),
      prev_index_(0),
      max_packet_length_(0) {}

RtpPacketHistory::~RtpPacketHistory() {}

void RtpPacketHistory::SetStorePacketsStatus(bool enable,
                                             uint16_t number_to_store) {
  CriticalSectionScoped cs(critsect_.get());
  if (enable) {
    if (store_) {
      LOG(LS_WARNING) << "Purging packet history in order to re-set status.";
      // Allocate only resizes, and resize keeps existing elements, so without this purge the old
      // packets would survive a second enable.
      Free();
    }
    Allocate(number_to_store);
  } else {
    Free();
  }
}

// Serves both the first allocation and the growth in PutPacket: resize leaves filled slots
// untouched and gives new ones length 0 and send time 0. New packet buffers have no bytes yet, so
// VerifyAndAllocatePacketLength must size them before anything is copied in.
void RtpPacketHistory::Allocate(size_t number_to_store) {
  store_ = true;
  stored_packets_.resize(number_to_store);
  stored_seq_nums_.resize(number_to_store, 0);
  stored_lengths_.resize(number_to_store, 0);
  stored_times_.resize(number_to_store, 0);
  stored_send_times_.resize(number_to_store, 0);
  stored_types_.resize(number_to_store, kDontStore);
}

void RtpPacketHistory::Free() {
  if (!store_)
    return;
  stored_packets_.clear();
  stored_seq_nums_.clear();
  stored_lengths_.clear();
  stored_times_.clear();
  stored_send_times_.clear();
  stored_types_.clear();
  store_ = false;
  prev_index_ = 0;
  // Back to 0 so that the next PutPacket sizes the buffers afresh. A leftover 1500 would let
  // VerifyAndAllocatePacketLength return early and leave the new slots without room.
  max_packet_length_ = 0;
}

bool RtpPacketHistory::StorePackets() const {
  CriticalSectionScoped cs(critsect_.get());
  return store_;
}

size_t RtpPacketHistory::Capacity() const {
  CriticalSectionScoped cs(critsect_.get());
  return stored_packets_.size();
}

void RtpPacketHistory::VerifyAndAllocatePacketLength(size_t packet_length,
                                                     uint32_t start_index) {
  if (!store_)
    return;
  // A start index of 0 covers all slots, which are already large enough if this length is not a
  // new maximum. A nonzero start comes from growth, where the added slots need sizing whatever the
  // length.
  if (packet_length <= max_packet_length_ && start_index == 0)
    return;
  max_packet_length_ = std::max(packet_length, max_packet_length_);
  for (size_t i = start_index; i < stored_packets_.size(); ++i)
    stored_packets_[i].resize(max_packet_length_, 0);
}

int32_t RtpPacketHistory::PutPacket(const uint8_t* packet,
                                    size_t packet_length,
                                    size_t max_packet_length,
                                    int64_t capture_time_ms, StorageType type,
                                    bool* dropped_unsent) {
  if (dropped_unsent)
    *dropped_unsent = false;
  // Cheap exit without the lock. The flag is tested again once the lock is held, since
  // SetStorePacketsStatus may have freed the slots in between.
  if (type == kDontStore || !store_.load(std::memory_order_relaxed))
    return 0;
  CriticalSectionScoped cs(critsect_.get());
  if (!store_)
    return 0;
  VerifyAndAllocatePacketLength(max_packet_length, 0);
  // The lower bound of 4 covers the sequence number, which is read from bytes 2 and 3.
  if (packet_length > max_packet_length_ || packet_length < 4) {
    LOG(LS_WARNING) << "Failed to store RTP packet with length: "
                    << packet_length;
    return -1;
  }
  const uint16_t seq_num = ReadBigEndian16(packet + 2);

  // A packet still waiting in the pacer must not be overwritten: grow.
  if (stored_lengths_[prev_index_] != 0 &&
      stored_send_times_[prev_index_] == 0) {
    const size_t current_size = stored_packets_.size();
    if (current_size < kMaxCapacity) {
      // Grows by half: 4 slots become 6. The +1 matters for a single slot, where 1 * 3 / 2 is
      // still 1. Near the limit, 8614 would give 12921 and is cut to 9600.
      size_t expanded = std::max(current_size + 1, current_size * 3 / 2);
      expanded = std::min(expanded, kMaxCapacity);
      Allocate(expanded);
      VerifyAndAllocatePacketLength(max_packet_length,
                                    static_cast<uint32_t>(current_size));
      // Continues in the first added slot, leaving the unsent packet where it is. Slots are then
      // no longer strictly in sequence order, which is why FindSeqNum has a full scan to fall back
      // on.
      prev_index_ = static_cast<uint32_t>(current_size);
    } else {
      // At the limit the oldest slot goes even though it never left; its
      // sender must not count it as sent.
      LOG(LS_WARNING) << "Packet history full, dropping unsent packet "
                      << stored_seq_nums_[prev_index_];
      if (dropped_unsent)
        *dropped_unsent = true;
    }
  }

  memcpy(stored_packets_[prev_index_].data(), packet, packet_length);
  stored_seq_nums_[prev_index_] = seq_num;
  stored_lengths_[prev_index_] = packet_length;
  stored_times_[prev_index_] =
      capture_time_ms > 0 ? capture_time_ms : clock_->TimeInMilliseconds();
  // Marks the slot as unsent. A value left from the previous occupant would let the ring overwrite
  // this packet before it was sent.
  stored_send_times_[prev_index_] = 0;
  stored_types_[prev_index_] = static_cast<uint8_t>(type);

  ++prev_index_;
  if (prev_index_ >= stored_seq_nums_.size())
    prev_index_ = 0;
  return 0;
}

bool RtpPacketHistory::FindSeqNum(uint16_t sequence_number,
                                  int32_t* index) const {
  if (stored_seq_nums_.empty())
    return false;
  const int32_t size = static_cast<int32_t>(stored_seq_nums_.size());
  // prev_index_ is one past the newest packet, so a value of 0 puts the newest in the last slot.
  int32_t newest = static_cast<int32_t>(prev_index_) - 1;
  if (prev_index_ == 0)
    newest = size - 1;
  uint16_t candidate = stored_seq_nums_[newest];
  // Packets go in in sequence order, so the distance from the newest one
  // usually says where the packet lies. Counted from the newest slot itself:
  // right after the ring wrapped, "next index - 1" would be -1 and the newest
  // packet would be found at index -1.
  int32_t idx = newest - (static_cast<int32_t>(candidate) -
                          static_cast<int32_t>(sequence_number));
  // With 13 in newest slot 3, a request for 11 gives 3 - (13 - 11) = slot 1. The guess may fall
  // outside the ring, and it is only a guess: the number found there is compared with the wanted
  // one below.
  if (idx >= 0 && idx < size)
    candidate = stored_seq_nums_[idx];
  if (candidate != sequence_number) {
    // After a wrap of the ring, a growth or a wrap of the numbers.
    for (int32_t i = 0; i < size; ++i) {
      if (stored_seq_nums_[i] == sequence_number) {
        candidate = stored_seq_nums_[i];
        idx = i;
        break;
      }
    }
  }
  if (candidate == sequence_number && idx >= 0 && idx < size) {
    *index = idx;
    return true;
  }
  return false;
}

bool RtpPacketHistory::GetPacketAndSetSendTime(uint16_t sequence_number,
                                               int64_t min_elapsed_time_ms,
                                               bool retransmit,
                                               uint8_t* packet,
                                               size_t* packet_length,
                                               int64_t* stored_time_ms) {
  CriticalSectionScoped cs(critsect_.get());
  if (!store_)
    return false;
  int32_t index = 0;
  if (!FindSeqNum(sequence_number, &index)) {
    LOG(LS_WARNING) << "No match for getting seqNum " << sequence_number;
    return false;
  }
  const size_t length = stored_lengths_[index];
  // Empty slots carry sequence number 0, so a lookup of 0 can land on one that holds no packet.
  if (length == 0) {
    LOG(LS_WARNING) << "No match for getting seqNum " << sequence_number
                    << ", len " << length;
    return false;
  }
  // The caller's buffer must hold the packet.
  if (length > *packet_length) {
    LOG(LS_WARNING) << "Buffer too small for seqNum " << sequence_number
                    << ", len " << length;
    return false;
  }
  const int64_t now = clock_->TimeInMilliseconds();
  // The interval is measured from the last send, not from storing. A packet sent at 1000 with an
  // interval of 50 is refused at 1049 and given out at 1050. An interval of 0 or less skips the
  // test.
  if (min_elapsed_time_ms > 0 &&
      now - stored_send_times_[index] < min_elapsed_time_ms) {
    return false;
  }
  if (retransmit && stored_types_[index] == kDontRetransmit)
    return false;
  // Stamped only after all refusals, so a failed request neither restarts the resend interval nor
  // marks the packet as sent.
  stored_send_times_[index] = now;
  memcpy(packet, stored_packets_[index].data(), length);
  *packet_length = length;
  *stored_time_ms = stored_times_[index];
  return true;
}

bool RtpPacketHistory::SetSent(uint16_t sequence_number) {
  if (!store_.load(std::memory_order_relaxed))
    return false;
  CriticalSectionScoped cs(critsect_.get());
  if (!store_)
    return false;
  int32_t index = 0;
  if (!FindSeqNum(sequence_number, &index))
    return false;
  // An earlier stamp is kept, and false tells the caller that this call did not mark the packet.
  if (stored_send_times_[index] != 0)
    return false;
  stored_send_times_[index] = clock_->TimeInMilliseconds();
  return true;
}

int RtpPacketHistory::FindBestFittingPacket(size_t size) const {
  if (size < kMinPacketRequestBytes || stored_lengths_.empty())
    return -1;
  // Starts at the largest size_t, so the first filled slot wins whatever its distance.
  size_t min_diff = static_cast<size_t>(-1);
  int best = -1;
  for (size_t i = 0; i < stored_lengths_.size(); ++i) {
    if (stored_lengths_[i] == 0)
      continue;
    // The subtraction order follows the larger value because size_t cannot go negative. The chosen
    // packet may thus be shorter or longer than the size asked for.
    const size_t diff = stored_lengths_[i] > size ? stored_lengths_[i] - size
                                                  : size - stored_lengths_[i];
    // Strictly less, so on equal distance the earlier slot stays: for 400, a 300 in slot 0 beats a
    // 500 in slot 1.
    if (diff < min_diff) {
      min_diff = diff;
      best = static_cast<int>(i);
    }
  }
  return best;
}

bool RtpPacketHistory::GetBestFittingPacket(uint8_t* packet,
                                            size_t* packet_length,
                                            int64_t* stored_time_ms) {
  CriticalSectionScoped cs(critsect_.get());
  if (!store_)
    return false;
  const int index = FindBestFittingPacket(*packet_length);
  if (index < 0)
    return false;
  const size_t length = stored_lengths_[index];
  memcpy(packet, stored_packets_[index].data(), length);
  *packet_length = length;
  *stored_time_ms = stored_times_[index];
  return true;
}

}  // namespace webrtc
