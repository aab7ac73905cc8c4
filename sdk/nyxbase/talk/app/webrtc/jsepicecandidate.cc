/*
 * Ties an ICE candidate to its m-line and keeps the candidates of one m-line in an owning list.
 * The factory makes an empty candidate and has Initialize fill it from trickle text; ToString goes
 * the other way, both through the SDP reader and writer.
 */
#include "talk/app/webrtc/jsepicecandidate.h"

#include <utility>

#include "talk/app/webrtc/webrtcsdp.h"

namespace webrtc {

IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp,
                                          SdpErrorInfo* error) {
  // Id and index are stored unchecked, as no description is known here; a negative index is
  // refused only when the candidate is added to a session description.
  SdpIceCandidate* candidate = new SdpIceCandidate(sdp_mid, sdp_mline_index);
  if (!candidate->Initialize(sdp, error)) {
    delete candidate;
    return nullptr;
  }
  return candidate;
}

IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp) {
  return CreateIceCandidate(sdp_mid, sdp_mline_index, sdp, nullptr);
}

SdpIceCandidate::SdpIceCandidate(const std::string& sdp_mid,
                                 int sdp_mline_index)
    : sdp_mid_(sdp_mid), sdp_mline_index_(sdp_mline_index) {}

SdpIceCandidate::SdpIceCandidate(const std::string& sdp_mid,
                                 int sdp_mline_index,
                                 cricket::Candidate candidate)
    : sdp_mid_(sdp_mid),
      sdp_mline_index_(sdp_mline_index),
      candidate_(std::move(candidate)) {}

SdpIceCandidate::~SdpIceCandidate() {}

bool SdpIceCandidate::Initialize(const std::string& sdp, SdpErrorInfo* error) {
  return DeserializeCandidate(sdp, this, error);
}

bool SdpIceCandidate::ToString(std::string* out) const {
  if (!out)
    return false;
  *out = SerializeCandidate(*this);
  // When there is no text, |out| has already been overwritten with the empty string.
  return !out->empty();
}

IceCandidateList::~IceCandidateList() {}

// Destroys the candidates, so pointers obtained from at() must not be used afterwards.
void IceCandidateList::Clear() {
  candidates_.clear();
}

// The m-line id counts too: the same candidate under "" and under "video" makes two different
// entries.
bool IceCandidateList::HasCandidate(
    const IceCandidateInterface* candidate) const {
  for (const auto& c : candidates_) {
    if (c->sdp_mid() == candidate->sdp_mid() &&
        c->sdp_mline_index() == candidate->sdp_mline_index() &&
        c->candidate().IsEquivalent(candidate->candidate())) {
      return true;
    }
  }
  return false;
}

// The list keeps ownership of what it returns.
const IceCandidateInterface* IceCandidateList::at(size_t index) const {
  return index < candidates_.size() ? candidates_[index].get() : nullptr;
}

}  // namespace webrtc
