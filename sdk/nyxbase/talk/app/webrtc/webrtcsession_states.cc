/*
 * Decides whether a session description may be applied in the session's current state, and words
 * the error if not. ValidateSessionDescription runs the checks in a fixed order and stops at the
 * first failure, so the caller gets one reason. The file-local helpers each test one property of
 * the description, and the name and text functions build the messages. Nothing here changes the
 * session: the state and the descriptions to compare come in through the context. The ICE restart
 * latch is separate, and the only code here that remembers anything between calls.
 */
#include "talk/app/webrtc/webrtcsession_states.h"

#include "talk/app/webrtc/jsep.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace webrtc {

namespace {

const char kInvalidSdp[] = "Invalid session description.";
const char kSdpWithoutDtlsFingerprint[] =
    "Called with SDP without DTLS fingerprint.";
const char kSdpWithoutSdesCrypto[] = "Called with SDP without SDES crypto.";
const char kSdpWithoutIceUfragPwd[] =
    "Called with SDP without ice-ufrag and ice-pwd.";
const char kBundleWithoutRtcpMux[] =
    "RTCP-MUX must be enabled when BUNDLE is enabled.";
const char kMlineMismatch[] =
    "Offer and answer descriptions m-lines are not matching. "
    "Rejecting answer.";

// Null when the content has no description or one that isn't media, so callers must check the
// result.
const cricket::MediaContentDescription* MediaOf(
    const cricket::ContentInfo& content) {
  return dynamic_cast<const cricket::MediaContentDescription*>(
      content.description);
}

// Logs the full message, copies it out if the caller gave a place for it, and returns false so
// that a check can end with "return Refuse(...)".
bool Refuse(DescriptionSource source,
            const std::string& type,
            const std::string& reason,
            std::string* error) {
  const std::string text = SetDescriptionErrorText(source, type, reason);
  LOG(LS_ERROR) << text;
  if (error)
    *error = text;
  return false;
}

// The crypto check, only when keys are required; "" when it passes.
std::string CheckCrypto(const cricket::SessionDescription* desc,
                        bool dtls_enabled) {
  for (const cricket::ContentInfo& content : desc->contents()) {
    // A rejected section carries no media, so it needs no keys.
    if (content.rejected)
      continue;
    const cricket::MediaContentDescription* media = MediaOf(content);
    const cricket::TransportInfo* transport =
        desc->GetTransportInfoByName(content.name);
    if (!media || !transport) {
      LOG(LS_ERROR) << kInvalidSdp;
      return kInvalidSdp;
    }
    // With DTLS enabled only the fingerprint counts and SDES keys are not looked at. Without it,
    // each section must bring at least one SDES crypto.
    if (dtls_enabled) {
      if (!transport->description.identity_fingerprint) {
        LOG(LS_WARNING)
            << "Session description must have DTLS fingerprint if DTLS "
               "enabled.";
        return kSdpWithoutDtlsFingerprint;
      }
    } else if (media->cryptos().empty()) {
      LOG(LS_WARNING) << "Session description must have SDES when DTLS "
                         "disabled.";
      return kSdpWithoutSdesCrypto;
    }
  }
  return "";
}

// Each section that isn't rejected needs both ufrag and pwd. A section without transport info
// fails the same way, and the caller then reports the missing credentials.
bool HasIceCredentials(const cricket::SessionDescription* desc) {
  for (const cricket::ContentInfo& content : desc->contents()) {
    if (content.rejected)
      continue;
    const cricket::TransportInfo* transport =
        desc->GetTransportInfoByName(content.name);
    if (!transport) {
      LOG(LS_ERROR) << kInvalidSdp;
      return false;
    }
    if (transport->description.ice_ufrag.empty() ||
        transport->description.ice_pwd.empty()) {
      LOG(LS_ERROR) << "Session description must have ice ufrag and pwd.";
      return false;
    }
  }
  return true;
}

// Passes without a BUNDLE group. Otherwise each bundled RTP section that isn't rejected must have
// RTCP multiplexing; sections outside the group, or of another type such as data over SCTP, are
// skipped.
bool BundleHasRtcpMux(const cricket::SessionDescription* desc) {
  const cricket::ContentGroup* bundle =
      desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE);
  if (!bundle)
    return true;
  for (const cricket::ContentInfo& content : desc->contents()) {
    if (!bundle->HasContentName(content.name) || content.rejected ||
        content.type != cricket::NS_JINGLE_RTP) {
      continue;
    }
    const cricket::MediaContentDescription* media = MediaOf(content);
    if (!media || !media->rtcp_mux())
      return false;
  }
  return true;
}

// The answer must repeat the offer's sections: same number, same names in the same order, same
// media types. An offer of "audio", "video" answered by "video", "audio" fails at the first
// section. Rejected sections count too, since they keep their place.
bool MediaSectionsMatch(const SessionDescriptionInterface* offer,
                        const SessionDescriptionInterface* answer) {
  if (!offer || !offer->description())
    return false;
  const cricket::ContentInfos& offered = offer->description()->contents();
  const cricket::ContentInfos& answered = answer->description()->contents();
  if (offered.size() != answered.size())
    return false;
  for (size_t i = 0; i < offered.size(); ++i) {
    if (offered[i].name != answered[i].name)
      return false;
    const cricket::MediaContentDescription* a = MediaOf(offered[i]);
    const cricket::MediaContentDescription* b = MediaOf(answered[i]);
    // Two sections that both lack a media description match by name alone; if only one lacks it,
    // they differ.
    if (!a || !b) {
      if (a != b)
        return false;
      continue;
    }
    if (a->type() != b->type())
      return false;
  }
  return true;
}

}  // namespace

// Any type other than the two answers, even an unknown one, is treated as an offer.
NegotiationAction ActionFromType(const std::string& type) {
  if (type == SessionDescriptionInterface::kPrAnswer)
    return kNegotiationPrAnswer;
  if (type == SessionDescriptionInterface::kAnswer)
    return kNegotiationAnswer;
  return kNegotiationOffer;
}

// The table is indexed by the state's number, so its order must follow the state values;
// ActionAllowedInState relies on the same numbers.
std::string SessionStateName(int state) {
  static const char* const kNames[] = {
      "STATE_INIT",           "STATE_SENTINITIATE",  "STATE_RECEIVEDINITIATE",
      "STATE_SENTPRACCEPT",   "STATE_SENTACCEPT",    "STATE_RECEIVEDPRACCEPT",
      "STATE_RECEIVEDACCEPT", "STATE_SENTMODIFY",    "STATE_RECEIVEDMODIFY",
      "STATE_SENTREJECT",     "STATE_RECEIVEDREJECT", "STATE_SENTREDIRECT",
      "STATE_SENTTERMINATE",  "STATE_RECEIVEDTERMINATE", "STATE_INPROGRESS",
      "STATE_DEINIT"};
  // The 16 names cover states 0 to 15; -1 or 16 gives an empty string instead of reading outside
  // the table.
  if (state < 0 || state >= static_cast<int>(sizeof(kNames) / sizeof(*kNames)))
    return "";
  return kNames[state];
}

// Works like SessionStateName, with six names for errors 0 to 5.
std::string SessionErrorName(int error) {
  static const char* const kNames[] = {"ERROR_NONE",    "ERROR_TIME",
                                       "ERROR_RESPONSE", "ERROR_NETWORK",
                                       "ERROR_CONTENT", "ERROR_TRANSPORT"};
  if (error < 0 || error >= static_cast<int>(sizeof(kNames) / sizeof(*kNames)))
    return "";
  return kNames[error];
}

// State numbers are the indexes in SessionStateName. An offer may be set at the start (0), again
// by the side that already made one (1 local, 2 remote), after an answer, or in progress (14).
bool ActionAllowedInState(NegotiationAction action,
                          DescriptionSource source,
                          int state) {
  const bool local = source == kLocalDescriptionSource;
  switch (action) {
    case kNegotiationOffer:
      // 4 and 6: renegotiation after an answer either way.
      return state == 0 || state == (local ? 1 : 2) || state == 4 ||
             state == 6 || state == 14;
    case kNegotiationPrAnswer:
    case kNegotiationAnswer:
      // An answer must come from the side that didn't offer. A local one needs a received offer
      // (2) or an own provisional answer (3); a remote one needs a sent offer (1) or a received
      // provisional answer (5).
      return local ? (state == 2 || state == 3) : (state == 1 || state == 5);
  }
  return false;
}

// A remote answer in state 0, for example, gives "Failed to set remote answer sdp: Called in wrong
// state: STATE_INIT".
std::string SetDescriptionErrorText(DescriptionSource source,
                                    const std::string& type,
                                    const std::string& reason) {
  return std::string("Failed to set ") +
         (source == kLocalDescriptionSource ? "local" : "remote") + " " +
         type + " sdp: " + reason;
}

std::string SessionErrorText(int error, const std::string& description) {
  return "Session error code: " + SessionErrorName(error) + ". " +
         "Session error description: " + description + ".";
}

std::string WrongStateText(int state) {
  return "Called in wrong state: " + SessionStateName(state);
}

bool ValidateSessionDescription(const SessionDescriptionInterface* desc,
                                DescriptionSource source,
                                const DescriptionValidationContext& context,
                                std::string* error) {
  // An earlier session error blocks any further description. It is tested before desc is touched,
  // so the type is left empty in the message.
  if (context.session_error != 0) {
    return Refuse(source, "",
                  SessionErrorText(context.session_error,
                                   context.session_error_description),
                  error);
  }
  if (!desc || !desc->description())
    return Refuse(source, "", kInvalidSdp, error);

  const std::string type = desc->type();
  const NegotiationAction action = ActionFromType(type);
  // The state comes before the content checks, so a description at the wrong time is reported as
  // such even if its content is faulty too.
  if (!ActionAllowedInState(action, source, context.state))
    return Refuse(source, type, WrongStateText(context.state), error);

  // If neither SDES nor DTLS is demanded, a description without keys passes.
  if (context.sdes_required || context.dtls_enabled) {
    const std::string reason =
        CheckCrypto(desc->description(), context.dtls_enabled);
    if (!reason.empty())
      return Refuse(source, type, reason, error);
  }
  if (!HasIceCredentials(desc->description()))
    return Refuse(source, type, kSdpWithoutIceUfragPwd, error);
  if (!BundleHasRtcpMux(desc->description()))
    return Refuse(source, type, kBundleWithoutRtcpMux, error);

  // Only a final answer is compared with the offer; a provisional one skips this step. The offer
  // is the other side's description: a local answer is held against the remote one.
  if (action == kNegotiationAnswer) {
    const SessionDescriptionInterface* offer =
        source == kLocalDescriptionSource ? context.remote_description
                                          : context.local_description;
    if (!MediaSectionsMatch(offer, desc))
      return Refuse(source, SessionDescriptionInterface::kAnswer,
                    kMlineMismatch, error);
  }
  return true;
}

// Compares a new remote offer with the previous description and latches restart_ on the first
// section with changed credentials. Answers and a missing old description never count as a
// restart. A false result leaves restart_ as it was, so a restart noted earlier isn't lost.
bool IceRestartAnswerLatch::CheckForRemoteIceRestart(
    const SessionDescriptionInterface* old_desc,
    const SessionDescriptionInterface* new_desc) {
  if (!old_desc || !new_desc || !old_desc->description() ||
      !new_desc->description() ||
      new_desc->type() != SessionDescriptionInterface::kOffer) {
    return false;
  }
  for (const cricket::ContentInfo& content :
       new_desc->description()->contents()) {
    if (content.rejected)
      continue;
    const cricket::TransportDescription* new_transport =
        new_desc->description()->GetTransportDescriptionByName(content.name);
    const cricket::TransportDescription* old_transport =
        old_desc->description()->GetTransportDescriptionByName(content.name);
    // A section present in only one of the two descriptions, such as a newly added one, has
    // nothing to compare.
    if (!new_transport || !old_transport)
      continue;
    // A change in either the ufrag or the pwd is enough.
    if (new_transport->ice_ufrag != old_transport->ice_ufrag ||
        new_transport->ice_pwd != old_transport->ice_pwd) {
      LOG(LS_INFO) << "Remote peer request ice restart.";
      restart_ = true;
      return true;
    }
  }
  return false;
}

}  // namespace webrtc
