// Room messages about media: the join reply, the participants, remote
// publications and unpublications, and the server's replies to our own
// publish and subscribe requests.

#include <string>

#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

// Levels passed to Report as its last argument. kFailure goes only with a refused publication; a
// refused subscription is reported as kProgress. The unit tests look for the same 2 and 3 in the
// collected reports.
constexpr int32_t kProgress = 2;
constexpr int32_t kFailure = 3;
// The retries of a publication whose owner is unknown: every 500 ms while
// the delay already waited is at most 5000 ms.
constexpr int32_t kOwnerRetryMs = 500;
// Compared with the delay handed to a retry, which lags the real time by one step: the run 500 ms
// after arrival gets 0. The run given 5000 still schedules one more, so the last look for the
// owner comes 6000 ms after arrival.
constexpr int32_t kOwnerRetryLastMs = 5000;

// Media ids type media 1 audio, 2 video, 3 screen; the room's messages
// 1 video, 2 audio, 3 desktop.
constexpr int32_t kPduVideo = 1;
constexpr int32_t kPduAudio = 2;
constexpr int32_t kPduDesktop = 3;

// A body whose bytes do not read as the message is dropped, as is a
// message without the field its handler goes by: read with defaults, it
// would pass for a success or name nobody.
bool ReadBody(const std::string& body,
              google::protobuf::MessageLite* message,
              const char* what) {
  // ParsePartialFromString accepts a message whose required fields are unset, so a handler must
  // check for itself the field it depends on.
  if (message->ParsePartialFromString(body))
    return true;
  RTLOG(LS_WARNING) << "rtcimp::StreamSessionBase: dropped a " << what
                    << " whose body does not read, size=" << body.size();
  return false;
}

// Returns true whatever it is given, so that a handler can chain it after a failed has_ check and
// both log the drop and return in one condition.
bool Missing(const char* what, const char* field) {
  RTLOG(LS_WARNING) << "rtcimp::StreamSessionBase: dropped a " << what
                    << " without " << field;
  return true;
}

}  // namespace

void StreamSessionBase::HandleRoomResourceInJoinRep(const std::string& body) {
  room_pdu::JoinRep rep;
  if (!ReadBody(body, &rep, "JOIN_REP") ||
      (!rep.has_result() && Missing("JOIN_REP", "result")))
    return;
  // The ids are taken before the result is looked at, so a refused join sets them too. With the
  // pair in the map, our own node id resolves to our user id.
  m_selfUserId = rep.user_info().user_id();
  m_selfNodeId = rep.node_id();
  m_userId2NodeId->Add(m_selfUserId, m_selfNodeId);
  RTLOG_THIS(LS_INFO) << "result=" << rep.result()
                      << ", nodeId=" << m_selfNodeId
                      << ", recover=" << m_recoverOnJoin;
  // Cleared before posting, so one request for recovery gives one message however many join
  // replies follow. A refused join recovers as well, which is why this stands before the result
  // check.
  if (m_recoverOnJoin) {
    m_recoverOnJoin = false;
    GetSdkThread()->Post(this, MSG_RECOVER_STREAMS);
  }
  if (rep.result() != 0)
    return;
  const auto& infos = rep.room_info().resource_infos();
  RTLOG_THIS(LS_INFO) << "remote resource hase:" << infos.size();
  for (const room_pdu::RoomResourceInfo& info : infos)
    HandlePubResourceMsg(info);
}

// Feeds the map in which publications look up their owner. A publication already waiting for its
// owner is not woken from here; its next retry finds the entry.
void StreamSessionBase::HandleUserInfo(const std::string& body) {
  room_pdu::UserInfoMsg msg;
  if (!ReadBody(body, &msg, "USER_INFO_MSG"))
    return;
  RTLOG_THIS(LS_VERBOSE) << "size:" << msg.user_size();
  for (const room_pdu::UserInfo& user : msg.user())
    m_userId2NodeId->Add(user.user_id(), user.node_id());
}

void StreamSessionBase::HandlePubResourceMsgs(const std::string& body) {
  room_pdu::RoomResourceInfos infos;
  if (!ReadBody(body, &infos, "ROOM_RESOURCE_INFOS"))
    return;
  const std::string text =
      "remote resource hase:" + std::to_string(infos.resource_infos_size());
  RTLOG_THIS(LS_INFO) << text;
  Report("HandlePubResourceMsgs", text, kProgress);
  for (const room_pdu::RoomResourceInfo& info : infos.resource_infos())
    HandlePubResourceMsg(info);
}

void StreamSessionBase::HandlePubResourceMsgBody(const std::string& body) {
  room_pdu::PubRoomResourceMsg msg;
  if (!ReadBody(body, &msg, "PUB_ROOM_RESOURCE_MSG") ||
      (!msg.has_info() && Missing("PUB_ROOM_RESOURCE_MSG", "info")))
    return;
  HandlePubResourceMsg(msg.info());
}

// Takes one remote publication through the hold, the owner lookup and the creation of its
// resource, then subscribes, clears the snapshot entry or tells the module. The join reply, the
// resource list, the single publication and the retry all end here.
void StreamSessionBase::HandlePubResourceMsg(
    const room_pdu::RoomResourceInfo& info) {
  // Stands before anything is created or announced. HandleUnPubResourceMsg asks
  // DropHeldPublication about what was held here.
  if (HoldForNextConnection(info))
    return;
  const std::string userId = m_userId2NodeId->GetUserId(info.owner_id());
  if (userId.empty()) {
    const std::string text = "Not found user,do delay. owner_id=" +
                             std::to_string(info.owner_id()) +
                             ",resource_id=" + info.resource_id();
    RTLOG_THIS(LS_INFO) << text;
    Report("HandlePubResourceMsg", text, kProgress);
    // info refers into a message the caller owns, which is gone when the retry runs, so the lambda
    // needs a copy of its own.
    room_pdu::RoomResourceInfo copy(info);
    m_invoker->AsyncInvokeDelayed<void>(
        GetSdkThread(), [this, copy] { HandlePubResourceMsgDelayed(copy, 0); },
        kOwnerRetryMs);
    return;
  }
  auto logStream = [&](const char* which, const room_pdu::MediaStream& s) {
    const std::string text = std::string(which) +
                             " owner_id=" + std::to_string(info.owner_id()) +
                             ",resource_id=" + info.resource_id() +
                             ",stream_name=" + s.stream_name() +
                             ",sdp=" + s.sdp();
    RTLOG_THIS(LS_INFO) << text;
    Report("HandlePubResourceMsg", text, kProgress);
  };
  logStream("stream", info.stream());
  if (info.has_stream_assist1())
    logStream("stream_assist1", info.stream_assist1());
  if (info.has_stream_assist2())
    logStream("stream_assist2", info.stream_assist2());

  const int32_t pduType = info.stream().type();
  // The main stream alone decides the type. toMediaType changes the numbering, so a room video, 1,
  // becomes a media id of type 2, while the switch below stays with the room's numbers.
  const MediaId id(userId, info.resource_id(), toMediaType(pduType));
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->CreateRemoteStreamResource(id, info);
  if (!resource)
    return;
  resource->setResourceInfo(info);

  switch (pduType) {
    case kPduVideo:
    case kPduDesktop: {
      const bool video = pduType == kPduVideo;
      // Without the sink the resource just created stays, but nothing is announced, subscribed
      // again or removed from the snapshot.
      if (video ? !m_videoSink : !m_screenSink)
        return;
      // An entry that was subscribed before is subscribed again and not removed here; one that was
      // only announced is removed silently, as the module has heard of it; no entry means a new
      // publication.
      rtcbase::scoped_refptr<StreamResource> before =
          m_resourceManager->GetBackupStreamResource(id);
      if (before && before->isSubed()) {
        // Taken up again after a reconnection on behalf of the module that
        // asked for it before: a failure is its to hear (the picture will
        // not come back otherwise).
        if (video) {
          // The stream comes from the new publication's first track, the quality from the old
          // subscription.
          subscribeMedia(
              id,
              static_cast<vexo::nyx::StreamType>(resource->firstTrackIndex()),
              static_cast<vexo::nyx::VideoQuality>(before->getSubVideoLevel()));
        } else {
          subscribeMedia(id);
        }
      } else if (before) {
        m_resourceManager->RemoveBackupStreamResource(id);
      } else if (video) {
        m_videoSink->onPublishVideoNotify(id.userId, id.deviceId,
                                          resource->getOptions());
      } else {
        m_screenSink->onPublishScreenNotify(id.userId, id.deviceId,
                                            resource->getOptions());
      }
      return;
    }
    case kPduAudio: {
      if (m_autoAudioSubscribe) {
        // Alive until the return, so the subscription counts as the session's own and its failure
        // is not answered to the audio sink. The snapshot is not consulted on this path.
        OwnRequest own;
        subscribeMedia(id);
        return;
      }
      rtcbase::scoped_refptr<StreamResource> before =
          m_resourceManager->GetBackupStreamResource(id);
      if (before && before->isSubed()) {
        // As a camera's: on behalf of the module that asked before.
        subscribeMedia(id);
      } else if (before) {
        m_resourceManager->RemoveBackupStreamResource(id);
      } else if (m_audioSink) {
        m_audioSink->onPublishAudioNotify(id.userId, id.deviceId);
      }
      return;
    }
    default:
      return;
  }
}

void StreamSessionBase::HandlePubResourceMsgDelayed(
    room_pdu::RoomResourceInfo info,
    int32_t delayedMs) {
  // The lookup comes before the time check, so even the last run, given 5500, can still take the
  // publication. It then starts from the top, hold included.
  if (!m_userId2NodeId->GetUserId(info.owner_id()).empty()) {
    HandlePubResourceMsg(info);
    return;
  }
  if (delayedMs > kOwnerRetryLastMs)
    return;
  const int32_t next = delayedMs + kOwnerRetryMs;
  m_invoker->AsyncInvokeDelayed<void>(
      GetSdkThread(), [this, info, next] { HandlePubResourceMsgDelayed(info, next); },
      kOwnerRetryMs);
}

void StreamSessionBase::HandleUnPubResourceMsg(const std::string& body) {
  room_pdu::UnpubRoomResourceMsg msg;
  if (!ReadBody(body, &msg, "UNPUB_ROOM_RESOURCE_MSG") ||
      (!msg.has_info() && Missing("UNPUB_ROOM_RESOURCE_MSG", "info")))
    return;
  const room_pdu::RoomResourceInfo& info = msg.info();
  const int32_t pduType = info.stream().type();
  const MediaId id(m_userId2NodeId->GetUserId(info.owner_id()),
                   info.resource_id(), toMediaType(pduType));
  // Withdrawn before the module heard of it: nothing to tell. A medium the
  // old connection had goes as usual.
  if (DropHeldPublication(info) &&
      !(m_resourceManager && m_resourceManager->GetStreamResource(id)))
    return;
  const std::string text = toString(id);
  RTLOG_THIS(LS_INFO) << text;
  Report("HandleUnPubResourceMsg", text, kProgress);
  if (m_resourceManager)
    m_resourceManager->UnpubStreamResource(id);
  switch (pduType) {
    case kPduVideo:
      if (m_videoSink)
        m_videoSink->onUnpublishVideoNotify(id.userId, id.deviceId);
      return;
    case kPduAudio:
      if (m_autoAudioSubscribe) {
        // Mirrors the automatic subscription: the session ends it by itself and the audio sink is
        // not told.
        OwnRequest own;
        unsubscribeMedia(id);
      } else if (m_audioSink)
        m_audioSink->onUnpublishAudioNotify(id.userId, id.deviceId);
      return;
    case kPduDesktop:
      if (m_screenSink)
        m_screenSink->onUnpublishScreenNotify(id.userId, id.deviceId);
      return;
    default:
      return;
  }
}

void StreamSessionBase::HandlePubResourceMsgRep(const std::string& body) {
  room_pdu::PubRoomResourceMsgRep rep;
  if (!ReadBody(body, &rep, "PUB_ROOM_RESOURCE_MSG_REP") ||
      (!rep.has_result() && Missing("PUB_ROOM_RESOURCE_MSG_REP", "result")))
    return;
  // Taking the request removes it, so a repeated or unknown reply yields an invalid id and is
  // ignored. The result check comes first, so that a reply without one leaves the request pending.
  const MediaId id = TakePendingRequest(static_cast<uint32_t>(rep.id()));
  if (!id.isValid())
    return;
  // This reference keeps the resource alive across UnpublishMedia_S, so that its type can still be
  // read below to pick the sink.
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource)
    return;
  if (rep.result() != 0) {
    const std::string text = "result = " + std::to_string(rep.result()) +
                             " description = " + rep.description();
    RTLOG_THIS(LS_ERROR) << text;
    Report("HandlePubResourceMsgRep", text, kFailure);
    // Undone whether or not a module hears of it: the server refused the
    // publication, so it must not stay on our side either.
    UnpublishMedia_S(id, false);
  }
  // streamType follows the room's numbering, not that of id.type.
  switch (resource->streamType()) {
    case kPduVideo:
      if (m_videoSink)
        m_videoSink->onPublishVideoResult(rep.result(), m_selfUserId,
                                          id.deviceId);
      return;
    case kPduAudio:
      if (m_audioSink)
        m_audioSink->onPublishAudio(rep.result(), m_selfUserId, id.deviceId);
      return;
    case kPduDesktop:
      if (m_screenSink)
        m_screenSink->onPublishScreenResult(rep.result(), m_selfUserId,
                                            id.deviceId);
      return;
    default:
      return;
  }
}

void StreamSessionBase::HandleSubResourceMsgRep(const std::string& body) {
  room_pdu::SubRoomResourceMsgRep rep;
  if (!ReadBody(body, &rep, "SUB_ROOM_RESOURCE_MSG_REP") ||
      (!rep.has_result() && Missing("SUB_ROOM_RESOURCE_MSG_REP", "result")))
    return;
  const MediaId id = TakePendingRequest(static_cast<uint32_t>(rep.id()));
  if (!id.isValid()) {
    const std::string text = " invalid pdu, id: " + std::to_string(rep.id()) +
                             ",result: " + std::to_string(rep.result());
    RTLOG_THIS(LS_INFO) << text;
    Report("HandleSubResourceMsgRep", text, kProgress);
    return;
  }
  if (rep.result() != 0) {
    const std::string text = " response is failed. MediaId: " + toString(id) +
                             ",result: " + std::to_string(rep.result());
    RTLOG_THIS(LS_INFO) << text;
    Report("HandleSubResourceMsgRep", text, kProgress);
    // Undone before the module hears of the refusal, so that a new request made from the callback
    // is not undone with it.
    UnsubscribeMedia_S(id, false);
    SubscribeCallback(rep.result(), id);
    return;
  }
  const std::string text =
      toString(id) + ",result: " + std::to_string(rep.result());
  RTLOG_THIS(LS_INFO) << text;
  Report("HandleSubResourceMsgRep", text, kProgress);
  SubscribeCallback(0, id);
}

// Marks a medium unpublished without telling a sink. The result is true even for an unknown id or
// without a resource manager.
bool StreamSessionBase::setRemoteUnpubed(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << toString(id);
  if (m_resourceManager)
    m_resourceManager->UnpubStreamResource(id);
  return true;
}

}  // namespace rtcimp
