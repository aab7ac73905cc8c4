#pragma once

// An offer, pranswer or answer: the type, session id and version, the
// description and the ICE candidates of each m-line.

#include <memory>
#include <string>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/jsepicecandidate.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace webrtc {

class SdpSessionDescription : public SessionDescriptionInterface {
 public:
  explicit SdpSessionDescription(const std::string& type);
  ~SdpSessionDescription() override;

  // False for a null |description|; otherwise takes it over (dropping an
  // earlier one) and keeps one candidate list per content.
  bool Initialize(cricket::SessionDescription* description,
                  const std::string& session_id,
                  const std::string& session_version);

  cricket::SessionDescription* description() override {
    return description_.get();
  }
  const cricket::SessionDescription* description() const override {
    return description_.get();
  }
  std::string session_id() const override { return session_id_; }
  std::string session_version() const override { return session_version_; }
  std::string type() const override { return type_; }
  bool AddCandidate(const IceCandidateInterface* candidate) override;
  // The same for a candidate the caller hands over whole (the SDP reader's
  // candidates): it is stored without a copy.
  bool AddCandidate(const std::string& sdp_mid,
                    int sdp_mline_index,
                    cricket::Candidate&& candidate);
  // The same for a caller that knows the content's index and has given the
  // candidate the credentials of its transport (the SDP reader): nothing is
  // looked up by name.
  bool AddCandidateAt(size_t mediasection_index,
                      const std::string& sdp_mid,
                      cricket::Candidate&& candidate);
  void ClearCandidates() override;
  size_t number_of_mediasections() const override;
  const IceCandidateCollection* candidates(
      size_t mediasection_index) const override;
  bool ToString(std::string* out) const override;

  // Whether |type| is one of the three supported type texts.
  static bool IsSupportedType(const std::string& type);

 private:
  // The m-line |candidate| belongs to: its mid names the content when there
  // is one, else its own index. False when the mid names no content.
  bool GetMediasectionIndex(const std::string& sdp_mid,
                            int sdp_mline_index,
                            size_t* index) const;

  std::unique_ptr<cricket::SessionDescription> description_;
  std::string session_id_;
  std::string session_version_;
  std::string type_;
  std::vector<std::unique_ptr<IceCandidateList>> candidate_collection_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SdpSessionDescription);
};

typedef SdpSessionDescription JsepSessionDescription;

}  // namespace webrtc
