#pragma once

// The objects in which offers, answers and ICE candidates travel between the
// stream sessions and the peer connection, as interfaces, and the factory
// functions that make them from SDP text.

#include <stddef.h>

#include <string>

#include "webrtc/base/refcount.h"

namespace cricket {
class Candidate;
class SessionDescription;
}  // namespace cricket

namespace webrtc {

// Where a read of SDP text failed: the line (secrets masked) and why.
struct SdpErrorInfo {
  std::string line;
  std::string description;
};

class IceCandidateInterface {
 public:
  virtual ~IceCandidateInterface() {}
  // The content name of the m-line the candidate belongs to; may be empty.
  virtual std::string sdp_mid() const = 0;
  // The index of that m-line, counted from 0.
  virtual int sdp_mline_index() const = 0;
  virtual const cricket::Candidate& candidate() const = 0;
  // The trickle text; false when it is empty.
  virtual bool ToString(std::string* out) const = 0;
};

// The candidates of one m-line.
class IceCandidateCollection {
 public:
  virtual ~IceCandidateCollection() {}
  virtual size_t count() const = 0;
  // Same m-line id and index and an equivalent candidate.
  virtual bool HasCandidate(const IceCandidateInterface* candidate) const = 0;
  virtual const IceCandidateInterface* at(size_t index) const = 0;
};

class SessionDescriptionInterface {
 public:
  static const char kOffer[];     // "offer"
  static const char kPrAnswer[];  // "pranswer"
  static const char kAnswer[];    // "answer"

  virtual ~SessionDescriptionInterface() {}
  virtual cricket::SessionDescription* description() = 0;
  virtual const cricket::SessionDescription* description() const = 0;
  virtual std::string session_id() const = 0;
  virtual std::string session_version() const = 0;
  virtual std::string type() const = 0;
  // Keeps a copy; false when the candidate fits no m-line of the
  // description.
  virtual bool AddCandidate(const IceCandidateInterface* candidate) = 0;
  virtual void ClearCandidates() = 0;
  virtual size_t number_of_mediasections() const = 0;
  // Null for an index out of range.
  virtual const IceCandidateCollection* candidates(
      size_t mediasection_index) const = 0;
  // The SDP text; false when there is none.
  virtual bool ToString(std::string* out) const = 0;
};

// Receives every created offer or answer, always later on the signalling
// thread.
class CreateSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  // Ownership of |desc| passes.
  virtual void OnSuccess(SessionDescriptionInterface* desc) = 0;
  virtual void OnFailure(const std::string& error) = 0;

 protected:
  ~CreateSessionDescriptionObserver() override {}
};


// Null for a type other than "offer", "pranswer" and "answer" (exact case)
// and for text that does not read; |error| then says why when given.
SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp,
                                                      SdpErrorInfo* error);
SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp);

// A candidate of the m-line |sdp_mid| / |sdp_mline_index| read from a
// trickle text; null when the text does not read.
IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp,
                                          SdpErrorInfo* error);
IceCandidateInterface* CreateIceCandidate(const std::string& sdp_mid,
                                          int sdp_mline_index,
                                          const std::string& sdp);

}  // namespace webrtc
