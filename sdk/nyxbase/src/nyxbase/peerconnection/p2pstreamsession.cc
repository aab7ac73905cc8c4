#include "src/nyxbase/peerconnection/p2pstreamsession.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kFailed = 1001;
constexpr int kAlreadyInitialized = 1003;
constexpr int kNotFound = 1011;
constexpr int kWrongState = 1015;
constexpr int kNoTrack = 1020;
constexpr int32_t kPriority = 0;
constexpr int32_t kToServer = 0;
// What a shared screen is announced as, whatever is captured.
constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr int32_t kScreenFrameRate = 10;
constexpr int32_t kScreenPayload = 100;
// A camera whose options name no capture size is captured at this one.
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;

std::string TrackId(const StreamResource::Track& track) {
  return track ? track->GetId() : std::string();
}

void FillVideoStream(room_pdu::MediaStream* stream,
                     const std::string& name,
                     const vexo::nyx::PublishVideoOptions& options,
                     int index) {
  const vexo::nyx::CameraCapability cap =
      options.getStreamCapability(static_cast<vexo::nyx::StreamType>(index));
  stream->set_stream_name(name);
  stream->set_type(room_pdu::video);
  stream->set_width(static_cast<int32_t>(cap.width));
  stream->set_height(static_cast<int32_t>(cap.height));
  stream->set_frame_rate(static_cast<int32_t>(cap.maxFPS));
  stream->set_payload(
      options.getStreamPayload(static_cast<vexo::nyx::StreamType>(index)));
}

}  // namespace

rtcbase::scoped_refptr<StreamSession> StreamSession::CreateP2P(
    vexo::nyx::IRoom* room) {
  return P2PStreamSession::Create(room);
}

rtcbase::scoped_refptr<P2PStreamSession> P2PStreamSession::Create(
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<P2PStreamSession>(room);
}

P2PStreamSession::P2PStreamSession(vexo::nyx::IRoom* room,
                                   StreamResourceManager* resources)
    : StreamSessionBase(resources, nullptr, nullptr, room) {}

P2PStreamSession::~P2PStreamSession() {
  if (m_initialized)
    uninitlize();
  RemoveAllP2PConnections();
}

// --- Life -------------------------------------------------------------------

int P2PStreamSession::initlize(ConnectionSink* sink, bool dropRecvMedia) {
  RTLOG_THIS(LS_INFO) << "sink=" << sink << ", dropRecvMedia=" << dropRecvMedia;
  // Made now or kept: what a new channel announced meanwhile is for it.
  HandleHeldPublications();
  if (m_initialized)
    return kAlreadyInitialized;
  m_initialized = true;
  m_dropReceiveMedia = dropRecvMedia;
  m_connectionSink = sink;
  m_iceConnectionState = webrtc::PeerConnectionInterface::kIceConnectionNew;
  m_constraints.reset(CreateMediaConstraints());
  m_peerConnection = CreatePeerConnection();
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << " CreatePeerConnection faild. connection is null";
    return kFailed;
  }
  if (m_stats)
    m_stats->resetConnection(m_peerConnection, m_selfUserId);
  const int rv =
      SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv))";
    // Nothing goes over this connection: the room's requests, which the
    // peers' own connections carry, must not wait for it forever.
    m_taskManager->start();
    return rv;
  }
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
               SDPUtils::getLoopbackSdp(!m_fingerPrint.empty()));
  // The session's own connection leads nowhere and never connects: its
  // queue (announcements to the room, hand-overs to the connections, which
  // wait for their own ICE) runs from the start.
  m_taskManager->start();
  return 0;
}

int P2PStreamSession::uninitlize() {
  RTLOG_THIS(LS_INFO) << "connections=" << m_p2pConnections.size();
  m_taskManager->stop();
  // The session's own connection goes quiet now: its events come on the
  // signalling thread, and the session may be released on another thread
  // next, while a derived part is already gone.
  if (m_peerConnection)
    m_peerConnection->Close();
  if (m_renderManager)
    m_renderManager->stop();
  if (m_signalChannel) {
    m_signalChannel->RemoveListener(this);
    m_signalChannel = nullptr;
  }
  // Media must stop flowing to the peers once the room is left.
  RemoveAllP2PConnections();
  m_iceConnected = false;
  m_initialized = false;
  m_connectionSink = nullptr;
  m_videoSink = nullptr;
  m_audioSink = nullptr;
  m_screenSink = nullptr;
  // Its connection's closing report among them: the room may let go of the
  // session on another thread now.
  DropQueuedWork();
  return 1;
}

int P2PStreamSession::reconnect(ConnectionSink* sink, bool dropReceiveMedia) {
  StreamSessionBase::reconnect(sink, dropReceiveMedia);
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    for (auto& entry : m_p2pConnections)
      entry.second->reconnect(sink, dropReceiveMedia);
  }
  return 0;
}

int P2PStreamSession::closeConnect() {
  StreamSessionBase::closeConnect();
  RemoveAllP2PConnections();
  return 0;
}

int P2PStreamSession::setSignalChannel(rtcbase::SignalChannel* channel) {
  StreamSessionBase::setSignalChannel(channel);
  // Joining a channel takes its listeners' lock, which its delivery holds
  // while it looks connections up in the table: never with the table held.
  for (const rtcbase::scoped_refptr<P2PPeerConnection>& connection :
       Connections())
    connection->setSignalChannel(channel);
  return 0;
}

std::vector<rtcbase::scoped_refptr<P2PPeerConnection>>
P2PStreamSession::Connections() {
  std::vector<rtcbase::scoped_refptr<P2PPeerConnection>> connections;
  rtc::CritScope hold = m_p2pConnections.lock();
  for (auto& entry : m_p2pConnections)
    connections.push_back(entry.second);
  return connections;
}

void P2PStreamSession::receiveEarlyRecord(rtcbase::SignalChannel* channel,
                                          const std::string& record) {
  const char* data = record.data();
  const int len = static_cast<int>(record.size());
  OnReceive(channel, data, len);
  // The connections listen on the channel themselves, but every one of them
  // was made after the record was read (an early offer makes its own right
  // here): none heard it, each takes what is addressed to its peer.
  for (const rtcbase::scoped_refptr<P2PPeerConnection>& connection :
       Connections())
    connection->OnReceive(channel, data, len);
}

int P2PStreamSession::setParams(const std::string& userId,
                                int32_t nodeId,
                                const std::string& roomToken,
                                bool isMcu,
                                bool useDtls,
                                const std::string& setup,
                                const std::string& iceUfrag,
                                const std::string& icePwd,
                                const std::string& fingerPrint,
                                const std::string& icePriorityProtocol,
                                const std::string& audioCodec) {
  const int rv = StreamSessionBase::setParams(
      userId, nodeId, roomToken, isMcu, useDtls, setup, iceUfrag, icePwd,
      fingerPrint, icePriorityProtocol, audioCodec);
  UpdateUserNode(m_selfUserId, m_selfNodeId);
  return rv;
}

// --- Connections ------------------------------------------------------------

rtcbase::scoped_refptr<P2PPeerConnection> P2PStreamSession::FindP2PConnection(
    const std::string& userId) {
  return m_p2pConnections.find(userId);
}

rtcbase::scoped_refptr<P2PPeerConnection>
P2PStreamSession::CreateP2PConnection(const std::string& userId) {
  if (rtcbase::scoped_refptr<P2PPeerConnection> found =
          FindP2PConnection(userId))
    return found;
  // Made without the table held: joining the signal channel takes the
  // channel's listeners' lock, and the channel's delivery holds that one
  // while it looks connections up in the table.
  RTLOG_THIS(LS_INFO) << "userId=" << userId;
  rtcbase::scoped_refptr<P2PPeerConnection> connection =
      P2PPeerConnection::Create(m_resourceManager, m_renderManager, nullptr);
  connection->setParams(m_selfUserId, m_selfNodeId, m_roomToken, false, true,
                        "", "", "", "", "udp", m_audioCodec);
  for (const webrtc::IceServer& server : m_iceServers)
    connection->addIceServer({server.uri, server.username, server.password});
  connection->SetPeer(userId, m_userId2NodeId->GetNodeId(userId));
  connection->setSignalChannel(m_signalChannel);
  connection->setAudioSink(m_audioSink);
  connection->setVideoSink(m_videoSink);
  connection->setScreenSink(m_screenSink);
  connection->SetVideoRates(m_videoBitrate, m_videoMinBitrate,
                            m_videoMaxBitrate, m_videoBitrates);
  // The recorders are the session's: what the connection receives or
  // starts sending reaches those that selected it.
  connection->setRecorderNotices(m_recorderManager.get());
  // A connection whose peer connection could not be made is kept all the
  // same, as the room knows its user.
  connection->initlize(m_connectionSink, m_dropReceiveMedia);
  rtcbase::scoped_refptr<P2PPeerConnection> found;
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    found = FindP2PConnection(userId);
    if (!found)
      m_p2pConnections[userId] = connection;
  }
  if (!found) {
    // After the table took it: a switch from now on reaches it there, and
    // one made before is read here.
    if (m_statsOn)
      connection->enableStats(true);
    return connection;
  }
  // Another thread made one for this user meanwhile: that one stays.
  connection->ReleaseRenderManager();
  connection->setRecorderNotices(nullptr);
  connection->closeConnect();
  connection->uninitlize();
  return found;
}

void P2PStreamSession::RemoveP2PConnection(const std::string& userId) {
  rtcbase::scoped_refptr<P2PPeerConnection> connection;
  {
    // Out of the table first: a walk of the table in progress ends before,
    // and none after it sees the connection.
    rtc::CritScope hold = m_p2pConnections.lock();
    connection = FindP2PConnection(userId);
    if (!connection)
      return;
    m_p2pConnections.erase(userId);
  }
  RTLOG_THIS(LS_INFO) << "userId=" << userId;
  connection->ReleaseRenderManager();
  connection->setRecorderNotices(nullptr);
  connection->closeConnect();
  connection->uninitlize();
}

void P2PStreamSession::RemoveAllP2PConnections() {
  std::vector<std::string> users;
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    for (auto& entry : m_p2pConnections)
      users.push_back(entry.first);
  }
  for (const std::string& user : users)
    RemoveP2PConnection(user);
}

void P2PStreamSession::ShareVideoRates() {
  for (const rtcbase::scoped_refptr<P2PPeerConnection>& connection :
       Connections()) {
    connection->SetVideoRates(m_videoBitrate, m_videoMinBitrate,
                              m_videoMaxBitrate, m_videoBitrates);
  }
}

void P2PStreamSession::UpdateUserNode(const std::string& userId,
                                      int32_t nodeId) {
  m_userId2NodeId->Add(userId, nodeId);
  rtcbase::scoped_refptr<P2PPeerConnection> connection =
      FindP2PConnection(userId);
  if (!connection)
    return;
  connection->SetUserNode(m_selfUserId, m_selfNodeId);
  // A peer that came back under a new node is addressed there.
  if (connection->peerNodeId() != nodeId)
    connection->SetPeer(userId, nodeId);
  else
    connection->SetUserNode(userId, nodeId);
}

// --- Receiving --------------------------------------------------------------

void P2PStreamSession::OnReceive(rtcbase::SignalChannel* channel,
                                 const char* data,
                                 int len) {
  if (!data || len <= 0)
    return;
  room_pdu::Packet packet;
  if (!room_pdu::ParseCleanEnvelope(data, static_cast<size_t>(len), &packet))
    return;
  if (packet.type() == room_pdu::UNPUB_ROOM_RESOURCE_MSG &&
      !TakesUnpublication(packet))
    return;
  StreamSessionBase::OnReceive(channel, data, len);
  switch (packet.type()) {
    case room_pdu::USER_INFO_MSG:
      HandleUserInfoMsg(packet.body());
      break;
    case room_pdu::USER_MSG:
      // The server tells of departures, or the one leaving does.
      {
        room_pdu::UserMsg msg;
        if (!room_pdu::ReadBody(packet.type(), packet.body(), &msg))
          break;
        if (packet.src() != 0 && packet.src() != msg.node_id()) {
          RTLOG_THIS(LS_WARNING) << "USER_MSG of node " << msg.node_id()
                                 << " from node " << packet.src()
                                 << " ignored";
          break;
        }
        HandleUserMsg(packet.body());
      }
      break;
    case room_pdu::OFFER_REQ:
      AcceptOfferReq(packet.body(), packet.src());
      break;
    default:
      break;
  }
}

void P2PStreamSession::HandleUserInfoMsg(const std::string& body) {
  room_pdu::UserInfoMsg msg;
  if (!room_pdu::ReadBody(room_pdu::USER_INFO_MSG, body, &msg))
    return;
  for (const room_pdu::UserInfo& user : msg.user()) {
    m_userId2NodeId->Add(user.user_id(), user.node_id());
    // The list names this participant too: no connection to oneself.
    if (user.user_id().empty() || user.user_id() == m_selfUserId)
      continue;
    if (FindP2PConnection(user.user_id()))
      continue;
    if (rtcbase::scoped_refptr<P2PPeerConnection> connection =
            CreateP2PConnection(user.user_id()))
      connection->SetUserNode(user.user_id(), user.node_id());
  }
}

void P2PStreamSession::HandleUserMsg(const std::string& body) {
  room_pdu::UserMsg msg;
  if (!room_pdu::ReadBody(room_pdu::USER_MSG, body, &msg))
    return;
  if (msg.opt() != room_pdu::leave && msg.opt() != room_pdu::kickoff)
    return;
  const std::string user = m_userId2NodeId->GetUserId(msg.node_id());
  if (!user.empty())
    RemoveP2PConnection(user);
}

void P2PStreamSession::AcceptOfferReq(const std::string& body, int32_t src) {
  room_pdu::OfferReq req;
  if (!room_pdu::ReadBody(room_pdu::OFFER_REQ, body, &req))
    return;
  if (req.node_id() != src) {
    RTLOG_THIS(LS_WARNING) << "OFFER_REQ of node " << req.node_id()
                           << " from node " << src << " ignored";
    return;
  }
  const std::string user = m_userId2NodeId->GetUserId(req.node_id());
  if (user.empty() || user == m_selfUserId)
    return;
  // A new connection joins the channel's listeners during this delivery,
  // so it hears this offer next and answers it.
  if (!FindP2PConnection(user))
    CreateP2PConnection(user);
}

void P2PStreamSession::HandleRoomResourceInJoinRep(const std::string& body) {
  StreamSessionBase::HandleRoomResourceInJoinRep(body);
  UpdateUserNode(m_selfUserId, m_selfNodeId);
  // Back in the room after a reconnection: the recovery and what waited
  // may go out now.
  if (m_initialized)
    m_taskManager->start();
}

void P2PStreamSession::HandleUserInfo(const std::string& body) {
  StreamSessionBase::HandleUserInfo(body);
  room_pdu::UserInfoMsg msg;
  if (!room_pdu::ReadBody(room_pdu::USER_INFO_MSG, body, &msg))
    return;
  for (const room_pdu::UserInfo& user : msg.user())
    UpdateUserNode(user.user_id(), user.node_id());
}

void P2PStreamSession::OnIceCandidate(const webrtc::IceCandidateInterface*) {}

// --- Relays for the local recorders -----------------------------------------

rtcbase::scoped_refptr<P2PPeerConnection> P2PStreamSession::OwnerConnection(
    const MediaId& id) {
  rtcbase::scoped_refptr<P2PPeerConnection> connection =
      FindP2PConnection(id.userId);
  if (!connection) {
    RTLOG_THIS(LS_ERROR) << "no connection to the owner of " << toString(id);
  }
  return connection;
}

int P2PStreamSession::StartRemoteWebrtcAudioFrameCallback(
    const MediaId& id,
    webrtc::MixerParticipant* sink) {
  rtcbase::scoped_refptr<P2PPeerConnection> connection = OwnerConnection(id);
  return connection ? connection->StartRemoteWebrtcAudioFrameCallback(id, sink)
                    : kNotFound;
}

int P2PStreamSession::StopRemoteWebrtcAudioFrameCallback(
    const MediaId& id,
    webrtc::MixerParticipant* sink) {
  rtcbase::scoped_refptr<P2PPeerConnection> connection = OwnerConnection(id);
  return connection ? connection->StopRemoteWebrtcAudioFrameCallback(id, sink)
                    : kNotFound;
}

int P2PStreamSession::RegisterVideoEncodedCallback(
    const MediaId& id,
    webrtc::EncodedFrameObserver* observer,
    bool continueDecode) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", callback = " << observer;
  if (id.userId != m_selfUserId) {
    rtcbase::scoped_refptr<P2PPeerConnection> connection = OwnerConnection(id);
    return connection ? connection->RegisterVideoEncodedCallback(id, observer,
                                                                 continueDecode)
                      : kNotFound;
  }
  // Each connection that sends the camera encodes it itself: one of them
  // feeds the observer and the others none, or the recording would hold
  // frames of several encoders.
  int result = kNotFound;
  for (const rtcbase::scoped_refptr<P2PPeerConnection>& connection :
       Connections()) {
    if (connection->RegisterVideoEncodedCallback(
            id, result == 0 ? nullptr : observer, continueDecode) == 0) {
      result = 0;
    }
  }
  return result;
}

// --- Publishing -------------------------------------------------------------

int P2PStreamSession::PublishMedia_S(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options) {
  RTLOG_THIS(LS_INFO) << toString(id);
  int rv = CheckPublishMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    PublishCallback(rv, id);
    return rv;
  }
  webrtc::MediaStreamInterface* stream = m_streamManager->GetStream(id.userId);
  if (!stream)
    stream = m_streamManager->CreateStream(id.userId);
  rtcbase::scoped_refptr<StreamResource> resource;
  if (id.isAudio()) {
    resource = m_resourceManager->CreateAudioStreamResource(id);
  } else if (id.isScreen()) {
    resource = m_resourceManager->CreateScreenStreamResource(id);
  } else {
    auto capturer = m_capturers.find(id);
    resource = capturer != m_capturers.end()
                   ? m_resourceManager->CreateVideoStreamResource(
                         id, options, capturer->second)
                   : m_resourceManager->CreateVideoStreamResource(id, options);
  }
  if (!resource || !resource->hasTrack()) {
    RTLOG_THIS(LS_ERROR) << "no track for " << toString(id);
    PublishCallback(kNoTrack, id);
    return kNoTrack;
  }
  resource->attachToStream(stream);

  room_pdu::PubRoomResourceMsg msg;
  const uint32_t requestId = NextRequestId();
  msg.set_id(static_cast<int32_t>(requestId));
  room_pdu::RoomResourceInfo* info = msg.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  room_pdu::MediaStream* main = info->mutable_stream();
  main->set_stream_name(TrackId(resource->getMainTrack()));
  main->set_type(room_pdu::audio);
  if (id.isScreen()) {
    main->set_type(room_pdu::desktop);
    main->set_width(kScreenWidth);
    main->set_height(kScreenHeight);
    main->set_frame_rate(kScreenFrameRate);
    main->set_payload(kScreenPayload);
  } else if (id.isVideo()) {
    FillVideoStream(main, TrackId(resource->getMainTrack()), options, 0);
    // Each connection starts the camera at the rates of its capture size,
    // not at the floor.
    const vexo::nyx::CameraCapability cap =
        options.getStreamCapability(vexo::nyx::stream_main);
    if (cap.isValid())
      UpdateBitrateByResolution(cap.width, cap.height);
    else
      UpdateBitrateByResolution(kDefaultWidth, kDefaultHeight);
    ShareVideoRates();
    if (options.hasAssist1())
      FillVideoStream(info->mutable_stream_assist1(),
                      TrackId(resource->getAssist1Track()), options, 1);
    if (options.hasAssist2())
      FillVideoStream(info->mutable_stream_assist2(),
                      TrackId(resource->getAssist2Track()), options, 2);
  }
  rv = sendPdu(room_pdu::PUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
               kToServer, room_pdu::SerializeBody(msg));
  if (rv != 0) {
    // Not announced: nobody may receive it, and the module hears why.
    RTLOG_THIS(LS_ERROR) << "PUB_ROOM_RESOURCE_MSG not sent: " << rv;
    resource->detachFromStream(stream);
    PublishCallback(rv, id);
    return rv;
  }
  AddPendingRequest(requestId, id);
  resource->setResourceInfo(*info);
  resource->setPubed();
  if (m_renderManager && !id.isAudio())
    m_renderManager->NodifyVideoOn(id, true);
  NotifyRecorders(id, true, true);
  return 0;
}

int P2PStreamSession::UnpublishMedia_S(const MediaId& id, bool notify) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", notify=" << notify;
  int rv = CheckUnPublishMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    if (notify)
      UnpublishCallback(rv, id);
    return rv;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    if (notify)
      UnpublishCallback(kWrongState, id);
    return kWrongState;
  }
  if (m_renderManager && !id.isAudio())
    m_renderManager->NodifyVideoOff(id, true);
  NotifyRecorders(id, false, true);
  room_pdu::UnpubRoomResourceMsg msg;
  msg.mutable_info()->CopyFrom(resource->resourceInfo());
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      m_streamManager->GetStream(id.userId);
  resource->detachFromStream(stream.get());
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    for (auto& entry : m_p2pConnections)
      entry.second->UnpublishMedia_S(id, notify);
  }
  rv = sendPdu(room_pdu::UNPUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
               kToServer, room_pdu::SerializeBody(msg));
  if (rv != 0) {
    // The room still believes it published: it goes on as it was.
    RTLOG_THIS(LS_ERROR) << "UNPUB_ROOM_RESOURCE_MSG not sent: " << rv;
    resource->attachToStream(stream.get());
    resource->clearUnpublishing();
    {
      rtc::CritScope hold = m_p2pConnections.lock();
      for (auto& entry : m_p2pConnections)
        entry.second->UnpublishMedia_S(id, notify);
    }
    if (m_renderManager && !id.isAudio())
      m_renderManager->NodifyVideoOn(id, true);
    NotifyRecorders(id, true, true);
    if (notify)
      UnpublishCallback(rv, id);
    return rv;
  }
  if (!id.isAudio() && m_videoBitrates.erase(id.deviceId) != 0)
    ShareVideoRates();
  m_resourceManager->UnpubStreamResource(id);
  if (notify)
    UnpublishCallback(0, id);
  return 0;
}

int P2PStreamSession::setVideoBitrate(const MediaId& id,
                                      int32_t minBps,
                                      int32_t maxBps,
                                      bool flag) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", minBitrate=" << minBps
                      << ", maxBitrate=" << maxBps << ", flag=" << flag;
  std::string trackId;
  const int rv = PrepareVideoBitrate(id, minBps, maxBps, &trackId);
  if (rv != 0)
    return rv;
  // The session's own peer connection sends nothing: the range goes to the
  // connections towards the peers.
  m_videoBitrates[id.deviceId] = std::make_pair(minBps, maxBps);
  ShareVideoRates();
  int applied = 0;
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    for (auto& entry : m_p2pConnections)
      applied +=
          entry.second->ApplyVideoBitrate(trackId, minBps, maxBps, flag);
  }
  RTLOG_THIS(LS_INFO) << toString(id) << " limited on " << applied
                      << " connection(s)";
  return 0;
}

int P2PStreamSession::SwitchLocalVideo_S(const MediaId& from,
                                         const MediaId& to) {
  rtcbase::scoped_refptr<StreamResource> old =
      m_resourceManager->GetStreamResource(from);
  if (!old) {
    RTLOG_THIS(LS_ERROR) << "src video: " << toString(from)
                         << " is not published.";
    return kWrongState;
  }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = old->getStream();
  rtcbase::scoped_refptr<StreamResource> switched =
      m_resourceManager->CreateSwitchVideoResource(from, to);
  if (!switched || !switched->hasTrack())
    return kFailed;
  // Only the camera's tracks change in the participant's stream: its
  // microphone goes on.
  if (stream) {
    old->detachFromStream(stream.get());
    switched->attachToStream(stream.get());
  }
  {
    rtc::CritScope hold = m_p2pConnections.lock();
    for (auto& entry : m_p2pConnections)
      entry.second->ReplaceLocalStream(switched.get(), switched.get());
  }
  if (m_renderManager)
    m_renderManager->SwitchRender(from, to);
  return 0;
}

// --- Subscribing ------------------------------------------------------------

int P2PStreamSession::SubscribeMedia_S(const MediaId& id,
                                       int32_t stream,
                                       int32_t level) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", stream=" << stream
                      << ", level=" << level;
  const int rv = CheckSubscribeMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    SubscribeCallback(rv, id);
    return rv;
  }
  rtcbase::scoped_refptr<P2PPeerConnection> connection =
      FindP2PConnection(id.userId);
  if (!connection && id.userId != m_selfUserId)
    connection = CreateP2PConnection(id.userId);
  if (!connection) {
    SubscribeCallback(kFailed, id);
    return kFailed;
  }
  return connection->SubscribeMedia_S(id, stream, level);
}

int P2PStreamSession::UnsubscribeMedia_S(const MediaId& id, bool notify) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", notify=" << notify;
  const int rv = CheckUnSubscribeMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    return rv;
  }
  rtcbase::scoped_refptr<P2PPeerConnection> connection =
      FindP2PConnection(id.userId);
  if (!connection)
    return kFailed;
  return connection->UnsubscribeMedia_S(id, notify);
}

// --- Recovery ---------------------------------------------------------------

int P2PStreamSession::RecoverAllStreams() {
  RTLOG_THIS(LS_INFO) << "recover all streams";
  m_taskManager->AsyncDoTask(CreateRecoverAllPublishMediasTask(), false,
                             false);
  m_resourceManager->BackupStreamResources();
  std::vector<MediaId> subscribed;
  m_resourceManager->GetAllSubedMediaIds(subscribed);
  // Every subscribed medium of a user whose connection is down goes before
  // the connection does; a connection that is up keeps its media, which
  // the recovery then does not report as gone.
  std::set<std::string> down;
  for (const MediaId& id : subscribed) {
    rtcbase::scoped_refptr<P2PPeerConnection> connection =
        FindP2PConnection(id.userId);
    if (!connection)
      continue;
    if (connection->getState() != StreamSession::kStateConnected) {
      down.insert(id.userId);
      m_resourceManager->DeleteStreamResource(id);
    } else {
      m_resourceManager->RemoveBackupStreamResource(id);
    }
  }
  for (const std::string& user : down)
    RemoveP2PConnection(user);
  rtc::Thread* sdk = GetSdkThread();
  sdk->Clear(this, MSG_RECOVER_RESOURCE);
  sdk->PostDelayed(kRecoverResourceDelayMs, this, MSG_RECOVER_RESOURCE);
  return 0;
}

int P2PStreamSession::RecoverAllPubStreams() {
  std::map<MediaId, rtcbase::scoped_refptr<StreamResource>> published;
  m_resourceManager->CopyPubedStreamResources(published);
  RTLOG_THIS(LS_INFO) << "pubStreams:" << published.size();
  for (const auto& entry : published) {
    room_pdu::PubRoomResourceMsg msg;
    msg.mutable_info()->CopyFrom(entry.second->resourceInfo());
    sendPdu(room_pdu::PUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
            kToServer, room_pdu::SerializeBody(msg));
  }
  return 0;
}

}  // namespace rtcimp
