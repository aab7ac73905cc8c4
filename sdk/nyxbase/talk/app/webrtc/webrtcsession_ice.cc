// The session's ICE side: remote candidates (used at once, or saved until
// the transports can take them), local candidates for the observer, and the
// connection state condensed from the transports' events.

#include "talk/app/webrtc/webrtcsession.h"

#include "talk/app/webrtc/metricsobserverinterface.h"
#include "talk/app/webrtc/webrtcsession_metrics.h"
#include "webrtc/base/logging.h"
#include "webrtc/ice/base/transport.h"

namespace webrtc {

// True means the candidate was taken by the transports or saved, so a caller can't read it as
// already in use. False covers a session without any description, a null candidate, a bad media
// index, and a refusal by the remote description or the transports.
bool WebRtcSession::ProcessIceMessage(const IceCandidateInterface* candidate) {
  if (state() == STATE_INIT) {
    LOG(LS_ERROR) << "ProcessIceMessage: ICE candidates can't be added "
                  << "without any offer (local or remote) "
                  << "session description.";
    return false;
  }
  if (!candidate) {
    LOG(LS_ERROR) << "ProcessIceMessage: Candidate is NULL";
    return false;
  }
  bool valid = false;
  // Not ready has two meanings, told apart by valid. With two contents in the remote description,
  // index 2 is invalid and refused, while index 1 whose transport still lacks a description is
  // valid and gets saved. The saved copy is a new object, so it doesn't depend on the caller's
  // candidate staying alive.
  if (!ReadyToUseRemoteCandidate(candidate, nullptr, &valid)) {
    if (!valid)
      return false;
    LOG(LS_INFO) << "ProcessIceMessage: Candidate saved";
    saved_candidates_.emplace_back(new JsepIceCandidate(
        candidate->sdp_mid(), candidate->sdp_mline_index(),
        candidate->candidate()));
    return true;
  }
  // The remote description records the candidate first; if it declines, the transports are not
  // offered it.
  if (!remote_desc_ || !remote_desc_->AddCandidate(candidate)) {
    LOG(LS_ERROR) << "ProcessIceMessage: Candidate cannot be used";
    return false;
  }
  return UseRemoteCandidateInSession(candidate) == kCandidateUsed;
}

// Answers two questions: the return value says whether the transports can take the candidate now,
// and *valid whether it is worth keeping for later. *valid turns false for an index outside the
// contents alone. The index is measured against remote when given, otherwise against remote_desc_,
// which lets a caller check candidates of a description it passes in itself.
bool WebRtcSession::ReadyToUseRemoteCandidate(
    const IceCandidateInterface* candidate,
    const SessionDescriptionInterface* remote,
    bool* valid) {
  *valid = true;
  const SessionDescriptionInterface* desc =
      remote ? remote : remote_desc_.get();
  // Without a description the index can't be judged, so the candidate counts as valid but not
  // ready.
  if (!desc || !desc->description())
    return false;
  const int index = candidate->sdp_mline_index();
  const cricket::ContentInfos& contents = desc->description()->contents();
  if (index < 0 || static_cast<size_t>(index) >= contents.size()) {
    LOG(LS_ERROR) << "ReadyToUseRemoteCandidate: Invalid candidate media index.";
    *valid = false;
    return false;
  }
  // Both descriptions must be set on the content's proxy. A missing proxy also means "not yet",
  // because *valid is still true here.
  cricket::TransportProxy* proxy = GetTransportProxy(contents[index].name);
  return proxy && proxy->local_description_set() &&
         proxy->remote_description_set();
}

// Hands one candidate to the transport of its content. It looks the index up in the base session's
// remote description, not in remote_desc_, hence the second range check.
WebRtcSession::CandidateUse WebRtcSession::UseRemoteCandidateInSession(
    const IceCandidateInterface* candidate) {
  const cricket::SessionDescription* remote = BaseSession::remote_description();
  const int index = candidate->sdp_mline_index();
  if (!remote || index < 0 ||
      static_cast<size_t>(index) >= remote->contents().size()) {
    LOG(LS_ERROR) << "UseRemoteCandidateInSession: Invalid candidate media "
                  << "index.";
    return kCandidateBadIndex;
  }
  // OnRemoteCandidates takes a list and a content name, so the candidate goes in as a list of one.
  std::vector<cricket::Candidate> candidates(1, candidate->candidate());
  std::string error;
  if (OnRemoteCandidates(remote->contents()[index].name, candidates, &error)) {
    // A new remote candidate gives a new, failed or disconnected session something to check again.
    // A connected or completed session keeps its state, since an extra candidate doesn't undo a
    // working path.
    if (ice_connection_state_ == kIceConnectionNew ||
        ice_connection_state_ == kIceConnectionFailed ||
        ice_connection_state_ == kIceConnectionDisconnected) {
      SetIceConnectionState(kIceConnectionChecking);
    }
    return kCandidateUsed;
  }
  // A candidate the transports refuse is not used: the caller hears so.
  if (!error.empty())
    LOG(LS_WARNING) << error;
  return kCandidateRefused;
}

// Feeds the candidates embedded in a description through the same readiness test and use as
// trickled ones. A null description, or one without candidates, is a success.
bool WebRtcSession::UseCandidatesInSessionDescription(
    const SessionDescriptionInterface* remote) {
  if (!remote)
    return true;
  bool ret = true;
  for (size_t m = 0; m < remote->number_of_mediasections(); ++m) {
    const IceCandidateCollection* candidates = remote->candidates(m);
    if (!candidates)
      continue;
    for (size_t n = 0; n < candidates->count(); ++n) {
      const IceCandidateInterface* candidate = candidates->at(n);
      bool valid = false;
      // Passing remote makes the index count against this description rather than remote_desc_. A
      // candidate that is not ready is saved if its index is valid and dropped otherwise; neither
      // case changes the result.
      if (!ReadyToUseRemoteCandidate(candidate, remote, &valid)) {
        if (valid) {
          LOG(LS_INFO) << "UseCandidatesInSessionDescription: Candidate saved.";
          saved_candidates_.emplace_back(new JsepIceCandidate(
              candidate->sdp_mid(), candidate->sdp_mline_index(),
              candidate->candidate()));
        }
        continue;
      }
      // One candidate the transports refuse does not spoil the others of
      // the description; a bad m-line index ends the m-line.
      const CandidateUse use = UseRemoteCandidateInSession(candidate);
      if (use == kCandidateRefused)
        continue;
      ret = use == kCandidateUsed;
      if (!ret)
        break;
    }
  }
  return ret;
}

// Remote candidates are held in two places, the saved list and the remote description, and both
// are emptied here.
void WebRtcSession::DiscardSavedCandidates() {
  saved_candidates_.clear();
  if (remote_desc_)
    remote_desc_->ClearCandidates();
}

// Turns the transport's content name into an m-line index, because the observer and the local
// description work with JsepIceCandidate. With contents "audio" and "video", the name "video"
// gives index 1. An unknown name, or no local description, drops the whole batch.
void WebRtcSession::ProcessNewLocalCandidate(
    const std::string& content_name,
    const std::vector<cricket::Candidate>& candidates) {
  const cricket::SessionDescription* local = BaseSession::local_description();
  int index = -1;
  if (local) {
    const cricket::ContentInfos& contents = local->contents();
    for (size_t i = 0; i < contents.size(); ++i) {
      if (contents[i].name == content_name) {
        index = static_cast<int>(i);
        break;
      }
    }
  }
  if (index < 0) {
    LOG(LS_ERROR) << "ProcessNewLocalCandidate: content name " << content_name
                  << " not found";
    return;
  }
  for (const cricket::Candidate& c : candidates) {
    // The candidate lives on the stack for one round of the loop, so an observer must copy what it
    // wants to keep beyond the callback.
    JsepIceCandidate candidate(content_name, index, c);
    if (ice_observer_)
      ice_observer_->OnIceCandidate(&candidate);
    if (local_desc_)
      local_desc_->AddCandidate(&candidate);
  }
}

// State changes in these handlers go through here, so the observer isn't told twice in a row of
// the same state.
void WebRtcSession::SetIceConnectionState(int state) {
  if (state == ice_connection_state_)
    return;
  LOG(LS_INFO) << "Changing ICE connection state from "
               << ice_connection_state_ << " to " << state;
  // Stored before the callback, so an observer that reads the state back sees the new value.
  ice_connection_state_ = state;
  if (ice_observer_)
    ice_observer_->OnIceConnectionChange(ice_connection_state_);
}

void WebRtcSession::OnTransportRequestSignaling(cricket::Transport* transport) {
  transport->OnSignalingReady();
  if (ice_observer_)
    ice_observer_->OnIceGatheringChange(kIceGatheringGathering);
}

// The writable handler decides from the transport's current state, so it also serves when channels
// go back to connecting.
void WebRtcSession::OnTransportConnecting(cricket::Transport* transport) {
  OnTransportWritable(transport);
}

// One transport's event moves the state of the whole session. Connected needs all its channels
// writable. With fewer, a connected or completed session becomes disconnected, but one still
// checking stays as it is, and a transport without channels is not taken as a loss.
void WebRtcSession::OnTransportWritable(cricket::Transport* transport) {
  if (transport->writable() == cricket::TRANSPORT_STATE_ALL) {
    SetIceConnectionState(kIceConnectionConnected);
  } else if (transport->HasChannels() &&
             (ice_connection_state_ == kIceConnectionConnected ||
              ice_connection_state_ == kIceConnectionCompleted)) {
    SetIceConnectionState(kIceConnectionDisconnected);
  }
}

// Recomputed over all proxies, whichever transport raised the event: one that falls silent doesn't
// clear the flag while another still receives.
void WebRtcSession::OnTransportReceiving(cricket::Transport*) {
  bool receiving = false;
  for (const auto& entry : transport_proxies()) {
    cricket::Transport* transport = entry.second->impl();
    // A proxy may have no transport yet, hence the null check.
    if (transport && transport->receiving() != cricket::TRANSPORT_STATE_NONE) {
      receiving = true;
      break;
    }
  }
  if (receiving == ice_connection_receiving_)
    return;
  ice_connection_receiving_ = receiving;
  if (ice_observer_)
    ice_observer_->OnIceConnectionReceivingChange(receiving);
}

// Metrics are sent only on the change into the completed state, so a second transport completing
// while the session is already there reports nothing.
void WebRtcSession::OnTransportCompleted(cricket::Transport* transport) {
  if (ice_connection_state_ == kIceConnectionCompleted)
    return;
  SetIceConnectionState(kIceConnectionCompleted);
  if (metrics_observer_)
    ReportTransportStats(transport);
}

void WebRtcSession::ReportTransportStats(cricket::Transport* transport) {
  cricket::TransportStats stats;
  if (!transport->GetStats(&stats))
    return;
  ReportBestConnectionState(stats, metrics_observer_);
  // Ciphers are reported only with DTLS enabled; the best connection is reported either way.
  if (dtls_enabled_)
    ReportNegotiatedCiphers(stats, metrics_observer_);
}

// A single failed transport is enough to mark the whole session as failed.
void WebRtcSession::OnTransportFailed(cricket::Transport*) {
  SetIceConnectionState(kIceConnectionFailed);
}

void WebRtcSession::OnTransportProxyCandidatesReady(
    cricket::TransportProxy* proxy,
    const std::vector<cricket::Candidate>& candidates) {
  ProcessNewLocalCandidate(proxy->content_name(), candidates);
}

void WebRtcSession::OnCandidatesAllocationDone() {
  if (!ice_observer_)
    return;
  // The gathering state changes before the end is announced, so OnIceComplete arrives with
  // gathering already reported as complete.
  ice_observer_->OnIceGatheringChange(kIceGatheringComplete);
  ice_observer_->OnIceComplete();
}

}  // namespace webrtc
