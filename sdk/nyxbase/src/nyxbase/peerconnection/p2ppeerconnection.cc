// A peer-to-peer connection: its life, the offer and answer with the peer,
// candidates both ways, ICE restarts and the dispatch of the peer's packets.
// The subscription exchange is in p2ppeerconnection_subscription.cc.

#include "src/nyxbase/peerconnection/p2ppeerconnection.h"

#include <memory>
#include <string>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "webrtc/base/asyncresolverinterface.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kFailed = 1001;
constexpr int kNotImplemented = 1004;
constexpr int kNetworkFailure = 1016;
constexpr int32_t kPriority = 0;

bool IsUp(int32_t state) {
  return state == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
         state == webrtc::PeerConnectionInterface::kIceConnectionCompleted;
}

}  // namespace

bool TakesUnpublication(const room_pdu::Packet& packet) {
  room_pdu::UnpubRoomResourceMsg msg;
  if (!room_pdu::ReadBody(room_pdu::UNPUB_ROOM_RESOURCE_MSG, packet.body(),
                          &msg))
    return false;
  if (packet.src() != 0 && packet.src() != msg.info().owner_id()) {
    RTLOG(LS_WARNING) << "unpublication of node " << msg.info().owner_id()
                      << " from node " << packet.src() << " ignored";
    return false;
  }
  return true;
}

rtcbase::scoped_refptr<P2PPeerConnection> P2PPeerConnection::Create(
    StreamResourceManager* resources,
    RenderManager* renders,
    StreamTaskManager* tasks) {
  return new rtcbase::RefCountedObject<P2PPeerConnection>(resources, renders,
                                                          tasks);
}

P2PPeerConnection::P2PPeerConnection(StreamResourceManager* resources,
                                     RenderManager* renders,
                                     StreamTaskManager* tasks)
    : StreamSessionBase(resources, renders, tasks, nullptr) {}

P2PPeerConnection::~P2PPeerConnection() {
  m_peerNodeId = 0;
  if (m_initialized)
    uninitlize();
}

// --- Life -------------------------------------------------------------------

int P2PPeerConnection::initlize(ConnectionSink* sink, bool dropReceiveMedia) {
  // The session keeps the sink and the flag; a connection reports nothing
  // of its own to the room but its failures.
  (void)sink;
  (void)dropReceiveMedia;
  RTLOG_THIS(LS_INFO) << "peer=" << m_peerUserId << "/" << m_peerNodeId;
  if (m_initialized)
    return kFailed;
  m_initialized = true;
  m_firstOfferRepeats = 0;
  m_constraints.reset(CreateMediaConstraints());
  m_peerConnection = CreatePeerConnection();
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << " CreatePeerConnection faild. connection is null";
    return kFailed;
  }
  if (m_stats)
    m_stats->resetConnection(m_peerConnection, m_selfUserId);
  // Both ends start at once; only one of them may offer. An offer that
  // could not be made is not sent empty: it is made again a little later.
  if (m_selfUserId < m_peerUserId) {
    if (SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false) == 0)
      SendOfferReq();
    else
      OfferAgainLater();
  }
  return 0;
}

int P2PPeerConnection::uninitlize() {
  RTLOG_THIS(LS_INFO) << "peer=" << m_peerUserId;
  if (m_peerConnection) {
    m_peerConnection->Close();
    m_peerConnection = nullptr;
  }
  if (m_signalChannel) {
    m_signalChannel->RemoveListener(this);
    m_signalChannel = nullptr;
  }
  m_taskManager->stop();
  m_iceConnected = false;
  m_initialized = false;
  m_connectionSink = nullptr;
  m_videoSink = nullptr;
  m_audioSink = nullptr;
  m_screenSink = nullptr;
  // Whoever holds the connection last may let it go on another thread.
  DropQueuedWork();
  for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
    delete candidate;
  m_candidateCache.clear();
  return 1;
}

int P2PPeerConnection::reconnect(ConnectionSink* sink, bool dropReceiveMedia) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink
                      << ", dropReceiveMedia=" << dropReceiveMedia;
  m_connectionSink = sink;
  m_dropReceiveMedia = dropReceiveMedia;
  return 0;
}

void P2PPeerConnection::SetPeer(const std::string& userId, int32_t nodeId) {
  RTLOG_THIS(LS_INFO) << "userId=" << userId << ", nodeId=" << nodeId;
  m_peerUserId = userId;
  m_peerNodeId = nodeId;
  if (!userId.empty())
    SetUserNode(userId, nodeId);
}

void P2PPeerConnection::SetUserNode(const std::string& userId,
                                    int32_t nodeId) {
  if (m_userId2NodeId)
    m_userId2NodeId->Add(userId, nodeId);
}

void P2PPeerConnection::ReleaseRenderManager() {
  m_renderManager = nullptr;
}

int P2PPeerConnection::SwitchLocalVideo_S(const MediaId& from,
                                          const MediaId& to) {
  RTLOG_THIS(LS_INFO) << "from " << toString(from) << " to " << toString(to);
  return kNotImplemented;
}

int P2PPeerConnection::ReplaceLocalStream(StreamResource* from,
                                          StreamResource* to) {
  if (!m_peerConnection)
    return 1015;
  const rtc::scoped_refptr<webrtc::MediaStreamInterface> fromStream =
      from ? from->getStream() : nullptr;
  const rtc::scoped_refptr<webrtc::MediaStreamInterface> toStream =
      to ? to->getStream() : nullptr;
  if (fromStream)
    m_peerConnection->RemoveLocalStream(fromStream.get());
  if (toStream)
    m_peerConnection->AddLocalStream(toStream.get());
  return ExchangeSdp(std::string());
}

void P2PPeerConnection::SetVideoRates(
    int32_t bitrateKbps,
    int32_t minKbps,
    int32_t maxKbps,
    const std::map<std::string, std::pair<int32_t, int32_t>>& perDevice) {
  m_videoBitrate = bitrateKbps;
  m_videoMinBitrate = minKbps;
  m_videoMaxBitrate = maxKbps;
  m_videoBitrates = perDevice;
}

bool P2PPeerConnection::ApplyVideoBitrate(const std::string& trackId,
                                          int32_t minBps,
                                          int32_t maxBps,
                                          bool flag) {
  if (!m_peerConnection || trackId.empty())
    return false;
  // Only a track this connection sends has an SSRC to limit; the others
  // get the range with their next description.
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> sent =
      m_peerConnection->GetLocalStreams();
  if (!sent || !sent->FindVideoTrackById(trackId))
    return false;
  RTLOG_THIS(LS_INFO) << "peer " << m_peerUserId << ", track " << trackId
                      << ", kbps " << minBps / 1000 << "-" << maxBps / 1000;
  // The peer connection counts in kbit/s.
  m_peerConnection->SetVideoBitrateRange(trackId, minBps / 1000, maxBps / 1000,
                                         flag);
  return true;
}

std::string P2PPeerConnection::GetLocalSdp() {
  return DescriptionText(true);
}

std::string P2PPeerConnection::GetRemoteSdp() {
  return DescriptionText(false);
}

bool P2PPeerConnection::IsStable() {
  return !m_peerConnection || m_peerConnection->GetSignalingState() ==
                                  webrtc::PeerConnectionInterface::kStable;
}

bool P2PPeerConnection::IsBusy() {
  return !m_iceConnected || !IsStable();
}

int P2PPeerConnection::SendToPeer(int32_t type,
                                  const google::protobuf::MessageLite& body) {
  return sendPdu(type, kPriority, m_selfNodeId, m_peerNodeId,
                 room_pdu::SerializeBody(body));
}

void P2PPeerConnection::RollBackOffer() {
  const std::string remote = GetRemoteSdp();
  if (remote.empty()) {
    RTLOG_THIS(LS_WARNING) << "no answer to return to";
    return;
  }
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, remote);
}

// --- Offer and answer -------------------------------------------------------

int P2PPeerConnection::SendOfferReq() {
  room_pdu::OfferReq req;
  req.set_node_id(m_selfNodeId);
  req.set_sdp(GetLocalSdp());
  const int rv = SendToPeer(room_pdu::OFFER_REQ, req);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "OFFER_REQ not sent: " << rv;
  return rv;
}

int P2PPeerConnection::SendOfferRep(int32_t result) {
  room_pdu::OfferRep rep;
  rep.set_result(result);
  rep.set_node_id(m_selfNodeId);
  rep.set_sdp(GetLocalSdp());
  const int rv = SendToPeer(room_pdu::OFFER_REP, rep);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "OFFER_REP not sent: " << rv;
  return rv;
}

void P2PPeerConnection::HandleOfferReq(const std::string& body, int32_t src) {
  room_pdu::OfferReq req;
  if (!room_pdu::ReadBody(room_pdu::OFFER_REQ, body, &req))
    return;
  // The server stamps the sender's node; an offer that names another node
  // is not the peer's own.
  if (req.node_id() != src) {
    RTLOG_THIS(LS_WARNING) << "OFFER_REQ of node " << req.node_id()
                           << " from node " << src << " ignored";
    return;
  }
  if (!m_peerConnection)
    return;
  int rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kOffer, req.sdp());
  if (rv == 0)
    rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kAnswer, true);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "offer not answered: " << rv;
  SendOfferRep(rv);
}

void P2PPeerConnection::HandleOfferRep(const std::string& body) {
  room_pdu::OfferRep rep;
  if (!room_pdu::ReadBody(room_pdu::OFFER_REP, body, &rep))
    return;
  if (!m_peerConnection || IsStable()) {
    RTLOG_THIS(LS_INFO) << "OFFER_REP while stable, ignored";
    return;
  }
  if (rep.result() != 0) {
    // The peer could not take our offer: back to what both ends agreed.
    RTLOG_THIS(LS_ERROR) << "offer refused by the peer: " << rep.result();
    if (!GetRemoteSdp().empty()) {
      RollBackOffer();
      return;
    }
    // Nothing agreed yet, so nothing to go back to: the connection would
    // never come up, nor would what waits for it. A peer that could not
    // answer a first offer mostly could not do it in time (its DTLS
    // identity still being made), and is asked again a little later.
    OfferAgainLater();
    return;
  }
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, rep.sdp());
}

void P2PPeerConnection::OfferAgainLater() {
  if (m_firstOfferRepeats >= kFirstOfferRetries) {
    RTLOG_THIS(LS_ERROR) << "first offer failed " << m_firstOfferRepeats + 1
                         << " times, not made again";
    return;
  }
  ++m_firstOfferRepeats;
  m_invoker->AsyncInvokeDelayed<void>(
      GetSdkThread(), [this] { OfferAgain(); }, kRestartRetryMs);
}

void P2PPeerConnection::OfferAgain() {
  if (!m_initialized || !m_peerConnection || !GetRemoteSdp().empty())
    return;
  RTLOG_THIS(LS_INFO) << "first offer again, repeat " << m_firstOfferRepeats;
  if (SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false) == 0)
    SendOfferReq();
  else
    OfferAgainLater();
}

// --- Candidates -------------------------------------------------------------

void P2PPeerConnection::OnIceCandidate(
    const webrtc::IceCandidateInterface* candidate) {
  if (!candidate)
    return;
  std::string line;
  if (!candidate->ToString(&line))
    return;
  const std::string mid = candidate->sdp_mid();
  const int32_t index = candidate->sdp_mline_index();
  // The candidate object lives only for this call; the state and the node
  // ids are the worker's, read there at once.
  rtc::Thread* sdk = GetSdkThread();
  if (sdk->IsCurrent()) {
    QueueCandidate(mid, index, line);
    return;
  }
  m_invoker->AsyncInvoke<void>(
      sdk, [this, mid, index, line] { QueueCandidate(mid, index, line); });
}

void P2PPeerConnection::QueueCandidate(const std::string& mid,
                                       int32_t index,
                                       const std::string& line) {
  if (IsUp(m_iceConnectionState))
    return;
  room_pdu::CandidateMsg msg;
  msg.set_candidate(line);
  msg.set_sdp_mline_index(index);
  msg.set_sdp_mid(mid);
  msg.set_node_id(m_selfNodeId);
  const std::string body = room_pdu::SerializeBody(msg);
  const int32_t src = m_selfNodeId;
  const int32_t dst = m_peerNodeId;
  m_invoker->AsyncInvokeDelayed<void>(
      GetSdkThread(),
      [this, src, dst, body] {
        sendPdu(room_pdu::CANDIDATE_MSG, kPriority, src, dst, body);
      },
      kCandidateDelayMs);
}

void P2PPeerConnection::HandleCandidate(const std::string& body) {
  room_pdu::CandidateMsg msg;
  if (!room_pdu::ReadBody(room_pdu::CANDIDATE_MSG, body, &msg))
    return;
  setRemoteICECandidate(msg.sdp_mid(), msg.sdp_mline_index(),
                        msg.candidate());
}

// --- Receiving --------------------------------------------------------------

void P2PPeerConnection::OnReceive(rtcbase::SignalChannel* channel,
                                  const char* data,
                                  int len) {
  (void)channel;
  if (!data || len <= 0)
    return;
  room_pdu::Packet packet;
  if (!room_pdu::ParseCleanEnvelope(data, static_cast<size_t>(len), &packet))
    return;
  if (!room_pdu::PeerConnectionTakes(packet, m_peerNodeId))
    return;
  switch (packet.type()) {
    case room_pdu::UNPUB_ROOM_RESOURCE_MSG:
      if (TakesUnpublication(packet))
        HandleUnPubResourceMsg(packet.body());
      return;
    case room_pdu::SUB_ROOM_RESOURCE_MSG:
      HandleSubRoomResourceMsg(packet.body());
      return;
    case room_pdu::OFFER_REQ:
      HandleOfferReq(packet.body(), packet.src());
      return;
    case room_pdu::OFFER_REP:
      HandleOfferRep(packet.body());
      return;
    case room_pdu::CANDIDATE_MSG:
    case room_pdu::CANDIDATE_MSG1:
      HandleCandidate(packet.body());
      return;
    case room_pdu::SUB_ROOM_RESOURCE_REQ:
      HandleSubRoomResourceReq(packet.body());
      return;
    case room_pdu::SUB_ROOM_RESOURCE_REP:
      HandleSubRoomResourceRep(packet.body());
      return;
    default:
      return;
  }
}

// --- ICE --------------------------------------------------------------------

void P2PPeerConnection::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState state) {
  rtc::Thread* sdk = GetSdkThread();
  const int32_t value = state;
  if (!sdk->IsCurrent()) {
    m_invoker->AsyncInvoke<void>(
        sdk, [this, value] { HandleIceConnectionChange(value); });
    return;
  }
  HandleIceConnectionChange(value);
}

void P2PPeerConnection::HandleIceConnectionChange(int32_t state) {
  RTLOG_THIS(LS_INFO) << " new_state=" << state
                      << ", old=" << m_iceConnectionState;
  if (state == m_iceConnectionState)
    return;
  // A transport may report completed with no connected before it, first or
  // after a loss: either way the connection is up, and what waited in its
  // queue for that goes out.
  if (IsUp(state)) {
    m_iceConnected = true;
    m_taskManager->start();
    // What waited for the connection goes now, not at the queue's next
    // periodic turn: a subscription asked while ICE was still checking
    // would otherwise lose up to that period on the way to its first frame.
    // Posted, so that the task runs after this change is complete.
    rtcbase::scoped_refptr<StreamTaskManager> tasks = m_taskManager;
    m_invoker->AsyncInvoke<void>(GetSdkThread(), [this, tasks] {
      if (m_iceConnected)
        tasks->HandleOpt();
    });
  } else if (state == webrtc::PeerConnectionInterface::kIceConnectionFailed ||
             state ==
                 webrtc::PeerConnectionInterface::kIceConnectionDisconnected) {
    m_taskManager->stop();
    m_iceConnected = false;
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(), [this] { MaybeRestartICE(); }, kMaybeRestartDelayMs);
  }
  m_iceConnectionState = state;
  if (state == webrtc::PeerConnectionInterface::kIceConnectionChecking) {
    for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
      SetCandidateInternal(candidate);
    for (webrtc::IceCandidateInterface* candidate : m_candidateCache)
      delete candidate;
    m_candidateCache.clear();
  }
}

int P2PPeerConnection::RestartICEConnection() {
  RTLOG_THIS(LS_INFO) << "self node " << m_selfNodeId << ", peer node "
                      << m_peerNodeId;
  if (!m_initialized || !m_peerConnection)
    return -1;
  if (!m_signalChannel)
    return kNetworkFailure;
  if (m_signalChannel->GetState() != rtcbase::SignalChannel::SS_CONNECTED) {
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(), [this] { RestartICEConnection(); }, kRestartRetryMs);
    RTLOG_THIS(LS_WARNING)
        << "SignalChannel is disconnected, while connecting p2p connection.";
    return kNetworkFailure;
  }
  if (getState() == StreamSession::kStateConnected)
    return 0;
  if (static_cast<uint32_t>(m_selfNodeId) >=
      static_cast<uint32_t>(m_peerNodeId))
    return 0;
  // An end that answered the first offer restarts with an offer too (the
  // peer answers every OFFER_REQ), and is the offerer from then on; while
  // an exchange is under way it waits for it to end.
  if (!IsStable()) {
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(), [this] { RestartICEConnection(); }, kRestartRetryMs);
    return 0;
  }
  rtc::scoped_refptr<StreamOptCreateSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptCreateSessionDescriptionObserver>());
  webrtc::FakeConstraints constraints;
  CreateOfferConstraints(constraints);
  constraints.AddMandatory("IceRestart", "true");
  m_peerConnection->CreateOffer(observer.get(), &constraints);
  const int rv = CheckCreateDescSuccess(observer.get());
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  SetLocalDesc(observer->TakeDescription());
  SendOfferReq();
  return 0;
}

// --- Tasks ------------------------------------------------------------------

void P2PPeerConnection::DoTask(rtcbase::scoped_refptr<MediaTask> task) {
  StreamSessionBase::DoTask(task);
  P2PSubscribeReqTask* request = AsP2PSubscribeReqTask(task.get());
  if (!request)
    return;
  const std::string body = request->request;
  rtc::Thread* sdk = GetSdkThread();
  if (sdk->IsCurrent())
    HandleSubRoomResourceReq(body);
  else
    sdk->Invoke<void>([this, body] { HandleSubRoomResourceReq(body); });
}

}  // namespace rtcimp
