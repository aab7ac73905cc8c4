// The subscription exchange of a peer-to-peer connection: the subscriber
// asks for a medium (SUB_ROOM_RESOURCE_REQ, with its new offer when it is
// the offerer), the publisher puts its local stream on the connection and
// answers or offers (SUB_ROOM_RESOURCE_REP), and an answering subscriber
// returns its answer (SUB_ROOM_RESOURCE_MSG). Requests that meet the
// connection busy wait in its task queue; unsubscription and unpublication
// renegotiate locally only.

#include <string>

#include "src/nyxbase/peerconnection/p2ppeerconnection.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {

namespace {

// Goes three ways: back to the caller, into SubscribeCallback, and over the wire as the result of
// a refused request, so the peer sees this number too.
constexpr int kMissing = 1011;
// Stays on this end. From SubscribeMedia_S it means that the request was queued, not that it
// failed; UnpublishMedia_S returns it for a medium without a resource.
constexpr int kWrongState = 1015;
// The publisher does not publish the medium asked for.
constexpr int kNotPublished = 11051;

// Names the kind of section to edit in the SDP; whatever is not audio counts as video.
const char* KindOf(const MediaId& id) {
  return id.isAudio() ? "audio" : "video";
}

}  // namespace

// Packets name the owner by node id, while a MediaId holds a user id, so the result depends on the
// table that SetPeer fills. The senders below translate the other way with GetNodeId.
MediaId P2PPeerConnection::MediaIdOf(const room_pdu::RoomResourceInfo& info) {
  return MediaId(m_userId2NodeId->GetUserId(info.owner_id()),
                 info.resource_id(), toMediaType(info.stream().type()));
}

// --- Subscriber -------------------------------------------------------------

int P2PPeerConnection::SubscribeMedia_S(const MediaId& id,
                                        int32_t stream,
                                        int32_t level) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", stream=" << stream
                      << ", level=" << level;
  // Only one exchange can run at a time: m_subscribeMediaId holds a single id, and a second offer
  // cannot be told apart from the pending one. The camera task keeps |stream| and |level| so that
  // the later run asks for the same thing.
  if (IsBusy()) {
    // The session's own subscription stays its own while it waits.
    rtcbase::scoped_refptr<MediaTask> task = Mark(
        id.isVideo()
            ? CreateSubscribeCameraTask(id, stream, level,
                                        kDeferredTaskTimeoutMs)
            : CreateMediaTask(id, MediaOptType_Sub, kDeferredTaskTimeoutMs));
    // At the head: it was asked before whatever queues after it.
    m_taskManager->AsyncDoTask(task, true, true);
    RTLOG_THIS(LS_INFO) << "Please Wait, because sub another media.mediaId: "
                        << toString(id)
                        << ", subscribing: " << toString(m_subscribeMediaId)
                        << ", iceConnected=" << m_iceConnected
                        << ", stable=" << IsStable();
    // No callback here, since the request is still alive; its outcome is reported when the task
    // runs or is given up.
    return kWrongState;
  }
  // Looked up before anything changes: a request that cannot be made must
  // not leave an offer pending.
  if (!m_resourceManager->GetStreamResource(id)) {
    RTLOG_THIS(LS_ERROR) << "Not found stream resource.";
    SubscribeCallback(kMissing, id);
    return kMissing;
  }
  // An offerer records which medium its offer is for, so that a refusal or an unpublication can be
  // matched to it. An answerer changes nothing yet: the publisher's reply will bring the offer.
  const bool offerer = IsLocalOffer();
  if (offerer) {
    m_subscribeMediaId = id;
    // Has to come before the request is sent, because the request copies the local description.
    SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  }
  const int rv = SendSubRoomResourceReq(id, level);
  // No reply will follow a packet that was not sent. Without the rollback the offer would stay
  // pending and IsBusy() would hold back every later subscription.
  if (rv != 0) {
    if (offerer) {
      m_subscribeMediaId = MediaId();
      RollBackOffer();
    }
    SubscribeCallback(rv, id);
  }
  return rv;
}

// Builds the request from the stored resource. The publisher picks its branch by its own role, not
// by whether the SDP in the packet is empty.
int P2PPeerConnection::SendSubRoomResourceReq(const MediaId& id,
                                              int32_t quality) {
  (void)quality;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    RTLOG_THIS(LS_ERROR) << "Not found stream resource.";
    return kMissing;
  }
  room_pdu::SubRoomResourceReq req;
  req.set_sub_node_id(m_selfNodeId);
  room_pdu::RoomResourceInfo* info = req.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  room_pdu::MediaStream* main = info->mutable_stream();
  main->set_stream_name(resource->resourceInfo().stream().stream_name());
  main->set_type(static_cast<room_pdu::MediaType>(ToPduMediaType(id.type)));
  // An offerer sends its full new offer; an answerer sends no text, as the offer will come from
  // the publisher.
  main->set_sdp(IsLocalOffer() ? GetLocalSdp() : std::string());
  const int rv = SendToPeer(room_pdu::SUB_ROOM_RESOURCE_REQ, req);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "SUB_ROOM_RESOURCE_REQ not sent: " << rv;
  return rv;
}

// Ends the exchange on the subscriber's side. The packet does not say whether its SDP is an offer
// or an answer; this end's role decides. If "a" made the first offer and subscribes to "b", the
// request carries an offer and the reply its answer. If "b" subscribes to "a", the request carries
// no SDP, the reply an offer, and "b" returns the answer in a third packet.
void P2PPeerConnection::HandleSubRoomResourceRep(const std::string& body) {
  room_pdu::SubRoomResourceRep rep;
  if (!room_pdu::ReadBody(room_pdu::SUB_ROOM_RESOURCE_REP, body, &rep))
    return;
  const room_pdu::RoomResourceInfo& info = rep.info();
  const MediaId id = MediaIdOf(info);
  const std::string& name = info.stream().stream_name();
  RTLOG_THIS(LS_INFO) << toString(id) << ", result=" << rep.result()
                      << ", stream=" << name;
  const bool offerer = IsLocalOffer();
  if (rep.result() != 0) {
    // Refused: our pending offer, if any, goes back to the last answer;
    // nothing is bound.
    if (offerer && id == m_subscribeMediaId) {
      // Only a refusal of the medium that the pending offer was made for undoes that offer; a
      // refusal of another medium is just reported.
      m_subscribeMediaId = MediaId();
      if (!IsStable())
        RollBackOffer();
    }
    SubscribeCallback(rep.result(), id);
    return;
  }
  if (offerer) {
    m_subscribeMediaId = MediaId();
    // A grant can arrive after HandleUnPubResourceMsg has already settled the offer. An answer has
    // nothing to apply to then, so it is skipped, but the medium is still bound below.
    if (m_peerConnection && !IsStable())
      SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
                   info.stream().sdp());
  } else {
    // The order is fixed: an answer can be created only once the remote offer is set, and the
    // message after it copies the local description, which must be that answer by then.
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kOffer,
                 info.stream().sdp());
    SetLocalSdp(webrtc::SessionDescriptionInterface::kAnswer, false);
    SendSubRoomResourceMsg(id, name);
  }
  // Looked up after the descriptions were applied, since they bring the publisher's stream. If no
  // stream carries the granted name, only this step is skipped.
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> remote =
      m_peerConnection ? m_peerConnection->GetRemoteStreams() : nullptr;
  if (webrtc::MediaStreamInterface* stream =
          remote ? remote->FindByLabel(name) : nullptr)
    OnAddStream(stream);
  // Unsubscription finds the stream asked for by this name.
  if (rtcbase::scoped_refptr<StreamResource> resource =
          m_resourceManager->GetStreamResource(id))
    resource->setSubTrackId(name);
  OnRemoteStreamSubscribed(id, name, true);
  if (m_renderManager && !id.isAudio())
    m_renderManager->NodifyVideoOn(id, false);
  // Recorders selected before the media flowed can attach now; UnsubscribeMedia_S sends the
  // matching detach.
  NotifyRecorders(id, true, false);
}

int P2PPeerConnection::SendSubRoomResourceMsg(const MediaId& id,
                                              const std::string& streamName) {
  room_pdu::SubRoomResourceMsg msg;
  msg.set_sub_node_id(m_selfNodeId);
  room_pdu::RoomResourceInfo* info = msg.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  room_pdu::MediaStream* main = info->mutable_stream();
  // Expected to be the answer set just before by HandleSubRoomResourceRep; the publisher applies
  // it to its pending offer.
  main->set_sdp(GetLocalSdp());
  main->set_stream_name(streamName);
  main->set_type(static_cast<room_pdu::MediaType>(ToPduMediaType(id.type)));
  const int rv = SendToPeer(room_pdu::SUB_ROOM_RESOURCE_MSG, msg);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "SUB_ROOM_RESOURCE_MSG not sent: " << rv;
  return rv;
}

// Sends nothing to the peer: the stream is cut out of a copy of the remote SDP, and that text is
// exchanged locally. An unknown medium gives 1011 and changes nothing.
int P2PPeerConnection::UnsubscribeMedia_S(const MediaId& id, bool notify) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", notify=" << notify;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    RTLOG_THIS(LS_ERROR) << "Not found stream resource, mediaId: "
                         << toString(id);
    return kMissing;
  }
  // Detached while the stream is still there to unregister from.
  NotifyRecorders(id, false, false);
  // Audio goes by its announced stream name, video by the name stored when the grant arrived. Read
  // here because UnsubStreamResource below changes the resource's subscription.
  const std::string name =
      id.isAudio() ? resource->resourceInfo().stream().stream_name()
                   : resource->getMediaStreamByName(resource->getSubTrackId())
                         .stream_name();
  std::string remoteSdp = GetRemoteSdp();
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> remote =
      m_peerConnection ? m_peerConnection->GetRemoteStreams() : nullptr;
  // Held by reference before the exchange, which may drop the stream from the remote collection;
  // OnRemoveStream still needs it afterwards.
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      remote ? remote->FindByLabel(name) : nullptr;
  // Renegotiates only if the stream was really found and cut. Otherwise the descriptions stay as
  // they are and the local clean-up below still runs.
  if (!remoteSdp.empty() &&
      DeleteRemoteStreamFromSDP(name, KindOf(id), &remoteSdp) == 0)
    ExchangeSdp(remoteSdp);
  if (stream)
    OnRemoveStream(stream.get());
  m_resourceManager->UnsubStreamResource(id);
  OnMediaUnsubscribed(id, notify);
  if (m_renderManager && !id.isAudio())
    m_renderManager->NodifyVideoOff(id, false);
  return 0;
}

// --- Publisher --------------------------------------------------------------

void P2PPeerConnection::HandleSubRoomResourceReq(const std::string& body) {
  room_pdu::SubRoomResourceReq req;
  if (!room_pdu::ReadBody(room_pdu::SUB_ROOM_RESOURCE_REQ, body, &req))
    return;
  const room_pdu::RoomResourceInfo& info = req.info();
  const MediaId id = MediaIdOf(info);
  RTLOG_THIS(LS_INFO) << toString(id);
  if (IsBusy()) {
    // The whole body is queued, not just the id, so that the replay parses it again and makes its
    // description from the state at that time. The subscriber gets no reply while the request
    // waits.
    m_taskManager->AsyncDoTask(StreamTaskManager::CreateSubscribeReqTask(
                                   id, body, kDeferredTaskTimeoutMs),
                               true, true);
    RTLOG_THIS(LS_INFO)
        << "Please Wait, because another subscribing media. mediaId: "
        << toString(id);
    return;
  }
  // Only what this participant publishes is handed out.
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  const rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      resource ? resource->getStream() : nullptr;
  // The owner in the request is only what the peer wrote, so it is checked against this user as
  // well as the resource's own state. With no resource the answer is 1011; with one that is not
  // local, not published or has no stream it is 11051.
  if (!resource || !resource->isLocal() || !resource->isPubed() || !stream ||
      id.userId != m_selfUserId) {
    RTLOG_THIS(LS_ERROR) << "not found a pubed stream resource. "
                         << toString(id);
    // A refusal must be sent, because an offering subscriber keeps its offer pending until it
    // hears back. The name asked for is returned unchanged.
    SendSubRoomResourceRep(id, info.stream().stream_name(),
                           resource ? kNotPublished : kMissing);
    return;
  }
  // Added before any description is made, so that the offer or answer below includes the stream.
  m_peerConnection->AddLocalStream(stream.get());
  // As offerer this end ignores the SDP of the request and makes a new offer. It then stays busy
  // until SUB_ROOM_RESOURCE_MSG brings the answer, and requests arriving meanwhile are queued.
  if (IsLocalOffer()) {
    SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  } else {
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kOffer,
                 info.stream().sdp());
    SetLocalSdp(webrtc::SessionDescriptionInterface::kAnswer, false);
  }
  // Sent after the local description is set, since the reply copies it. The subscriber looks up
  // the stream by this name and stores it for unsubscription.
  SendSubRoomResourceRep(id, resource->getTrackId(0), 0);
  // The camera is sent, and so encoded, on this connection from now on.
  if (!id.isAudio())
    NotifyRecorders(id, true, true);
}

int P2PPeerConnection::SendSubRoomResourceRep(const MediaId& id,
                                              const std::string& streamName,
                                              int32_t result) {
  room_pdu::SubRoomResourceRep rep;
  rep.set_result(result);
  room_pdu::RoomResourceInfo* info = rep.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  room_pdu::MediaStream* main = info->mutable_stream();
  main->set_stream_name(streamName);
  // Only a grant carries a description; a refusal leaves the subscriber nothing to apply.
  main->set_sdp(result == 0 ? GetLocalSdp() : std::string());
  main->set_type(static_cast<room_pdu::MediaType>(ToPduMediaType(id.type)));
  const int rv = SendToPeer(room_pdu::SUB_ROOM_RESOURCE_REP, rep);
  if (rv != 0)
    RTLOG_THIS(LS_ERROR) << "SUB_ROOM_RESOURCE_REP not sent: " << rv;
  return rv;
}

void P2PPeerConnection::HandleSubRoomResourceMsg(const std::string& body) {
  room_pdu::SubRoomResourceMsg msg;
  if (!room_pdu::ReadBody(room_pdu::SUB_ROOM_RESOURCE_MSG, body, &msg))
    return;
  const MediaId id = MediaIdOf(msg.info());
  if (!m_resourceManager->GetStreamResource(id)) {
    RTLOG_THIS(LS_ERROR) << "not found a pubed stream resource. "
                         << toString(id);
    return;
  }
  // Taken only while this end's offer is pending, so a repeated or late answer is dropped.
  if (m_peerConnection && IsLocalOffer() && !IsStable())
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer,
                 msg.info().stream().sdp());
}

int P2PPeerConnection::UnpublishMedia_S(const MediaId& id, bool notify) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", notify=" << notify;
  // A medium that the check rejects returns its code before anything is renegotiated.
  const int rv = CheckUnPublishMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    return rv;
  }
  if (!m_resourceManager->GetStreamResource(id))
    return kWrongState;
  // No edited remote text is passed, unlike in UnsubscribeMedia_S, and no packet is sent from
  // here.
  ExchangeSdp(std::string());
  return 0;
}

// Only creates the resource. Its stream joins the connection later, when the peer's request
// reaches HandleSubRoomResourceReq, so publishing alone starts no negotiation.
int P2PPeerConnection::PublishMedia_S(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options) {
  RTLOG_THIS(LS_INFO) << toString(id);
  if (id.isAudio()) {
    m_resourceManager->CreateAudioStreamResource(id);
  } else if (id.isScreen()) {
    m_resourceManager->CreateScreenStreamResource(id);
  } else if (id.isVideo()) {
    // A capturer already registered for this camera is handed to the new resource.
    auto capturer = m_capturers.find(id);
    if (capturer != m_capturers.end())
      m_resourceManager->CreateVideoStreamResource(id, options,
                                                   capturer->second);
    else
      m_resourceManager->CreateVideoStreamResource(id, options);
  }
  return 0;
}

void P2PPeerConnection::PrepareLocalDesc(
    webrtc::SessionDescriptionInterface* desc) {
  // The lambda maps a track id to a payload. In a publication whose main layer is H.264, that
  // layer's track id leads to its camera, matches the first entry of |layers| and yields the
  // payload set for stream_main. A track that is not a known local one yields 0.
  SDPUtils::setStreamPayloads(desc, [this](const std::string& trackId) {
    const MediaId id = m_resourceManager->GetMediaIdByTrackId(trackId);
    if (!id.isValid() || !m_resourceManager->isLocalStream(id))
      return 0;
    rtcbase::scoped_refptr<StreamResource> resource =
        m_resourceManager->GetStreamResource(id);
    if (!resource)
      return 0;
    const struct {
      const StreamResource::Track& track;
      vexo::nyx::StreamType type;
    } layers[] = {{resource->getMainTrack(), vexo::nyx::stream_main},
                  {resource->getAssist1Track(), vexo::nyx::stream_assist1},
                  {resource->getAssist2Track(), vexo::nyx::stream_assist2}};
    for (const auto& layer : layers) {
      // A camera need not have all three layers, so an absent track is skipped.
      if (layer.track && layer.track->GetId() == trackId)
        return static_cast<int>(
            resource->getOptions().getStreamPayload(layer.type));
    }
    return 0;
  });
}

void P2PPeerConnection::HandleUnPubResourceMsg(const std::string& body) {
  room_pdu::UnpubRoomResourceMsg msg;
  if (!room_pdu::ReadBody(room_pdu::UNPUB_ROOM_RESOURCE_MSG, body, &msg))
    return;
  const MediaId id = MediaIdOf(msg.info());
  // Acts only if the withdrawn medium is the one the pending offer was made for. The validity
  // check matters because m_subscribeMediaId is empty between subscriptions.
  if (id.isValid() && id == m_subscribeMediaId && m_peerConnection &&
      IsLocalOffer() && !IsStable()) {
    RTLOG_THIS(LS_WARNING) << "The subscribing media is unpublished by pubed "
                              "client,precessing break.";
    m_subscribeMediaId = MediaId();
    // A pending offer leaves the remote description untouched, so this is still the last agreed
    // answer; applying it again closes the offer and lets queued requests proceed.
    SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, GetRemoteSdp());
  }
}

}  // namespace rtcimp
