/*
 * Reduces bandwidth limits, each a bit rate with a packet overhead, to the few that can actually
 * restrict a sender at some packet rate. Callers fill the candidate set, FindBoundingSet copies
 * the usable entries and FindTmmbrBoundingSet leaves the result in bounding_set_, which IsOwner
 * then searches. SetBoundingSetToSend keeps a separate, optionally capped copy. The methods that
 * work on the sets hold crit_, but the pointers handed out refer to members and are used outside
 * that lock.
 */
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"

#include <algorithm>

namespace webrtc {

namespace {

// The packet rate at which overhead alone uses up the bit rate: 100 kbps with 40 bytes gives
// 100000 / 320 = 312.5 packets per second.
float MaxPacketRate(uint32_t bitrate_kbps, uint32_t overhead) {
  return static_cast<float>(bitrate_kbps) * 1000.0f /
         (8.0f * static_cast<float>(overhead));
}

}  // namespace

TmmbrNegotiator::TmmbrNegotiator()
    : crit_(CriticalSectionWrapper::CreateCriticalSection()) {}

TmmbrNegotiator::~TmmbrNegotiator() {}

TmmbrSet* TmmbrNegotiator::CandidateSet() {
  return &candidate_set_;
}

TmmbrSet* TmmbrNegotiator::BoundingSetToSend() {
  return &bounding_set_to_send_;
}

TmmbrSet* TmmbrNegotiator::AllocateCandidateSet(uint32_t n) {
  CriticalSectionScoped lock(crit_.get());
  candidate_set_.AllocateAndClear(n);
  return &candidate_set_;
}

TmmbrSet* TmmbrNegotiator::AllocateBoundingSet(uint32_t n) {
  CriticalSectionScoped lock(crit_.get());
  if (n > bounding_set_.sizeOfSet()) {
    intersection_.assign(n, 0.0f);
    max_packet_rate_.assign(n, 0.0f);
  }
  bounding_set_.AllocateAndClear(n);
  return &bounding_set_;
}

int32_t TmmbrNegotiator::SetBoundingSetToSend(const TmmbrSet* bounding_set,
                                              uint32_t max_bitrate_kbps) {
  CriticalSectionScoped lock(crit_.get());
  // Null empties the set to send, which still counts as success.
  if (!bounding_set) {
    bounding_set_to_send_.ClearSet();
    return 0;
  }
  const uint32_t n = bounding_set->lengthOfSet();
  bounding_set_to_send_.AllocateAndClear(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t bitrate = bounding_set->Bitrate(i);
    // A maximum of 0 means no cap; with 300, an entry of 500 is stored as 300.
    if (max_bitrate_kbps != 0)
      bitrate = std::min(bitrate, max_bitrate_kbps);
    bounding_set_to_send_.SetEntry(i, bitrate, bounding_set->Overhead(i),
                                   bounding_set->Ssrc(i));
  }
  return 0;
}

// Returns the number of bounding tuples, 0 without usable candidates or -1 on failure. The output
// pointer is written only when the result is positive.
int32_t TmmbrNegotiator::FindBoundingSet(TmmbrSet** bounding_set) {
  CriticalSectionScoped lock(crit_.get());
  TmmbrSet working;
  working.AllocateAndClear(candidate_set_.sizeOfSet());
  uint32_t k = 0;
  for (uint32_t i = 0; i < candidate_set_.sizeOfSet(); ++i) {
    if (candidate_set_.Bitrate(i) > 0) {
      // Packs the usable entries at the front; a bit rate of 0 marks an unused one.
      working.SetEntry(k++, candidate_set_.Bitrate(i),
                       candidate_set_.Overhead(i), candidate_set_.Ssrc(i));
    }
  }
  if (k == 0)
    return 0;
  const int32_t m = FindTmmbrBoundingSet(k, &working);
  if (m < 1 || static_cast<uint32_t>(m) > candidate_set_.sizeOfSet())
    return -1;
  *bounding_set = &bounding_set_;
  return m;
}

int32_t TmmbrNegotiator::FindTmmbrBoundingSet(uint32_t num_candidates,
                                              TmmbrSet* cs) {
  const uint32_t capacity = cs->sizeOfSet();
  // The lock is re-entrant: the allocation takes it again.
  AllocateBoundingSet(capacity);
  // A single candidate bounds by itself. The count is checked against the set, and a mismatch
  // gives -1.
  if (num_candidates == 1) {
    uint32_t appended = 0;
    for (uint32_t i = 0; i < capacity; ++i) {
      if (cs->Bitrate(i) > 0) {
        bounding_set_.AddEntry(cs->Bitrate(i), cs->Overhead(i), cs->Ssrc(i));
        ++appended;
      }
    }
    return appended == 1 ? 1 : -1;
  }

  struct Tuple {
    uint32_t bitrate;
    uint32_t overhead;
    uint32_t ssrc;
  };
  // Works on a copy in which a zero bit rate marks a dropped tuple, so positions stay stable
  // during the passes.
  std::vector<Tuple> c(capacity);
  for (uint32_t i = 0; i < capacity; ++i)
    c[i] = Tuple{cs->Bitrate(i), cs->Overhead(i), cs->Ssrc(i)};

  // 1. By increasing overhead; neighbours swap only when strictly out of
  // order, so equal overheads keep their order.
  std::stable_sort(c.begin(), c.end(), [](const Tuple& a, const Tuple& b) {
    return a.overhead < b.overhead;
  });

  // 2. Of the tuples sharing an overhead, only the lowest bit rate (the
  // first of equal ones) stays.
  for (uint32_t i = 0; i < capacity; ++i) {
    if (c[i].bitrate == 0)
      continue;
    uint32_t keep = i;
    for (uint32_t j = i + 1; j < capacity; ++j) {
      // The strict comparison keeps the first of equals: of 300, 200 and 200 at one overhead, the
      // second stays.
      if (c[j].bitrate > 0 && c[j].overhead == c[i].overhead &&
          c[j].bitrate < c[keep].bitrate) {
        keep = j;
      }
    }
    const uint32_t overhead = c[i].overhead;
    for (uint32_t j = 0; j < capacity; ++j) {
      if (j != keep && c[j].bitrate > 0 && c[j].overhead == overhead)
        c[j] = Tuple{0, 0, 0};
    }
  }

  // 3. The lowest bit rate (on ties the last, the highest overhead) is the
  // first bounding tuple.
  int first = -1;
  for (uint32_t i = 0; i < capacity; ++i) {
    if (c[i].bitrate > 0 &&
        (first < 0 || c[i].bitrate <= c[first].bitrate)) {
      first = static_cast<int>(i);
    }
  }
  if (first < 0)
    return -1;
  std::vector<Tuple> bounding;
  bounding.push_back(c[first]);
  intersection_[0] = 0.0f;
  max_packet_rate_[0] = MaxPacketRate(c[first].bitrate, c[first].overhead);
  c[first] = Tuple{0, 0, 0};

  // 4. Tuples with a lower overhead than the first are never limiting.
  for (Tuple& t : c) {
    // Such a tuple has at least the first's bit rate and loses less of it per packet, so its line
    // stays above at every packet rate.
    if (t.bitrate > 0 && t.overhead < bounding[0].overhead)
      t = Tuple{0, 0, 0};
  }

  // 5. Walk the rest in overhead order, keeping the lower envelope.
  for (Tuple& t : c) {
    if (t.bitrate == 0)
      continue;
    const Tuple candidate = t;
    t = Tuple{0, 0, 0};
    while (!bounding.empty()) {
      const size_t last = bounding.size() - 1;
      // The packet rate where the candidate's line crosses that of the last kept tuple. From 100
      // kbps at 40 bytes to 120 at 60 it is 20000 / 160 = 125. The differences are signed because
      // a candidate may have the lower bit rate; the overhead difference is positive, as overheads
      // are now distinct and ascending.
      const float rate =
          (static_cast<float>(static_cast<int64_t>(candidate.bitrate) -
                              static_cast<int64_t>(bounding[last].bitrate)) *
           1000.0f) /
          (8.0f * static_cast<float>(static_cast<int64_t>(candidate.overhead) -
                                     static_cast<int64_t>(bounding[last].overhead)));
      // The candidate takes over before the last tuple even starts to limit, so that one goes and
      // the one before is tried. After the 125 above, 125 kbps at 100 bytes crosses at 15.6,
      // removes it, then crosses the first at about 52. Index 0 is never removed.
      if (rate <= intersection_[last] && last > 0) {
        intersection_[last] = 0.0f;
        max_packet_rate_[last] = 0.0f;
        bounding.pop_back();
        continue;
      }
      // A crossing at or beyond the last tuple's maximum packet rate comes too late to limit
      // anything, so the candidate is dropped.
      if (rate > intersection_[last] && rate < max_packet_rate_[last]) {
        intersection_[bounding.size()] = rate;
        max_packet_rate_[bounding.size()] =
            MaxPacketRate(candidate.bitrate, candidate.overhead);
        bounding.push_back(candidate);
      }
      break;
    }
  }

  bounding_set_.AllocateAndClear(capacity);
  for (const Tuple& t : bounding)
    bounding_set_.AddEntry(t.bitrate, t.overhead, t.ssrc);
  return static_cast<int32_t>(bounding.size());
}

bool TmmbrNegotiator::IsOwner(uint32_t ssrc, uint32_t length) const {
  CriticalSectionScoped lock(crit_.get());
  // Only the first length entries count, and the set's size bounds the search if length is larger.
  for (uint32_t i = 0; i < length && i < bounding_set_.sizeOfSet(); ++i) {
    if (bounding_set_.Ssrc(i) == ssrc)
      return true;
  }
  return false;
}

bool TmmbrNegotiator::CalcMinBitrate(uint32_t* min_bitrate_kbps) const {
  CriticalSectionScoped lock(crit_.get());
  if (candidate_set_.sizeOfSet() == 0)
    return false;
  uint32_t min_bitrate = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < candidate_set_.lengthOfSet(); ++i) {
    // Raises each entry to the floor before comparing, so the result is never below
    // kMinBitrateKbps.
    const uint32_t bitrate =
        std::max(candidate_set_.Bitrate(i), kMinBitrateKbps);
    min_bitrate = std::min(min_bitrate, bitrate);
  }
  *min_bitrate_kbps = min_bitrate;
  return true;
}

}  // namespace webrtc
