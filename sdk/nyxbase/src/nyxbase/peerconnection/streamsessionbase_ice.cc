// ICE of a stream session: remote candidates from the room (rewritten for
// the media server's address, resolved when they name a host, ordered by
// the accepted transport protocol), and the connection state machine that
// starts and stops the media task queue, times the connection out,
// restarts ICE and refreshes the network.

#include <ctype.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/nyxbase/peerconnection/hostresolverpool.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/session/media/audiomonitor.h"
#include "webrtc/base/nethelpers.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/sessiondescription.h"

namespace rtcimp {

namespace {

// The time a candidate of the other protocol is held back, and also the length of each further
// wait in AddRemoteCandidate.
const int kCandidateDeferMs = 100;
// Counted from the latest failed or disconnected report, since each such report sets the timer
// anew.
const int kConnectionTimeoutMs = 7000;
const int kRecoverResourceDelayMs = 5000;
const char kTcp[] = "tcp";

// Callers lower only the candidate's protocol, so m_iceProtocol must already be in lower case for
// the comparisons to match. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string LineOf(const webrtc::IceCandidateInterface& candidate) {
  std::string line;
  candidate.ToString(&line);
  return line;
}

// A candidate waiting in a posted closure: freed with the closure when the
// session goes before it runs.
struct HeldCandidate {
  explicit HeldCandidate(webrtc::IceCandidateInterface* c) : candidate(c) {}
  std::unique_ptr<webrtc::IceCandidateInterface> candidate;
};

}  // namespace

// --- Candidates from the room ----------------------------------------------

int StreamSessionBase::setRemoteICEaddr(const std::string& addr,
                                        bool udpBlocked) {
  RTLOG_THIS(LS_INFO) << "oldserveraddr=" << m_oldServerAddr
                      << ", resolvedaddr=" << addr
                      << ", udpBlocked=" << udpBlocked;
  // Set before the early return below, so that a change of udpBlocked takes effect even when the
  // address stays the same.
  m_iceProtocol = udpBlocked ? std::string(kTcp) : m_icePriorityProtocol;
  if (addr == m_oldServerAddr)
    return 0;
  // RefreshNetworkInternal empties this field, so the first address after a refresh counts as new
  // even if the server kept it. The next call with the same address then returns early, and the
  // last candidate is sent again only once.
  m_oldServerAddr = addr;
  if (m_networkRefreshing && !m_lastCandidate.empty())
    setRemoteICECandidate(m_lastCandidateMid, m_lastCandidateIndex,
                          m_lastCandidate);
  return 0;
}

// Points candidates that carry the server's own address to the configured host and port; others
// pass through as they came. A line that cannot be parsed also takes the second branch, and
// onRemoteICEReady logs and drops it.
int StreamSessionBase::setRemoteICECandidate(const std::string& mid,
                                             int32_t index,
                                             const std::string& line) {
  std::unique_ptr<webrtc::IceCandidateInterface> parsed(
      webrtc::CreateIceCandidate(mid, index, line));
  m_lastCandidateMid = mid;
  m_lastCandidateIndex = index;
  const std::string masked = SDPUtils::maskSecrets(line);
  // An empty server address matches nothing, so candidates go through unchanged before the first
  // setRemoteICEaddr and between a refresh and the next address.
  if (parsed && !m_oldServerAddr.empty() &&
      parsed->candidate().address().ipaddr().ToString() == m_oldServerAddr) {
    cricket::Candidate candidate = parsed->candidate();
    rtc::SocketAddress address(m_oldServerAddr, candidate.address().port());
    // A deployment may reach the server under another name or port than
    // the one it announces.
    std::string host;
    getEngineOption(vexo::nyx::eo_media_server_address, &host);
    if (!host.empty())
      address.SetIP(host);
    int32_t port = 0;
    getEngineOption(vexo::nyx::eo_media_server_port, &port);
    if (port != 0)
      address.SetPort(port);
    candidate.set_address(address);
    webrtc::SdpIceCandidate changed(mid, index, std::move(candidate));
    // Turned back into text because onRemoteICEReady takes a line and parses it itself.
    const std::string resolved = LineOf(changed);
    RTLOG_THIS(LS_INFO) << "resolved addr. sdpMid = " << mid
                        << ",sdpMLineIndex = " << index
                        << ",candidate = " << masked << ",resolvedCandidate = "
                        << SDPUtils::maskSecrets(resolved);
    onRemoteICEReady(mid, index, resolved);
  } else {
    RTLOG_THIS(LS_INFO) << "no resolved addr. sdpMid = " << mid
                        << ",sdpMLineIndex = " << index
                        << ",candidate = " << masked;
    onRemoteICEReady(mid, index, line);
  }
  // The line is kept as received, not as rewritten, so that sending it again after a refresh
  // compares it with the new server address. On that path the arguments refer to these very
  // fields, and the assignments are harmless self-assignments.
  m_lastCandidate = line;
  return 0;
}

// Sorts a candidate into one of four ways: a host name goes to the resolver, the accepted protocol
// is applied at once, a non-TCP candidate is dropped when TCP is accepted, and the rest are
// applied after a wait or behind those already cached.
void StreamSessionBase::onRemoteICEReady(const std::string& mid,
                                         int32_t index,
                                         const std::string& line) {
  RTLOG_THIS(LS_INFO) << " sdpMid = " << mid << ",sdpMLineIndex = " << index
                      << ",candidate = " << SDPUtils::maskSecrets(line);
  std::unique_ptr<webrtc::IceCandidateInterface> candidate(
      webrtc::CreateIceCandidate(mid, index, line));
  if (!candidate) {
    RTLOG_THIS(LS_WARNING) << "Can't parse received candidate message.";
    return;
  }
  const rtc::SocketAddress& address = candidate->candidate().address();
  if (address.IsUnresolvedIP()) {
    RTLOG_THIS(LS_WARNING) << "DNS received candidate message.";
    // The answer comes on a thread of the pool and is handed to the SDK
    // thread; the session cancels its tickets before the invoker goes.
    const uint64_t ticket = HostResolverPool::Shared()->Resolve(
        address.hostname(),
        [this](uint64_t done, int error,
               const std::vector<rtc::IPAddress>& found) {
          // The addresses are copied because the reference is good only during the callback.
          // Posting also means that, with this method running on the SDK thread, the answer cannot
          // be handled before the ticket is stored below.
          m_invoker->AsyncInvoke<void>(GetSdkThread(), [this, done, error,
                                                        found] {
            OnResolveCandidateAddress(done, error, found);
          });
        });
    // Ticket 0 means the lookup was not taken on. The candidate is still owned here and is freed
    // on return.
    if (ticket == 0) {
      RTLOG_THIS(LS_WARNING) << "too many names being resolved: candidate "
                                "dropped";
      return;
    }
    // The map now owns the raw pointer. OnResolveCandidateAddress takes it back, or
    // CancelCandidateLookups deletes it.
    m_resolvingCandidates[ticket] = candidate.release();
    return;
  }
  // The state changes nothing but the log: the candidate goes on below in any state, and what is
  // in the cache is applied again when checking starts.
  if (m_iceConnectionState !=
      webrtc::PeerConnectionInterface::kIceConnectionChecking) {
    RTLOG_THIS(LS_INFO)
        << "don't ready for set remote candidate,save in candidate cache."
        << " state=" << m_iceConnectionState;
  }
  // Empty as long as setRemoteICEaddr has not chosen a protocol.
  if (m_iceProtocol.empty())
    m_iceProtocol = m_icePriorityProtocol;
  const std::string protocol = Lower(candidate->candidate().protocol());
  // TCP may be accepted because UDP is blocked or because it is the preferred protocol; in both
  // cases other candidates are dropped, not delayed.
  if (m_iceProtocol == kTcp && protocol != kTcp) {
    RTLOG_THIS(LS_INFO) << "UDP is blocked: candidate dropped";
    return;
  }
  if (protocol == m_iceProtocol) {
    webrtc::IceCandidateInterface* accepted = candidate.release();
    // The front of the cache is for the accepted protocol, so these candidates also go first when
    // checking replays the cache. The cache owns the pointer and SetCandidateInternal only borrows
    // it.
    m_candidateCache.push_front(accepted);
    SetCandidateInternal(accepted);
    return;
  }
  // With UDP accepted, a TCP candidate at 0 ms and a UDP one at 40 ms are applied as UDP at 40 ms
  // and TCP at 100 ms. The closure keeps the text and parses it again later, so it owns no
  // candidate.
  if (m_candidateCache.empty()) {
    // A candidate of the other protocol waits a little, so that one of
    // the accepted protocol arriving just after it is tried first.
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(),
        [this, mid, index, line] {
          SetCandidateInternalDelay(mid, index, line);
        },
        kCandidateDeferMs);
    return;
  }
  webrtc::IceCandidateInterface* accepted = candidate.release();
  m_candidateCache.push_back(accepted);
  SetCandidateInternal(accepted);
}

// Runs when the wait is over and applies the candidate whether or not one of the accepted protocol
// came meanwhile. This differs from AddRemoteCandidate, which keeps waiting while the cache is
// empty.
int StreamSessionBase::SetCandidateInternalDelay(const std::string& mid,
                                                 int32_t index,
                                                 const std::string& line) {
  RTLOG_THIS(LS_INFO) << " sdpMid = " << mid << ",sdpMLineIndex = " << index
                      << ",candidate = " << SDPUtils::maskSecrets(line);
  webrtc::IceCandidateInterface* candidate =
      webrtc::CreateIceCandidate(mid, index, line);
  if (!candidate) {
    RTLOG_THIS(LS_WARNING) << "Can't parse received candidate message.";
    return -1;
  }
  if (m_iceConnectionState !=
      webrtc::PeerConnectionInterface::kIceConnectionChecking) {
    RTLOG_THIS(LS_INFO)
        << "don't ready for set remote candidate,save in candidate cache."
        << " state=" << m_iceConnectionState;
  }
  m_candidateCache.push_back(candidate);
  return SetCandidateInternal(candidate);
}

// Frees the candidates still waiting for an address. An answer already posted to the SDK thread
// then finds no ticket and is ignored.
void StreamSessionBase::CancelCandidateLookups() {
  for (auto& entry : m_resolvingCandidates) {
    HostResolverPool::Shared()->Cancel(entry.first);
    delete entry.second;
  }
  m_resolvingCandidates.clear();
}

void StreamSessionBase::OnResolveCandidateAddress(
    uint64_t ticket,
    int error,
    const std::vector<rtc::IPAddress>& found) {
  auto it = m_resolvingCandidates.find(ticket);
  if (it == m_resolvingCandidates.end())
    return;
  // Ownership moves out of the map before the entry is erased, so each early return below frees
  // the candidate.
  std::unique_ptr<webrtc::IceCandidateInterface> candidate(it->second);
  m_resolvingCandidates.erase(it);
  // A copy of the address keeps the port; only the IP is filled in below.
  rtc::SocketAddress resolved = candidate->candidate().address();
  // An IPv6 address first, as the connection prefers it.
  const rtc::IPAddress* chosen = nullptr;
  for (const rtc::IPAddress& ip : found) {
    if (ip.family() == rtc::kAfInet6) {
      chosen = &ip;
      break;
    }
  }
  if (!chosen && !found.empty())
    chosen = &found[0];
  // A lookup that succeeds with no address is dropped too, and is logged with num = 0.
  if (error != 0 || !chosen) {
    RTLOG_THIS(LS_ERROR) << "DNS Parse error, num = " << error;
    return;
  }
  resolved.SetResolvedIP(*chosen);
  cricket::Candidate record = candidate->candidate();
  record.set_address(resolved);
  webrtc::IceCandidateInterface* ready = new webrtc::SdpIceCandidate(
      candidate->sdp_mid(), candidate->sdp_mline_index(), std::move(record));
  // Freed only now, because the new candidate's mid and index were read from it.
  candidate.reset();
  // The candidate is judged by the protocol in force now, which setRemoteICEaddr may have changed
  // during the lookup.
  if (m_iceProtocol.empty())
    m_iceProtocol = m_icePriorityProtocol;
  const std::string protocol = Lower(ready->candidate().protocol());
  // With UDP blocked a UDP candidate is dropped however it named its host.
  if (m_iceProtocol == kTcp && protocol != kTcp) {
    RTLOG_THIS(LS_INFO) << "UDP is blocked: candidate dropped";
    delete ready;
    return;
  }
  if (protocol == m_iceProtocol) {
    m_candidateCache.push_front(ready);
    SetCandidateInternal(ready);
    return;
  }
  if (m_candidateCache.empty()) {
    // The shared pointer lets the closure be copied, which a captured unique_ptr would not.
    auto held = std::make_shared<HeldCandidate>(ready);
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(),
        [this, held] { AddRemoteCandidate(held->candidate.release(), false); },
        kCandidateDeferMs);
    return;
  }
  AddRemoteCandidate(ready, false);
}

// Takes ownership of the candidate on every path: it is cached, held by a new closure or deleted.
// A return of 0 may therefore mean that it is still waiting or was dropped, not that it was
// applied.
int StreamSessionBase::AddRemoteCandidate(
    webrtc::IceCandidateInterface* candidate,
    bool preferred) {
  if (!candidate)
    return -1;
  if (preferred) {
    m_candidateCache.push_front(candidate);
  } else if (m_candidateCache.empty()) {
    // Waits for a candidate of the accepted protocol, but not past the
    // end of the connection or its success.
    if (!m_peerConnection || m_iceConnected ||
        m_iceConnectionState ==
            webrtc::PeerConnectionInterface::kIceConnectionClosed) {
      RTLOG_THIS(LS_INFO) << "deferred candidate dropped, state="
                          << m_iceConnectionState;
      delete candidate;
      return 0;
    }
    // Each round checks the cache again after 100 ms. If a TCP candidate was resolved at 0 ms and
    // a UDP one is cached at 520 ms, the TCP one goes in at 600 ms. Checking empties the cache, so
    // a candidate still waiting then needs a later arrival to let it through.
    auto held = std::make_shared<HeldCandidate>(candidate);
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(),
        [this, held] { AddRemoteCandidate(held->candidate.release(), false); },
        kCandidateDeferMs);
    return 0;
  } else {
    m_candidateCache.push_back(candidate);
  }
  return SetCandidateInternal(candidate);
}

// Borrows the candidate, which stays in the cache whatever the result. One that is refused, or
// that comes while there is no peer connection (which returns 0), is therefore tried again when
// checking starts.
int StreamSessionBase::SetCandidateInternal(
    webrtc::IceCandidateInterface* candidate) {
  RTLOG_THIS(LS_INFO) << "candidate = "
                      << SDPUtils::maskSecrets(LineOf(*candidate));
  if (m_peerConnection && !m_peerConnection->AddRemoteCandidate(candidate)) {
    RTLOG_THIS(LS_WARNING) << "Failed to apply the received candidate";
    return -1;
  }
  return 0;
}

// --- Connection state --------------------------------------------------------

void StreamSessionBase::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState newState) {
  // The handler touches the task queue, the timers and the candidate cache, so a state reported on
  // another thread is first moved to the SDK thread.
  rtc::Thread* sdk = GetSdkThread();
  if (!sdk->IsCurrent()) {
    m_invoker->AsyncInvoke<void>(
        sdk, [this, newState] { OnIceConnectionChange(newState); });
    return;
  }
  const int state = newState;
  rtc::Thread* thread = sdk;
  // A transport may report completed with no connected before it, first or
  // after a loss: the connection is up all the same (a completed after a
  // connected changes nothing).
  const bool up =
      state == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
      (state == webrtc::PeerConnectionInterface::kIceConnectionCompleted &&
       m_iceConnectionState !=
           webrtc::PeerConnectionInterface::kIceConnectionConnected);
  if (up) {
    m_iceConnected = true;
    // Being up ends a refresh, so the next failure restarts ICE again.
    m_networkRefreshing = false;
    thread->Clear(this, MSG_CONNECTION_TIMEOUT);
    m_taskManager->start();
    thread->Clear(this, MSG_CONNECTION_TIMEOUT);
    // Cleared before it may be posted again, so that at most one recovery is pending, 5000 ms
    // after the latest report of being up.
    thread->Clear(this, MSG_RECOVER_RESOURCE);
    const bool recover = m_resourceManager->hasBackupStreamResources();
    RTLOG_THIS(LS_INFO) << " new_state=" << state << ", recover:" << recover;
    if (recover)
      thread->PostDelayed(kRecoverResourceDelayMs, this, MSG_RECOVER_RESOURCE);
  } else if (state == webrtc::PeerConnectionInterface::kIceConnectionFailed ||
             state ==
                 webrtc::PeerConnectionInterface::kIceConnectionDisconnected) {
    RTLOG_THIS(LS_INFO) << " new_state=" << state;
    // Tasks still queued stay there until the connection is up again or the time-out takes them.
    m_taskManager->stop();
    // This comes before the check for a repeated state, so a repeat also moves the deadline:
    // failed at 0 ms and again at 3000 ms times out at 10000 ms.
    thread->Clear(this, MSG_CONNECTION_TIMEOUT);
    thread->PostDelayed(kConnectionTimeoutMs, this, MSG_CONNECTION_TIMEOUT);
    m_iceConnected = false;
  }
  // A repeated state has handled the queue and the timers above, but is neither reported nor
  // followed by another restart.
  if (state == m_iceConnectionState)
    return;
  const bool down =
      state == webrtc::PeerConnectionInterface::kIceConnectionFailed ||
      state == webrtc::PeerConnectionInterface::kIceConnectionDisconnected;
  // Outside a refresh the room is not told here, because MaybeRestartICE reports disconnected
  // itself after the restart. During a refresh the state is passed on as it is, since
  // RefreshNetworkInternal has already restarted ICE.
  if (down && !m_networkRefreshing) {
    thread->Clear(this, MSG_MAYBE_RESTART_ICE);
    // Posted, not called, so that m_iceConnectionState holds the new state by the time
    // MaybeRestartICE reads it.
    thread->Post(this, MSG_MAYBE_RESTART_ICE);
  } else if (m_connectionSink) {
    m_connectionSink->onStateChange(m_selfUserId, ToSessionState(state));
  }
  // Updated only after the tests above, which compare the new state with the previous one.
  m_iceConnectionState = state;
  if (state == webrtc::PeerConnectionInterface::kIceConnectionChecking) {
    RTLOG_THIS(LS_INFO) << "Ready for set remote candidate.";
    // Candidates applied on arrival are given to the connection a second time: a cache of UDP, TCP
    // yields UDP, TCP, UDP, TCP in all. The cache is then emptied, so the next candidate of the
    // other protocol waits again.
    for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
      SetCandidateInternal(candidate);
    for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
      delete candidate;
    m_candidateCache.clear();
  }
}

// Checks the state again, because the connection may have come up between the post and this call.
// The room is told of the disconnection whatever the restart returns.
void StreamSessionBase::MaybeRestartICE() {
  if (m_iceConnectionState ==
          webrtc::PeerConnectionInterface::kIceConnectionConnected ||
      m_iceConnectionState ==
          webrtc::PeerConnectionInterface::kIceConnectionCompleted)
    return;
  RestartICEConnection();
  if (m_connectionSink)
    m_connectionSink->onStateChange(m_selfUserId,
                                    StreamSession::kStateDisconnected);
}

// Makes an offer with new ICE credentials, sets it as the local description and then applies the
// answer again. It returns -1 without a peer connection, or the error of the offer or local
// description step that failed.
int StreamSessionBase::RestartICEConnection() {
  RTLOG_THIS(LS_INFO) << "m_peerConnection=" << m_peerConnection.get();
  if (!m_peerConnection)
    return -1;
  rtc::scoped_refptr<StreamOptCreateSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptCreateSessionDescriptionObserver>());
  webrtc::FakeConstraints constraints;
  CreateOfferConstraints(constraints);
  constraints.AddMandatory("IceRestart", "true");
  m_peerConnection->CreateOffer(observer.get(), &constraints);
  int rv = CheckCreateDescSuccess(observer.get());
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  webrtc::SessionDescriptionInterface* offer = observer->TakeDescription();
  const cricket::SessionDescription* contents =
      offer ? offer->description() : nullptr;
  if (contents && !contents->transport_infos().empty()) {
    // Keeps the ufrag of the first transport in the new offer, read before the offer is handed to
    // SetLocalDesc.
    m_iceUfrag = contents->transport_infos().front().description.ice_ufrag;
    RTLOG_THIS(LS_INFO) << "changed iceUfrag = " << m_iceUfrag;
  }
  rv = SetLocalDesc(offer);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  // A local offer leaves the negotiation open until an answer is set, so the remote description is
  // applied once more as that answer.
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
               DescriptionText(false));
  return 0;
}

// Only queues the refresh; the 0 says nothing about whether the restart will succeed.
int StreamSessionBase::refreshNetwork() {
  GetSdkThread()->Post(this, MSG_REFRESH_NETWORK);
  return 0;
}

int StreamSessionBase::RefreshNetworkInternal() {
  RTLOG_THIS(LS_INFO) << "oldserveraddr=" << m_oldServerAddr;
  // Set before the channels are disconnected, so that a failure this causes is reported without
  // starting a second restart. It stays set until the connection is up, even if the restart below
  // fails.
  m_networkRefreshing = true;
  if (m_peerConnection)
    m_peerConnection->DisConnectTransportChannels();
  m_oldServerAddr.clear();
  return RestartICEConnection();
}

// Fails the tasks that the stopped queue still holds, in queue order, unless the connection is up
// by now.
void StreamSessionBase::McuConnectionTimeOut() {
  if (m_iceConnected)
    return;
  MediaTaskList tasks;
  // The tasks are moved to a local list first, so any task queued while OnTaskFailed runs is not
  // failed along with them.
  m_taskManager->TakeAllTasks(tasks);
  RTLOG_THIS(LS_WARNING) << ", tasks:" << tasks.size();
  for (const auto& task : tasks)
    OnTaskFailed(task);
}

// --- Remote streams and audio levels
// ------------------------------------------

void StreamSessionBase::OnAddStream(webrtc::MediaStreamInterface* stream) {
  RTLOG_THIS(LS_INFO) << "stream = " << static_cast<const void*>(stream);
  // The stream is recorded on the calling thread instead of being posted to the SDK thread, so the
  // list has its own lock.
  rtc::CritScope lock(&m_addedStreams.lock);
  m_addedStreams.streams.push_back(stream);
}

void StreamSessionBase::OnRemoveStream(webrtc::MediaStreamInterface* stream) {
  RTLOG_THIS(LS_INFO) << "stream = " << static_cast<const void*>(stream);
  rtc::CritScope lock(&m_removedStreams.lock);
  m_removedStreams.streams.push_back(stream);
}

// Only logged: no new offer is made in response.
void StreamSessionBase::OnRenegotiationNeeded() {
  RTLOG_THIS(LS_INFO);
}

// The media stack reports levels on one of its threads; the reports are
// copied to the worker.
void StreamSessionBase::OnLevelNotice(int a,
                                      int b,
                                      const std::vector<int>& levels) {
  rtc::Thread* sdk = GetSdkThread();
  if (!sdk->IsCurrent()) {
    // The levels are captured by value, because the caller's vector may be gone when the closure
    // runs.
    m_invoker->AsyncInvoke<void>(
        sdk, [this, a, b, levels] { onLocalAudioLevelReport(a, b, levels); });
    return;
  }
  onLocalAudioLevelReport(a, b, levels);
}

void StreamSessionBase::OnAudioLevels(const cricket::AudioInfo& info) {
  rtc::Thread* sdk = GetSdkThread();
  if (!sdk->IsCurrent()) {
    m_invoker->AsyncInvoke<void>(
        sdk, [this, info] { onRemoteAudioLevelReport(info); });
    return;
  }
  onRemoteAudioLevelReport(info);
}

}  // namespace rtcimp
