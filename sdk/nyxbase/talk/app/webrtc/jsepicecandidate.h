#pragma once

// An ICE candidate with its m-line, and the owning list of one m-line's
// candidates.

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/ice/base/candidate.h"

namespace webrtc {

class SdpIceCandidate : public IceCandidateInterface {
 public:
  // An empty candidate, filled by Initialize.
  SdpIceCandidate(const std::string& sdp_mid, int sdp_mline_index);
  // Taken by value: a candidate handed over with std::move is not copied.
  SdpIceCandidate(const std::string& sdp_mid,
                  int sdp_mline_index,
                  cricket::Candidate candidate);
  ~SdpIceCandidate() override;

  // Reads |sdp| as a trickle text; the candidate stays as it was on false.
  bool Initialize(const std::string& sdp, SdpErrorInfo* error);
  void SetCandidate(const cricket::Candidate& candidate) {
    candidate_ = candidate;
  }

  std::string sdp_mid() const override { return sdp_mid_; }
  int sdp_mline_index() const override { return sdp_mline_index_; }
  const cricket::Candidate& candidate() const override { return candidate_; }
  bool ToString(std::string* out) const override;

 private:
  std::string sdp_mid_;
  int32_t sdp_mline_index_;
  cricket::Candidate candidate_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SdpIceCandidate);
};

// The names the peer connection's session layer uses.
typedef SdpIceCandidate JsepIceCandidate;

class IceCandidateList : public IceCandidateCollection {
 public:
  IceCandidateList() {}
  ~IceCandidateList() override;

  size_t count() const override { return candidates_.size(); }
  void Clear();
  bool HasCandidate(const IceCandidateInterface* candidate) const override;
  const IceCandidateInterface* at(size_t index) const override;
  // Takes |candidate| over.
  void add(SdpIceCandidate* candidate) { candidates_.emplace_back(candidate); }

 private:
  std::vector<std::unique_ptr<SdpIceCandidate>> candidates_;

  RTC_DISALLOW_COPY_AND_ASSIGN(IceCandidateList);
};

typedef IceCandidateList JsepCandidateCollection;

}  // namespace webrtc
