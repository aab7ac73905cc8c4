#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"

namespace webrtc {

// The TMMBR requests received from one remote SSRC, each with its arrival
// time; the RTCP receiver keeps one per remote SSRC and gathers them into
// the candidate set when it recomputes the bounding set. Requests expire
// 25 s after they arrived. Not locked: the receiver's lock covers it.
class TmmbrRequestSet {
 public:
  static constexpr int64_t kTimeoutMs = 25000;
  // Packets announcing more entries than this are ignored.
  static constexpr size_t kMaxEntriesPerPacket = 200;

  // Whether a TMMBR or TMMBN packet with |bytes_left| bytes of entries is
  // small enough to be taken.
  static bool AcceptsPacket(size_t bytes_left) {
    return bytes_left / 8 <= kMaxEntriesPerPacket;
  }

  TmmbrRequestSet();
  ~TmmbrRequestSet();

  // One entry of a received TMMBR: stored only when it asks |main_ssrc|
  // (the media sender it was received by) with a bit rate above 0; a
  // request of an owner already there replaces the old one. True when
  // stored.
  bool AddRequest(uint32_t entry_ssrc, uint32_t main_ssrc,
                  uint32_t bitrate_kbps, uint32_t overhead, uint32_t owner,
                  int64_t now_ms);

  // Copies the requests that have not expired into |candidates| from index
  // |*index| on, without going past |max_index|, and advances |*index|.
  // Expired ones are removed on the way.
  void CollectCandidates(int64_t now_ms, TmmbrSet* candidates,
                         uint32_t* index, uint32_t max_index);

  uint32_t Length() const { return requests_.lengthOfSet(); }
  const TmmbrSet& Requests() const { return requests_; }
  // Forgets everything (the remote's RTCP timed out).
  void Clear();

 private:
  TmmbrSet requests_;
  std::vector<int64_t> arrival_ms_;
};

}  // namespace webrtc
