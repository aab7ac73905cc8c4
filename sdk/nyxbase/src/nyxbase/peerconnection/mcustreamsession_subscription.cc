// Subscriptions of the media-server session: the publisher's SSRC lines
// are merged into our own remote description (the server forwards the
// publisher's RTP with those SSRCs), the offer is renewed and the server is
// asked to forward the stream; ending one takes the stream out again.

#include <memory>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/mcustreamsession.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// The first five codes are method results, and most of them also reach the module through the
// subscribe and unsubscribe callbacks. The rest are arguments of sendPdu and, for kProgress and
// kFailure, the level given to Report.
constexpr int kFailed = 1001;
constexpr int kNotFound = 1011;
constexpr int kWrongState = 1015;
constexpr int kNetworkFailure = 1016;
constexpr int kMcuConnectionFailure = 1027;
constexpr int32_t kPriority = 0;
constexpr int32_t kToServer = 0;
constexpr int32_t kProgress = 2;
constexpr int32_t kFailure = 3;

}  // namespace

// Runs in two halves: checks and a fresh local offer here, then MergeAndSubscribe for the answer
// and the room message. Each failure is both returned and passed to SubscribeCallback. A return of
// 0 only means that the request was sent; no callback is made here for it, as the room's reply is
// still to come and is matched through the pending request.
int McuStreamSession::SubscribeMedia_S(const MediaId& id,
                                       int32_t stream,
                                       int32_t level) {
  const std::string detail = " mediaId=" + toString(id) + ",stream:" +
                             std::to_string(stream) + ",level:" +
                             std::to_string(level);
  RTLOG_THIS(LS_INFO) << detail;
  Report("SubscribeMedia_S", detail, kProgress);
  // Tested before anything is changed, so a subscription refused here leaves the descriptions and
  // the resource as they were.
  if (!m_iceConnected) {
    SubscribeCallback(kMcuConnectionFailure, id);
    return kMcuConnectionFailure;
  }
  int rv = CheckSubscribeMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    SubscribeCallback(rv, id);
    return rv;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    SubscribeCallback(kNotFound, id);
    return kNotFound;
  }
  // The offer has to be in place first: MergeAndSubscribe applies its merged text as an answer,
  // and an answer is only accepted while a local offer is open.
  rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    SubscribeCallback(rv, id);
    return rv;
  }
  // The flag of DescriptionText picks the side: true reads the local description, false, as in
  // MergeAndSubscribe, the remote one.
  Report("SubscribeMedia_S",
         "localSdp:" +
             SDPUtils::maskSecrets(DescriptionText(true)),
         kProgress);
  // A microphone or a screen has one stream; a camera's layer is chosen.
  const int32_t index = id.isVideo() ? stream : 0;
  // MergeAndSubscribe makes no callback itself, so its failures are reported once, here.
  rv = MergeAndSubscribe(id, resource, index, level);
  if (rv != 0)
    SubscribeCallback(rv, id);
  return rv;
}

// Needs the local offer already set. The order is merge, apply, record, send: the server is asked
// for the stream only once the connection has accepted its SSRC lines.
int McuStreamSession::MergeAndSubscribe(
    const MediaId& id,
    const rtcbase::scoped_refptr<StreamResource>& resource,
    int32_t index,
    int32_t level) {
  // Kept unchanged until the merged answer is applied, since it is also the text to return to when
  // that answer is refused.
  const std::string remoteText = DescriptionText(false);
  const room_pdu::MediaStream wanted = resource->getMediaStream(index);
  std::unique_ptr<webrtc::SessionDescriptionInterface> remote(
      webrtc::CreateSessionDescription(
          webrtc::SessionDescriptionInterface::kAnswer, remoteText));
  if (!remote) {
    // Our own remote description should always read again; when it does
    // not, nothing is applied.
    RTLOG_THIS(LS_ERROR) << "remote description does not read. "
                         << toString(id);
    return kFailed;
  }
  // Goes in as the publisher's stream lines and comes out of the merge as the whole remote
  // description, which is then applied below.
  std::string merged = wanted.sdp();
  uint32_t firstSsrc = 0;
  bool contentExisted = true;
  if (id.isAudio())
    GetSdpWithStreamRemoteAudio(remote.get(), &contentExisted, &merged,
                                &firstSsrc);
  else
    GetSdpWithStreamRemoteVideo(remote.get(), &contentExisted, &merged,
                                &firstSsrc);
  remote.reset();
  // Read back further down as the key that ties the SSRC to this medium; 0 stands for no
  // subscription.
  resource->setSubedSsrc(firstSsrc);
  // The merged text is a full description with ICE credentials, so only the masked copy may go to
  // the log and the room report.
  const std::string masked = SDPUtils::maskSecrets(merged);
  RTLOG_THIS(LS_INFO) << "streamSdp:" << masked;
  Report("SubscribeMedia_S", "streamSdp:" + masked, kProgress);

  int rv = SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, merged);
  if (rv != 0) {
    // The stream cannot be received: back to the description we had, and
    // the medium stays unsubscribed.
    RTLOG_THIS(LS_ERROR) << "merged answer not applied. ret=" << rv;
    Report("SubscribeMedia_S", "SetRemoteSdp failed. ret=" + std::to_string(rv),
           kFailure);
    // The caller gets the code of the refused answer, whatever comes of restoring the old
    // description.
    resource->setSubedSsrc(0);
    ExchangeSdp(remoteText);
    return rv;
  }

  room_pdu::SubRoomResourceMsg msg;
  const uint32_t requestId = NextRequestId();
  msg.set_id(static_cast<int32_t>(requestId));
  msg.set_sub_node_id(m_selfNodeId);
  msg.set_video_level(level);
  room_pdu::RoomResourceInfo* info = msg.mutable_info();
  info->set_owner_id(resource->resourceInfo().owner_id());
  info->set_resource_id(resource->resourceInfo().resource_id());
  // The slot follows the chosen layer: a camera's stream number, or 0 for a microphone or a
  // screen.
  GetResourceStream(info, index)->CopyFrom(wanted);
  // Entered before sending: the reply may come before sendPdu returns.
  AddPendingRequest(requestId, id);
  // Saved because the new values are written before the send, so that a reply handled early
  // already finds the medium marked as subscribed.
  const int32_t previousLevel = resource->getSubVideoLevel();
  const int32_t previousStatus = resource->getStatus();
  resource->setSubTrackId(wanted.stream_name());
  resource->setSubed();
  resource->setSubVideoLevel(level);
  m_resourceManager->SetSsrcMediaId(resource->getSubedSsrc(), id);
  if (sendPdu(room_pdu::SUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
              kToServer, msg.SerializePartialAsString()) != 0) {
    RTLOG_THIS(LS_ERROR) << "sendData failed. " << toString(id);
    // Takes the request back so that no reply can match it, then restores the saved status and
    // level instead of clearing them.
    TakePendingRequest(requestId);
    resource->setSubTrackId(std::string());
    resource->setStatus(previousStatus);
    resource->setSubVideoLevel(previousLevel);
    m_resourceManager->RemoveSsrc(resource);
    return kNetworkFailure;
  }
  OnRemoteStreamSubscribed(id, wanted.stream_name(), false);
  NotifyMedia(id, true, false, true);
  return 0;
}

// The room is told first, then the connection is renegotiated without the stream, and the
// bookkeeping goes last. With notify false, the failure paths here return their code without a
// callback.
int McuStreamSession::UnsubscribeMedia_S(const MediaId& id, bool notify) {
  const std::string detail = " mediaId=" + toString(id);
  RTLOG_THIS(LS_INFO) << detail << ", notify=" << notify;
  Report("UnsubscribeMedia_S", detail, kProgress);
  int rv = CheckUnSubscribeMedia(id);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    if (notify)
      UnsubscribeCallback(rv, id);
    return rv;
  }
  if (!m_resourceManager) {
    RTLOG_THIS(LS_ERROR) << "m_streamResourceManager is null." << detail;
    Report("UnsubscribeMedia_S", "m_streamResourceManager is null." + detail,
           kFailure);
    if (notify)
      UnsubscribeCallback(kWrongState, id);
    return kWrongState;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    RTLOG_THIS(LS_ERROR) << "streamResource is null." << detail;
    Report("UnsubscribeMedia_S", "streamResource is null." + detail, kFailure);
    if (notify)
      UnsubscribeCallback(kNotFound, id);
    return kWrongState;
  }
  // Renderers and recorders are told while the stream is still part of the remote description.
  NotifyMedia(id, false, false, true);

  room_pdu::UnsubRoomResourceMsg msg;
  msg.set_sub_node_id(m_selfNodeId);
  room_pdu::RoomResourceInfo* info = msg.mutable_info();
  info->set_owner_id(m_userId2NodeId->GetNodeId(id.userId));
  info->set_resource_id(id.deviceId);
  // For video, the track name stored when subscribing finds the layer actually received: a camera
  // subscribed at its second layer is ended with that layer's stream, not the main one. The copy
  // also supplies the name to remove from the description below.
  const room_pdu::MediaStream sent =
      id.isAudio() ? resource->resourceInfo().stream()
                   : resource->getMediaStreamByName(resource->getSubTrackId());
  info->mutable_stream()->CopyFrom(sent);
  rv = sendPdu(room_pdu::UNSUB_ROOM_RESOURCE_MSG, kPriority, m_selfNodeId,
               kToServer, msg.SerializePartialAsString());
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    if (notify)
      UnsubscribeCallback(rv, id);
    return rv;
  }

  // As in subscribing, a new offer must be open before the shortened answer can be applied.
  rv = SetLocalSdp(webrtc::SessionDescriptionInterface::kOffer, false);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    if (notify)
      UnsubscribeCallback(rv, id);
    return rv;
  }
  // Edited in place: the stream is cut out of the current remote text, and the result becomes the
  // answer. A screen counts as video here.
  std::string remoteText = DescriptionText(false);
  rv = DeleteRemoteStreamFromSDP(sent.stream_name(),
                                 id.isAudio() ? "audio" : "video", &remoteText);
  if (rv != 0) {
    RTLOG_THIS(LS_ERROR) << "(RT_FAILED(rv)) " << rv;
    if (notify)
      UnsubscribeCallback(rv, id);
    return rv;
  }
  SetRemoteSdp(webrtc::SessionDescriptionInterface::kAnswer, remoteText);
  // Reached only after the room message went out and the stream was cut from the text; the earlier
  // returns leave the status and the SSRC entry untouched.
  resource->clearStatus();
  m_resourceManager->RemoveSsrc(resource);
  m_resourceManager->UnsubStreamResource(id);
  return OnMediaUnsubscribed(id, notify);
}

}  // namespace rtcimp
