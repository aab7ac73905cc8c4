/*
 * Holds an offer or answer together with one candidate list per content of its description. The
 * factory checks the type and lets the SDP reader fill the object; Initialize must have run before
 * candidates can be added. Both AddCandidate forms resolve the m-line and complete the
 * credentials, then end in AddCandidateAt, which drops duplicates. The lists and the contents
 * share their index.
 */
#include "talk/app/webrtc/jsepsessiondescription.h"

#include <utility>

#include "talk/app/webrtc/webrtcsdp.h"

namespace webrtc {

const char SessionDescriptionInterface::kOffer[] = "offer";
const char SessionDescriptionInterface::kPrAnswer[] = "pranswer";
const char SessionDescriptionInterface::kAnswer[] = "answer";

SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp,
                                                      SdpErrorInfo* error) {
  // Checked before anything is allocated or read.
  if (!SdpSessionDescription::IsSupportedType(type))
    return nullptr;
  SdpSessionDescription* jsep_desc = new SdpSessionDescription(type);
  if (!DeserializeSessionDescription(sdp, jsep_desc, error)) {
    delete jsep_desc;
    return nullptr;
  }
  return jsep_desc;
}

SessionDescriptionInterface* CreateSessionDescription(const std::string& type,
                                                      const std::string& sdp) {
  return CreateSessionDescription(type, sdp, nullptr);
}

SdpSessionDescription::SdpSessionDescription(const std::string& type)
    : type_(type) {}

SdpSessionDescription::~SdpSessionDescription() {}

bool SdpSessionDescription::IsSupportedType(const std::string& type) {
  return type == kOffer || type == kPrAnswer || type == kAnswer;
}

bool SdpSessionDescription::Initialize(cricket::SessionDescription* description,
                                       const std::string& session_id,
                                       const std::string& session_version) {
  // On null the object keeps its earlier state, including the old description.
  if (!description)
    return false;
  session_id_ = session_id;
  session_version_ = session_version;
  // Must come before the resize, because number_of_mediasections() counts the contents of
  // |description_|.
  description_.reset(description);
  // Going from 3 contents to 1 destroys two lists with their candidates. Growing adds null
  // pointers, which the loop replaces, so every slot holds a list afterwards; lists already there
  // are kept.
  candidate_collection_.resize(number_of_mediasections());
  for (auto& collection : candidate_collection_) {
    if (!collection)
      collection.reset(new IceCandidateList());
  }
  return true;
}

bool SdpSessionDescription::AddCandidate(
    const IceCandidateInterface* candidate) {
  if (!candidate)
    return false;
  // The caller's candidate is const, and the credentials may have to be filled in, so a copy is
  // worked on.
  cricket::Candidate copy = candidate->candidate();
  return AddCandidate(candidate->sdp_mid(), candidate->sdp_mline_index(),
                      std::move(copy));
}

bool SdpSessionDescription::AddCandidate(const std::string& sdp_mid,
                                         int sdp_mline_index,
                                         cricket::Candidate&& candidate) {
  // Refused first, since GetMediasectionIndex casts the index to size_t.
  if (sdp_mline_index < 0)
    return false;
  size_t mediasection_index = 0;
  if (!GetMediasectionIndex(sdp_mid, sdp_mline_index, &mediasection_index))
    return false;
  // An index used without a mid has not been range-checked yet. With no description the count is
  // 0, so past this point |description_| is not null.
  if (mediasection_index >= number_of_mediasections())
    return false;
  const std::string& content_name =
      description_->contents()[mediasection_index].name;
  const cricket::TransportInfo* transport_info =
      description_->GetTransportInfoByName(content_name);
  if (!transport_info)
    return false;

  // Only empty values are filled, each on its own. This happens before the duplicate check, so a
  // candidate sent again without credentials equals the completed one already stored.
  if (candidate.username().empty())
    candidate.set_username(transport_info->description.ice_ufrag);
  if (candidate.password().empty())
    candidate.set_password(transport_info->description.ice_pwd);

  return AddCandidateAt(mediasection_index, sdp_mid, std::move(candidate));
}

bool SdpSessionDescription::AddCandidateAt(size_t mediasection_index,
                                           const std::string& sdp_mid,
                                           cricket::Candidate&& candidate) {
  if (mediasection_index >= candidate_collection_.size())
    return false;
  // The resolved index is stored, not the one the caller gave: mid "video" with index 0 is kept
  // with index 1 when video is the second content.
  std::unique_ptr<SdpIceCandidate> updated(new SdpIceCandidate(
      sdp_mid, static_cast<int>(mediasection_index), std::move(candidate)));
  IceCandidateList* collection =
      candidate_collection_[mediasection_index].get();
  // The list takes ownership through release(). A duplicate stays with |updated| and is freed on
  // return, and the call still succeeds.
  if (!collection->HasCandidate(updated.get()))
    collection->add(updated.release());
  return true;
}

void SdpSessionDescription::ClearCandidates() {
  for (auto& collection : candidate_collection_)
    collection->Clear();
}

size_t SdpSessionDescription::number_of_mediasections() const {
  return description_ ? description_->contents().size() : 0;
}

const IceCandidateCollection* SdpSessionDescription::candidates(
    size_t mediasection_index) const {
  // Also null for every index before the first successful Initialize, when there are no lists.
  if (mediasection_index >= candidate_collection_.size())
    return nullptr;
  return candidate_collection_[mediasection_index].get();
}

bool SdpSessionDescription::ToString(std::string* out) const {
  if (!description_ || !out)
    return false;
  *out = SerializeSessionDescription(*this);
  return !out->empty();
}

// Expects a non-negative index. A non-empty mid must match a content name exactly, and the first
// match wins; with an empty mid or no description the index is passed through, and its range is
// left to the caller.
bool SdpSessionDescription::GetMediasectionIndex(const std::string& sdp_mid,
                                                 int sdp_mline_index,
                                                 size_t* index) const {
  *index = static_cast<size_t>(sdp_mline_index);
  if (description_ && !sdp_mid.empty()) {
    const cricket::ContentInfos& contents = description_->contents();
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == sdp_mid) {
        *index = i;
        return true;
      }
    }
    // A mid that names no content is not trusted over the index.
    return false;
  }
  return true;
}

}  // namespace webrtc
