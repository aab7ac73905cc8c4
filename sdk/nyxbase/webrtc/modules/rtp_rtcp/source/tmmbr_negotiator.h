#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// Computes the TMMBR bounding set (RFC 5104): of all candidate requests,
// the ones that actually limit the sender, given that each request caps
// the bit rate at its packet overhead. One lives in the RTCP sender and one
// in the RTCP receiver. Each operation takes the negotiator's lock.
class TmmbrNegotiator {
 public:
  // The floor of CalcMinBitrate, kbit/s.
  static constexpr uint32_t kMinBitrateKbps = 30;

  TmmbrNegotiator();
  ~TmmbrNegotiator();

  TmmbrSet* CandidateSet();
  TmmbrSet* BoundingSetToSend();

  TmmbrSet* AllocateCandidateSet(uint32_t n);
  TmmbrSet* AllocateBoundingSet(uint32_t n);

  // A copy of |bounding_set|'s entries, each capped at |max_bitrate_kbps|
  // when that is not 0; an empty set for null. Always 0.
  int32_t SetBoundingSetToSend(const TmmbrSet* bounding_set,
                               uint32_t max_bitrate_kbps);

  // The bounding set of the candidates in |*bounding_set| (pointing into the
  // negotiator); the number of tuples, 0 without candidates, -1 on failure.
  int32_t FindBoundingSet(TmmbrSet** bounding_set);

  // Whether one of the first |length| bounding tuples carries |ssrc|.
  bool IsOwner(uint32_t ssrc, uint32_t length) const;

  // The smallest candidate bit rate in use, each raised to at least 30
  // kbit/s; false when no candidate set was allocated.
  bool CalcMinBitrate(uint32_t* min_bitrate_kbps) const;

 private:
  int32_t FindTmmbrBoundingSet(uint32_t num_candidates, TmmbrSet* candidates);

  std::unique_ptr<CriticalSectionWrapper> crit_;
  TmmbrSet candidate_set_;
  TmmbrSet bounding_set_;
  TmmbrSet bounding_set_to_send_;
  // Per bounding tuple: the packet rate where it meets the previous tuple,
  // and its own maximum packet rate.
  std::vector<float> intersection_;
  std::vector<float> max_packet_rate_;
};

}  // namespace webrtc
