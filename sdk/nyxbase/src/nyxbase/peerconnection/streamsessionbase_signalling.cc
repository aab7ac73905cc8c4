// The session on the room's signal channel: attaching, sending and
// receiving room packets, and rebuilding or closing the connection.

#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kFailed = 1001;
constexpr int kIllegalArgument = 1008;
constexpr int kNetworkFailure = 1016;
constexpr int kReconnectTimeoutMs = 7000;

// One medium: the same owner, resource and kind.
bool SameMedium(const room_pdu::RoomResourceInfo& a,
                const room_pdu::RoomResourceInfo& b) {
  return a.owner_id() == b.owner_id() && a.resource_id() == b.resource_id() &&
         a.stream().type() == b.stream().type();
}

}  // namespace

int StreamSessionBase::setSignalChannel(rtcbase::SignalChannel* channel) {
  RTLOG_THIS(LS_INFO) << "channel=" << channel
                      << ", old=" << m_signalChannel.get();
  // A new channel while the connection of an earlier one stands: the room
  // is joining again, and what the new channel announces before
  // reconnect() belongs to the connection that reconnect() makes.
  if (channel) {
    rtc::CritScope lock(&m_heldPublications.lock);
    if (!m_heldPublications.connectionMade &&
        channel != m_signalChannel.get() && m_peerConnection)
      m_heldPublications.holding = true;
    m_heldPublications.connectionMade = false;
  }
  if (m_signalChannel)
    m_signalChannel->RemoveListener(this);
  m_signalChannel = channel;
  if (m_signalChannel)
    m_signalChannel->AddListener(this);
  return 0;
}

void StreamSessionBase::receiveEarlyRecord(rtcbase::SignalChannel* channel,
                                           const std::string& record) {
  OnReceive(channel, record.data(), static_cast<int>(record.size()));
}

int StreamSessionBase::sendPdu(int32_t type,
                               int32_t priority,
                               int32_t src,
                               int32_t dst,
                               const std::string& body) {
  // Taken once: a channel swapped meanwhile on another thread stays alive
  // for this send.
  rtcbase::scoped_refptr<rtcbase::SignalChannel> channel = m_signalChannel;
  if (!channel) {
    RTLOG_THIS(LS_WARNING) << "no signal channel, type=" << type;
    return kNetworkFailure;
  }
  // A type the schema does not know would make an envelope that no reader
  // takes.
  if (src < 0 || dst < 0 || body.empty() ||
      !room_pdu::RoomPduType_IsValid(type)) {
    RTLOG_THIS(LS_WARNING) << "illegal argument, type=" << type
                           << ", src=" << src << ", dst=" << dst
                           << ", body=" << body.size();
    return kIllegalArgument;
  }
  const std::string frame = room_pdu::SerializeEnvelope(
      static_cast<room_pdu::RoomPduType>(type), priority, src, dst, body);
  return channel->Send(frame);
}

void StreamSessionBase::OnReceive(rtcbase::SignalChannel* channel,
                                  const char* data,
                                  int len) {
  (void)channel;
  if (!data || len <= 0)
    return;
  room_pdu::Packet packet;
  if (!room_pdu::ParseCleanEnvelope(data, static_cast<size_t>(len), &packet)) {
    RTLOG_THIS(LS_WARNING) << "dropped a frame that does not read, len="
                           << len;
    return;
  }
  switch (packet.type()) {
    case room_pdu::JOIN_REP:
      HandleRoomResourceInJoinRep(packet.body());
      break;
    case room_pdu::PUB_ROOM_RESOURCE_MSG:
      HandlePubResourceMsgBody(packet.body());
      break;
    case room_pdu::UNPUB_ROOM_RESOURCE_MSG:
      HandleUnPubResourceMsg(packet.body());
      break;
    case room_pdu::PUB_ROOM_RESOURCE_MSG_REP:
      HandlePubResourceMsgRep(packet.body());
      break;
    case room_pdu::SUB_ROOM_RESOURCE_MSG_REP:
      HandleSubResourceMsgRep(packet.body());
      break;
    case room_pdu::ROOM_RESOURCE_INFOS:
      HandlePubResourceMsgs(packet.body());
      break;
    case room_pdu::USER_INFO_MSG:
      HandleUserInfo(packet.body());
      break;
    default:
      break;
  }
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
StreamSessionBase::CreatePeerConnection() {
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  if (!factory)
    return nullptr;
  webrtc::PeerConnectionInterface::RTCConfiguration config;
  config.servers = m_iceServers;
  return factory->CreatePeerConnection(config, m_constraints.get(), nullptr,
                                       nullptr, this);
}

int StreamSessionBase::reconnect(ConnectionSink* sink, bool dropReceiveMedia) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink
                      << ", dropReceiveMedia=" << dropReceiveMedia;
  if (m_recorderManager)
    m_recorderManager->DetachAllRecorderMedias();
  if (m_peerConnection) {
    RTLOG_THIS(LS_INFO) << "Lose old peerconnection.";
    m_peerConnection->Close();
    m_peerConnection = nullptr;
  }
  rtc::Thread* sdk = GetSdkThread();
  sdk->Clear(this, MSG_CONNECTION_TIMEOUT);
  sdk->PostDelayed(kReconnectTimeoutMs, this, MSG_CONNECTION_TIMEOUT);
  if (m_taskManager)
    m_taskManager->stop();
  m_recoverOnJoin = true;
  m_connectionSink = sink;
  m_dropReceiveMedia = dropReceiveMedia;
  m_iceConnectionState = webrtc::PeerConnectionInterface::kIceConnectionNew;
  // The new connection is not up until its own ICE says so; the time-out
  // above would otherwise find the old one's state and fail nothing.
  m_iceConnected = false;
  RecoverAllStreams();
  // The old connection's remote media are cleared: what the new channel
  // announced meanwhile is handled now, against the new connection.
  HandleHeldPublications();

  m_peerConnection = CreatePeerConnection();
  if (m_stats)
    m_stats->resetConnection(m_peerConnection, m_selfUserId);
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << " CreatePeerConnection faild. connection is null";
    return kFailed;
  }
  RTLOG_THIS(LS_INFO) << " Create new PeerConnection, m_peerConnection="
                      << m_peerConnection.get();
  int rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
               SDPUtils::getLoopbackSdp(m_useDtls));
  RTLOG_THIS(LS_INFO) << "  end.";
  return 0;
}

bool StreamSessionBase::HoldForNextConnection(
    const room_pdu::RoomResourceInfo& info) {
  rtc::CritScope lock(&m_heldPublications.lock);
  if (!m_heldPublications.holding)
    return false;
  RTLOG_THIS(LS_INFO) << "held for the next connection: owner_id="
                      << info.owner_id()
                      << ",resource_id=" << info.resource_id();
  std::vector<room_pdu::RoomResourceInfo>& infos = m_heldPublications.infos;
  // Announced again: the newer announcement stands, in the older's place.
  for (room_pdu::RoomResourceInfo& held : infos) {
    if (SameMedium(held, info)) {
      held = info;
      return true;
    }
  }
  infos.push_back(info);
  return true;
}

bool StreamSessionBase::DropHeldPublication(
    const room_pdu::RoomResourceInfo& info) {
  rtc::CritScope lock(&m_heldPublications.lock);
  std::vector<room_pdu::RoomResourceInfo>& infos = m_heldPublications.infos;
  for (auto it = infos.begin(); it != infos.end(); ++it) {
    if (SameMedium(*it, info)) {
      infos.erase(it);
      return true;
    }
  }
  return false;
}

void StreamSessionBase::HandleHeldPublications() {
  std::vector<room_pdu::RoomResourceInfo> infos;
  {
    rtc::CritScope lock(&m_heldPublications.lock);
    m_heldPublications.holding = false;
    m_heldPublications.connectionMade = true;
    infos.swap(m_heldPublications.infos);
  }
  if (!infos.empty())
    RTLOG_THIS(LS_INFO) << "publications held for this connection: "
                        << infos.size();
  for (const room_pdu::RoomResourceInfo& info : infos)
    HandlePubResourceMsg(info);
}

void StreamSessionBase::ForgetHeldPublications() {
  rtc::CritScope lock(&m_heldPublications.lock);
  m_heldPublications.holding = false;
  m_heldPublications.infos.clear();
}

int StreamSessionBase::closeConnect() {
  RTLOG_THIS(LS_INFO) << "m_peerConnection=" << m_peerConnection.get();
  // Each stop takes its tap out of the table; one that did not is taken
  // out here, so the loop always ends.
  while (rtcbase::scoped_refptr<AudioDataListenerProxy> tap =
             m_audioDataListeners->firstProxy()) {
    const std::string name = tap->name();
    if (tap->mediaId.isValid() && tap->mediaId.userId == m_selfUserId)
      stopLocalAudioFrameCallback(name);
    else
      stopRemoteAudioFrameCallback(tap->mediaId, name);
    if (m_audioDataListeners->getProxy(name) == tap)
      m_audioDataListeners->removeProxy(name);
  }
  // The mixer's taps go, then the mixer as a stop would take it down.
  if (m_audioMixer) {
    m_audioMixer->clearProxies();
    stopMixerAudioFrameCallback(std::string());
  }
  if (m_recorderManager)
    m_recorderManager->StopRecorderAll();
  if (m_videoJoiner)
    m_videoJoiner->clearOverlayVideo();
  if (m_renderManager)
    m_renderManager->DetachAllRender();
  if (m_peerConnection) {
    std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
    if (m_resourceManager)
      m_resourceManager->GetPubedStreams(streams);
    if (!streams.empty() && streams.front())
      m_peerConnection->RemoveLocalStream(streams.front().get());
    m_peerConnection->Close();
  }
  return 0;
}

}  // namespace rtcimp
