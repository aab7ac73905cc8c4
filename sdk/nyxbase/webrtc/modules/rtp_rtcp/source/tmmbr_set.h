#pragma once

#include <stdint.h>

#include <vector>

namespace webrtc {

// A set of temporary maximum bitrate tuples (bit rate in kbit/s, packet
// overhead in bytes, SSRC). It has a capacity (allocated entries) and a
// length (entries in use, the first ones); sets are reused and only grow.
class TmmbrSet {
 public:
  TmmbrSet();
  ~TmmbrSet();

  // Grows the capacity to |n| when smaller, zeroes every entry, length 0.
  void AllocateAndClear(uint32_t n);
  // Grows the capacity to |n| when smaller; entries are kept.
  void AllocateKeeping(uint32_t n);

  // |i| must be below the capacity; the length becomes at least i + 1.
  void SetEntry(uint32_t i, uint32_t bitrate_kbps, uint32_t overhead,
                uint32_t ssrc);
  void AddEntry(uint32_t bitrate_kbps, uint32_t overhead, uint32_t ssrc);
  void ClearEntry(uint32_t i);
  // Removes entry |i|, moving the later ones down; the capacity stays.
  void RemoveEntry(uint32_t i);
  void ClearSet() { length_ = 0; }

  uint32_t Bitrate(uint32_t i) const { return entries_[i].bitrate_kbps; }
  uint32_t Overhead(uint32_t i) const { return entries_[i].overhead; }
  uint32_t Ssrc(uint32_t i) const { return entries_[i].ssrc; }

  uint32_t lengthOfSet() const { return length_; }
  uint32_t sizeOfSet() const { return static_cast<uint32_t>(entries_.size()); }

 private:
  struct Entry {
    uint32_t bitrate_kbps;
    uint32_t overhead;
    uint32_t ssrc;
  };
  std::vector<Entry> entries_;
  uint32_t length_;
};

}  // namespace webrtc
