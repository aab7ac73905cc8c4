/*
 * Fixed slots plus a count of those in use: writes go through SetEntry, which raises the length
 * but never the capacity, so callers allocate before adding.
 */
#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"

#include "webrtc/base/checks.h"

namespace webrtc {

TmmbrSet::TmmbrSet() : length_(0) {}

TmmbrSet::~TmmbrSet() {}

void TmmbrSet::AllocateAndClear(uint32_t n) {
  if (entries_.size() < n)
    entries_.resize(n);
  // Clears the whole capacity, not just the first n, so no old tuple survives past n.
  for (Entry& e : entries_)
    e = Entry{0, 0, 0};
  length_ = 0;
}

void TmmbrSet::AllocateKeeping(uint32_t n) {
  if (entries_.size() < n)
    entries_.resize(n, Entry{0, 0, 0});
}

void TmmbrSet::SetEntry(uint32_t i, uint32_t bitrate_kbps, uint32_t overhead,
                        uint32_t ssrc) {
  RTC_DCHECK_LT(i, entries_.size());
  if (i >= entries_.size())
    return;
  entries_[i] = Entry{bitrate_kbps, overhead, ssrc};
  if (length_ < i + 1)
    length_ = i + 1;
}

void TmmbrSet::AddEntry(uint32_t bitrate_kbps, uint32_t overhead,
                        uint32_t ssrc) {
  SetEntry(length_, bitrate_kbps, overhead, ssrc);
}

void TmmbrSet::ClearEntry(uint32_t i) {
  // The slot stays in use with zeros; the length does not drop.
  SetEntry(i, 0, 0, 0);
}

void TmmbrSet::RemoveEntry(uint32_t i) {
  RTC_DCHECK_LT(i, length_);
  if (i >= length_)
    return;
  entries_.erase(entries_.begin() + i);
  // A zero slot at the end makes up for the erased one, keeping sizeOfSet unchanged.
  entries_.push_back(Entry{0, 0, 0});
  --length_;
}

}  // namespace webrtc
