/*
 * Stores what one remote asked for as tuples in requests_, with arrival_ms_ matched to them by
 * index, so adding, replacing and removing must touch both. Expiry has no timer: old requests go
 * only when CollectCandidates walks the set, and Length can count them until then.
 */
#include "webrtc/modules/rtp_rtcp/source/tmmbr_request_set.h"

namespace webrtc {

TmmbrRequestSet::TmmbrRequestSet() {}

TmmbrRequestSet::~TmmbrRequestSet() {}

bool TmmbrRequestSet::AddRequest(uint32_t entry_ssrc, uint32_t main_ssrc,
                                 uint32_t bitrate_kbps, uint32_t overhead,
                                 uint32_t owner, int64_t now_ms) {
  if (entry_ssrc != main_ssrc || bitrate_kbps == 0)
    return false;
  for (uint32_t i = 0; i < requests_.lengthOfSet(); ++i) {
    if (requests_.Ssrc(i) == owner) {
      requests_.SetEntry(i, bitrate_kbps, overhead, owner);
      arrival_ms_[i] = now_ms;
      return true;
    }
  }
  const uint32_t at = requests_.lengthOfSet();
  // AddEntry does not grow the set, so the room has to be made first.
  requests_.AllocateKeeping(at + 1);
  requests_.AddEntry(bitrate_kbps, overhead, owner);
  // Removal and Clear keep this vector's size, so it may already be long enough.
  if (arrival_ms_.size() < at + 1)
    arrival_ms_.resize(at + 1);
  arrival_ms_[at] = now_ms;
  return true;
}

void TmmbrRequestSet::CollectCandidates(int64_t now_ms, TmmbrSet* candidates,
                                        uint32_t* index, uint32_t max_index) {
  uint32_t i = 0;
  while (i < requests_.lengthOfSet()) {
    // A request exactly 25000 ms old stays; at 25001 it goes.
    if (now_ms - arrival_ms_[i] > kTimeoutMs) {
      // The entry moving into this place is examined next.
      requests_.RemoveEntry(i);
      arrival_ms_.erase(arrival_ms_.begin() + i);
      arrival_ms_.push_back(0);
      continue;
    }
    // Null or full candidates only skip the copy; the walk goes on so that later entries still
    // expire.
    if (candidates && *index < max_index &&
        *index < candidates->sizeOfSet()) {
      candidates->SetEntry(*index, requests_.Bitrate(i), requests_.Overhead(i),
                           requests_.Ssrc(i));
      ++*index;
    }
    ++i;
  }
}

void TmmbrRequestSet::Clear() {
  requests_.AllocateAndClear(0);
  arrival_ms_.assign(arrival_ms_.size(), 0);
}

}  // namespace webrtc
