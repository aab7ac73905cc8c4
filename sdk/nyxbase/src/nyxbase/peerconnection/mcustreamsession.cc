// The media-server session's start and stop, publishing, unpublishing and
// switching of the local camera. Subscriptions are in
// mcustreamsession_subscription.cc.

#include "src/nyxbase/peerconnection/mcustreamsession.h"

#include <memory>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kFailed = 1001;
constexpr int kAlreadyInitialized = 1003;
constexpr int kWrongState = 1015;
constexpr int kNetworkFailure = 1016;
constexpr int kDeviceOccupied = 1020;
constexpr int kMcuConnectionFailure = 1027;
constexpr int32_t kPriority = 0;
constexpr int32_t kToServer = 0;
constexpr int kConnectionTimeoutMs = 5000;
constexpr int kReconnectTimeoutMs = 7000;
constexpr int32_t kSdpVersion = 3;
constexpr int32_t kProgress = 2;
constexpr int32_t kFailure = 3;

// Used when the options give the main stream no size.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kDefaultFps = 30;

const char* KindOf(const MediaId& id) {
  return id.isAudio() ? "audio" : "video";
}

std::string TextOf(const webrtc::SessionDescriptionInterface* desc) {
  std::string text;
  if (desc)
    desc->ToString(&text);
  return text;
}

// Fills |stream| with one published video layer.
void FillVideoStream(room_pdu::MediaStream* stream,
                     const std::string& name,
                     room_pdu::MediaType type,
                     const std::string& sdp,
                     const vexo::nyx::CameraCapability& cap,
                     int payload) {
  stream->set_stream_name(name);
  stream->set_type(type);
  stream->set_sdp(sdp);
  stream->set_width(cap.width);
  stream->set_height(cap.height);
  stream->set_frame_rate(cap.maxFPS);
  stream->set_payload(payload);
  stream->set_sdp_version(kSdpVersion);
}

}  // namespace

rtcbase::scoped_refptr<StreamSession> StreamSession::CreateMcu(
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<McuStreamSession>(room);
}

McuStreamSession::McuStreamSession(vexo::nyx::IRoom* room,
                                   StreamResourceManager* resources)
    : StreamSessionBase(resources, nullptr, nullptr, room) {
  RTLOG_THIS(LS_INFO) << "room=" << room;
}

McuStreamSession::~McuStreamSession() {
  RTLOG_THIS(LS_INFO) << "m_initialized=" << m_initialized;
  if (m_initialized)
    McuStreamSession::uninitlize();
}

void McuStreamSession::Report(const char* method,
                              const std::string& text,
                              int32_t level) {
  if (m_room) {
    m_room->createLogPduMsg(
        std::string("rtcimp::McuStreamSession::") + method + ":" + text, level,
        0);
  }
}

void McuStreamSession::NotifyMedia(const MediaId& id,
                                   bool on,
                                   bool isLocal,
                                   bool renders) {
  if (renders && m_renderManager && !id.isAudio()) {
    if (on)
      m_renderManager->NodifyVideoOn(id, isLocal);
    else
      m_renderManager->NodifyVideoOff(id, isLocal);
  }
  NotifyRecorders(id, on, isLocal);
}

void McuStreamSession::OnIceCandidate(const webrtc::IceCandidateInterface*) {}

// --- Start and stop ----------------------------------------------------------

int McuStreamSession::initlize(ConnectionSink* sink, bool dropReceiveMedia) {
  RTLOG_THIS(LS_INFO) << " begin... dropRecvMedia=" << dropReceiveMedia;
  // Made now or kept: what a new channel announced meanwhile is for it.
  HandleHeldPublications();
  if (m_initialized)
    return kAlreadyInitialized;
  m_initialized = true;
  m_dropReceiveMedia = dropReceiveMedia;
  m_connectionSink = sink;
  m_iceConnectionState = 0;
  m_constraints.reset(CreateMediaConstraints());

  m_peerConnection = CreatePeerConnection();
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << " CreatePeerConnection faild. connection is null";
    Report("initlize", " CreatePeerConnection faild. connection is null",
           kFailure);
    return kFailed;
  }
  RTLOG_THIS(LS_INFO) << " CreatePeerConnection, m_peerConnection="
                      << m_peerConnection.get();
  if (m_stats)
    m_stats->resetConnection(m_peerConnection, m_selfUserId);

  // A session whose answer did not apply has no transport to the server:
  // the room hears of it rather than a success.
  int rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
  } else {
    rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
                      SDPUtils::getLoopbackSdp(!m_fingerPrint.empty()));
    if (rv != 0)
      RTLOG_THIS(LS_ERROR) << "loopback answer not applied. ret=" << rv;
  }
  // What waits for the connection is answered if it is not up in time,
  // whether or not it could be negotiated yet.
  const Negotiation negotiation{!m_fingerPrint.empty(), kConnectionTimeoutMs};
  ArmConnectionTimeOut(negotiation.timeOutMs);
  // The offer waits for the DTLS identity, which a busy machine may not
  // have ready within the description wait: without a negotiation there
  // is no connection, and nothing queued would ever go out. It is made
  // again a little later.
  if (rv != 0)
    NegotiateAgainLater(negotiation, 1);
  return rv;
}

int McuStreamSession::reconnect(ConnectionSink* sink, bool dropReceiveMedia) {
  const int rv = StreamSessionBase::reconnect(sink, dropReceiveMedia);
  // The new connection's offer fails as a first one does; with no
  // connection at all there is nothing to negotiate.
  if (rv != 0 && m_peerConnection)
    NegotiateAgainLater(Negotiation{m_useDtls, kReconnectTimeoutMs}, 1);
  return rv;
}

void McuStreamSession::ArmConnectionTimeOut(int delayMs) {
  rtc::Thread* sdk = GetSdkThread();
  sdk->Clear(this, MSG_CONNECTION_TIMEOUT);
  sdk->PostDelayed(delayMs, this, MSG_CONNECTION_TIMEOUT);
}

void McuStreamSession::NegotiateAgainLater(const Negotiation& negotiation,
                                           int tries) {
  if (tries > kFirstOfferRetries) {
    const std::string text = "first offer failed " + std::to_string(tries) +
                             " times, not made again";
    RTLOG_THIS(LS_ERROR) << text;
    Report("OfferAgain", text, kFailure);
    // No connection can come up now: the queue runs, and what the room
    // asks is answered as while the connection is down, not kept for ever.
    m_taskManager->start();
    return;
  }
  // A connection that a reconnection or a new start replaced meanwhile
  // makes its own offer.
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> connection =
      m_peerConnection;
  m_invoker->AsyncInvokeDelayed<void>(
      GetSdkThread(),
      [this, connection, negotiation, tries] {
        OfferAgain(connection.get(), negotiation, tries);
      },
      kFirstOfferRetryMs);
}

void McuStreamSession::OfferAgain(webrtc::PeerConnectionInterface* connection,
                                  const Negotiation& negotiation,
                                  int tries) {
  // Stopped since (a re-join's reconnect may run on a session that is not
  // initialised, but it sets the sink that uninitlize clears).
  const bool started = m_initialized || m_connectionSink;
  if (!started || !m_peerConnection || m_peerConnection.get() != connection)
    return;
  RTLOG_THIS(LS_INFO) << "first offer again, tries so far " << tries;
  int rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv == 0) {
    rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
                      SDPUtils::getLoopbackSdp(negotiation.fingerprintLines));
  }
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "first offer failed again. ret=" << rv;
    NegotiateAgainLater(negotiation, tries + 1);
    return;
  }
  // Negotiated now: the connection has its time to come up, as at a start.
  ArmConnectionTimeOut(negotiation.timeOutMs);
}

int McuStreamSession::uninitlize() {
  RTLOG_THIS(LS_INFO) << "m_initialized=" << m_initialized;
  ForgetHeldPublications();
  if (m_taskManager)
    m_taskManager->stop();
  // Quiet from now on (closeConnect may not have come first): its events
  // come on the signalling thread, and the room may let go of the session
  // on another thread next.
  if (m_peerConnection)
    m_peerConnection->Close();
  if (m_renderManager)
    m_renderManager->stop();
  if (m_signalChannel) {
    m_signalChannel->RemoveListener(this);
    m_signalChannel = nullptr;
  }
  m_iceConnected = false;
  m_initialized = false;
  m_connectionSink = nullptr;
  m_videoSink = nullptr;
  m_audioSink = nullptr;
  m_screenSink = nullptr;
  DropQueuedWork();
  return 1;
}

// --- Publishing -------------------------------------------------------------

int McuStreamSession::UndoPublish(
    const MediaId& id,
    const rtcbase::scoped_refptr<StreamResource>& resource,
    int result) {
  // The tracks leave the local stream first, or the renegotiated offer
  // would go on describing (and the connection sending) what failed.
  if (webrtc::MediaStreamInterface* local =
          m_streamManager->GetStream(id.userId)) {
    resource->detachFromStream(local);
  }
  m_resourceManager->DeleteStreamResource(id);
  ExchangeSdp(std::string());
  PublishCallback(result, id);
  return result;
}

int McuStreamSession::PublishMedia_S(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options) {
  const std::string detail = " mediaId=" + toString(id);
  RTLOG_THIS(LS_INFO) << detail;
  Report("PublishMedia_S", detail, kProgress);
  if (!m_iceConnected) {
    PublishCallback(kMcuConnectionFailure, id);
    return kMcuConnectionFailure;
  }
  int rv = CheckPublishMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    PublishCallback(rv, id);
    return rv;
  }

  rtcbase::scoped_refptr<StreamResource> resource;
  if (id.isAudio()) {
    resource = m_resourceManager->CreateAudioStreamResource(id);
  } else if (id.isScreen() || id.isVideo()) {
    auto capturer = m_capturers.find(id);
    if (capturer != m_capturers.end()) {
      resource = m_resourceManager->CreateVideoStreamResource(
          id, options, capturer->second);
      m_capturers.erase(capturer);
    } else if (id.isScreen()) {
      resource = m_resourceManager->CreateScreenStreamResource(id);
    } else {
      resource = m_resourceManager->CreateVideoStreamResource(id, options);
    }
  }
  if (!resource || !resource->hasTrack()) {
    PublishCallback(kDeviceOccupied, id);
    return kDeviceOccupied;
  }

  resource->attachToStream(m_streamManager->CreateStream(id.userId));
  room_pdu::PubRoomResourceMsg msg;
  const uint32_t requestId = NextRequestId();
  msg.set_id(static_cast<int32_t>(requestId));
  room_pdu::RoomResourceInfo* info = msg.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  room_pdu::MediaStream* main = info->mutable_stream();
  const std::string mainId = resource->getTrackId(0);
  main->set_stream_name(mainId);
  main->set_type(room_pdu::audio);
  main->set_sdp_version(kSdpVersion);
  m_peerConnection->AddLocalStream(resource->getStream().get());

  // The offer step, keeping the offer: the announcement is cut from it.
  rtc::scoped_refptr<StreamOptCreateSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptCreateSessionDescriptionObserver>());
  webrtc::FakeConstraints constraints;
  CreateOfferConstraints(constraints);
  m_peerConnection->CreateOffer(observer.get(), &constraints);
  rv = CheckCreateDescSuccess(observer.get());
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    return UndoPublish(id, resource, rv);
  }
  std::unique_ptr<webrtc::SessionDescriptionInterface> offer(
      observer->TakeDescription());
  if (!offer) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) no offer";
    return UndoPublish(id, resource, kFailed);
  }

  main->set_sdp(GetStreamInfo(KindOf(id), mainId, offer.get()));
  RTLOG_THIS(LS_INFO) << "publish media: " << main->sdp();
  Report("PublishMedia_S", "publish media: " + main->sdp(), kProgress);
  Report("PublishMedia_S",
         "localSdp:" + SDPUtils::maskSecrets(TextOf(offer.get())), kProgress);

  if (!id.isAudio()) {
    const int payload = options.getStreamPayload(vexo::nyx::stream_main);
    SDPUtils::setStreamPayload(offer.get(), mainId, payload);
    vexo::nyx::CameraCapability cap =
        options.getStreamCapability(vexo::nyx::stream_main);
    if (!cap.isValid())
      cap = vexo::nyx::CameraCapability(kDefaultWidth, kDefaultHeight,
                                        kDefaultFps);
    FillVideoStream(main, mainId,
                    id.isScreen() ? room_pdu::desktop : room_pdu::video,
                    main->sdp(), cap, payload);
    UpdateBitrateByResolution(cap.width, cap.height);

    struct Assist {
      bool wanted;
      vexo::nyx::StreamType type;
      const StreamResource::Track& track;
      room_pdu::MediaStream* (room_pdu::RoomResourceInfo::*slot)();
    };
    const Assist assists[] = {
        {options.hasAssist1(), vexo::nyx::stream_assist1,
         resource->getAssist1Track(),
         &room_pdu::RoomResourceInfo::mutable_stream_assist1},
        {options.hasAssist2(), vexo::nyx::stream_assist2,
         resource->getAssist2Track(),
         &room_pdu::RoomResourceInfo::mutable_stream_assist2},
    };
    for (const Assist& assist : assists) {
      if (!assist.wanted)
        continue;
      const std::string trackId =
          assist.track ? assist.track->GetId() : std::string();
      const int assistPayload = options.getStreamPayload(assist.type);
      SDPUtils::setStreamPayload(offer.get(), trackId, assistPayload);
      FillVideoStream((info->*assist.slot)(), trackId, room_pdu::video,
                      GetStreamInfo("video", trackId, offer.get()),
                      options.getStreamCapability(assist.type), assistPayload);
    }
  }

  rv = SetLocalDesc(offer.release());
  if (rv != 0) {
    const std::string text = "SetLocalDesc failed. ret=" + std::to_string(rv);
    RTLOG_THIS(LS_ERROR) << text;
    Report("PublishMedia_S", text, kFailure);
    return UndoPublish(id, resource, rv);
  }
  rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
                    DescriptionText(false));
  if (rv != 0) {
    const std::string text = "SetRemoteSdp failed. ret=" + std::to_string(rv);
    RTLOG_THIS(LS_ERROR) << text;
    Report("PublishMedia_S", text, kFailure);
    return UndoPublish(id, resource, rv);
  }
  // Entered before sending: the reply may come before sendPdu returns.
  AddPendingRequest(requestId, id);
  resource->setResourceInfo(*info);
  resource->setPubed();
  if (sendPdu(room_pdu::PUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
              kToServer, msg.SerializePartialAsString()) != 0) {
    RTLOG_THIS(LS_ERROR) << "sendData failed.";
    Report("PublishMedia_S", "sendData failed.", kFailure);
    TakePendingRequest(requestId);
    return UndoPublish(id, resource, kNetworkFailure);
  }
  NotifyMedia(id, true, true, true);
  return 0;
}

int McuStreamSession::UnpublishMedia_S(const MediaId& id, bool notify) {
  const std::string detail = " mediaId=" + toString(id);
  RTLOG_THIS(LS_INFO) << detail << ", notify=" << notify;
  Report("UnpublishMedia_S", detail, kProgress);
  if (!m_iceConnected) {
    RTLOG_THIS(LS_ERROR) << " network is not connected. " << detail;
    Report("UnpublishMedia_S", " network is not connected. " + detail,
           kFailure);
    if (notify)
      UnpublishCallback(kMcuConnectionFailure, id);
    return kMcuConnectionFailure;
  }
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

  room_pdu::UnpubRoomResourceMsg msg;
  msg.mutable_info()->CopyFrom(resource->resourceInfo());
  if (sendPdu(room_pdu::UNPUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
              kToServer, msg.SerializePartialAsString()) != 0) {
    // Still published here and at the server: only the module hears of it.
    if (notify) {
      RTLOG_THIS(LS_ERROR) << " network send data failed. " << detail;
      Report("UnpublishMedia_S", " network send data failed. " + detail,
             kFailure);
      UnpublishCallback(kNetworkFailure, id);
    }
    return kNetworkFailure;
  }

  if (!id.isAudio())
    m_videoBitrates.erase(id.deviceId);
  NotifyMedia(id, false, true, !resource->isPreview());
  m_resourceManager->UnpubStreamResource(id);
  if (webrtc::MediaStreamInterface* local =
          m_streamManager->GetStream(id.userId)) {
    resource->detachFromStream(local);
  }
  ExchangeSdp(std::string());
  if (notify)
    UnpublishCallback(0, id);
  return 0;
}

int McuStreamSession::SwitchLocalVideo_S(const MediaId& from,
                                         const MediaId& to) {
  const std::string detail = "from:" + toString(from) + "to:" + toString(to);
  RTLOG_THIS(LS_INFO) << detail;
  Report("SwitchLocalVideo_S", detail, kProgress);
  rtcbase::scoped_refptr<StreamResource> old =
      m_resourceManager->GetStreamResource(from);
  if (!old) {
    const std::string text = "src video: " + toString(from) + " is not published.";
    RTLOG_THIS(LS_ERROR) << text;
    Report("SwitchLocalVideo_S", text, kFailure);
    return kWrongState;
  }
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream = old->getStream();
  rtcbase::scoped_refptr<StreamResource> next =
      m_resourceManager->CreateSwitchVideoResource(from, to);
  if (!next || !next->hasTrack()) {
    const std::string text =
        "CreateSwitchVideoResource failed. to MediaId: " + toString(to);
    RTLOG_THIS(LS_ERROR) << text;
    Report("SwitchLocalVideo_S", text, kFailure);
    return kFailed;
  }
  if (m_renderManager)
    m_renderManager->SwitchRender(from, to);
  if (stream) {
    m_peerConnection->RemoveLocalStream(stream.get());
    old->detachFromStream(stream.get());
  }
  // The new resource took the old one's stream over.
  rtc::scoped_refptr<webrtc::MediaStreamInterface> target = next->getStream();
  if (!target)
    target = stream;
  next->attachToStream(target.get());
  if (target)
    m_peerConnection->AddLocalStream(target.get());
  ExchangeSdp(std::string());
  return 0;
}

}  // namespace rtcimp
