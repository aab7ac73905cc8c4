// Subscriptions of a stream session: queueing subscribe and unsubscribe
// requests, the four result operations through which every outcome of a
// queued request reaches the media modules, the completion steps of the
// concrete sessions, video levels, resource queries and statistics.

#include <sstream>

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// The codes that the two quality operations below return. The unit test compares them as bare
// numbers (1004, 1011, 1016, 1027), so a value changed here has to be changed there as well.
constexpr int kNotImplemented = 1004;
constexpr int kNotFound = 1011;
constexpr int kNetworkFailure = 1016;
constexpr int kNoMcuConnection = 1027;
// What the unsubscribe check answers for a medium that is not subscribed.
constexpr int kNotSubscribed = 11052;
// Packet type of the level request; the test expects it to arrive as
// room_pdu::MODIFY_RESOURCE_REQ.
constexpr int32_t kModifyResourceReq = 2023;
constexpr int32_t kPriority = 0;
constexpr int32_t kToServer = 0;

// room_pdu::MediaType of a kind text, compared exactly; 0 for none.
int32_t StreamTypeOfKind(const std::string& kind) {
  if (kind == "audio")
    return room_pdu::audio;
  if (kind == "video")
    return room_pdu::video;
  // Text and enum differ here: "screen" selects room_pdu::desktop, while the text "desktop"
  // matches nothing and ends at 0.
  if (kind == "screen")
    return room_pdu::desktop;
  // Both list queries test the answer with !type, which works only as long as none of the three
  // media types has the value 0.
  return 0;
}

// Local to this file, so ReportResult and NoteResult take it as a plain int and cast it back; they
// must be given one of these four values.
enum ResultKind { kPublish, kUnpublish, kSubscribe, kUnsubscribe };

// The name is the first part of a failure's log line and the method of its report, where the test
// looks for it ("SubscribeCallback: Result=1014").
const char* MethodOf(ResultKind kind) {
  switch (kind) {
    case kPublish:
      return "PublishCallback";
    case kUnpublish:
      return "UnpublishCallback";
    case kSubscribe:
      return "SubscribeCallback";
    case kUnsubscribe:
      return "UnsubscribeCallback";
  }
  // Reached only by an int outside the enum that was cast to ResultKind.
  return "";
}

}  // namespace

// --- Queueing ---------------------------------------------------------------

int StreamSessionBase::subscribeMedia(const MediaId& id,
                                      vexo::nyx::StreamType stream,
                                      vexo::nyx::VideoQuality level) {
  // The return value only says whether the queue took the request. How the subscription went is
  // told later, through SubscribeCallback.
  RTLOG_THIS(LS_INFO) << toString(id) << ", stream=" << stream
                      << ", level=" << level;
  // Video overtakes whatever else the room has queued.
  return m_taskManager->AsyncDoTask(
      Mark(CreateSubscribeCameraTask(id, stream, level, kMediaTaskTimeoutMs)),
      false, id.isVideo());
}

// The queue can refuse at once: the test gets 1015 for a camera its owner no longer publishes and
// 1021 for a microphone that is subscribed already, and in both cases no task is left behind.
int StreamSessionBase::subscribeMedia(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << toString(id);
  // A camera's subscription carries its level from the start (the main
  // layer at the best level), so that a level change while it waits is
  // kept; a plain task has none to change.
  return m_taskManager->AsyncDoTask(
      Mark(id.isVideo()
               ? CreateSubscribeCameraTask(id, vexo::nyx::stream_main,
                                           vexo::nyx::quality_high,
                                           kMediaTaskTimeoutMs)
               : CreateMediaTask(id, MediaOptType_Sub, kMediaTaskTimeoutMs)),
      false, id.isVideo());
}

// Keeps its place in the queue even for video, unlike a subscription. What is not subscribed is
// refused with 1021 instead of being queued.
int StreamSessionBase::unsubscribeMedia(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << toString(id);
  return m_taskManager->AsyncDoTask(
      Mark(CreateMediaTask(id, MediaOptType_UnSub, kMediaTaskTimeoutMs)), false,
      false);
}

// --- Results ----------------------------------------------------------------

namespace {

// The sink operation of |kind| for the media id's type; false when the
// type has no sink or its sink is not set.
bool CallSink(ResultKind kind,
              int32_t result,
              const MediaId& id,
              ConnectionAudioSink* audio,
              ConnectionVideoSink* video,
              ConnectionScreenSink* screen) {
  const std::string& user = id.userId;
  const std::string& device = id.deviceId;
  // Type and sink are tested together in each of the three branches, so an id whose sink is null
  // drops through to the false at the end instead of being called on null.
  if (id.isAudio() && audio) {
    switch (kind) {
      case kPublish:
        audio->onPublishAudio(result, user, device);
        break;
      case kUnpublish:
        audio->onUnpublishAudio(result, user, device);
        break;
      case kSubscribe:
        audio->onSubscriptionAudio(result, user, device);
        break;
      case kUnsubscribe:
        audio->onUnSubscriptionAudio(result, user, device);
        break;
    }
    return true;
  }
  if (id.isVideo() && video) {
    switch (kind) {
      case kPublish:
        video->onPublishVideoResult(result, user, device);
        break;
      case kUnpublish:
        video->onUnpublishVideoResult(result, user, device);
        break;
      case kSubscribe:
        video->onSubscriptionVideoResult(result, user, device);
        break;
      case kUnsubscribe:
        video->onUnSubscriptionVideoResult(result, user, device);
        break;
    }
    return true;
  }
  if (id.isScreen() && screen) {
    switch (kind) {
      case kPublish:
        screen->onPublishScreenResult(result, user, device);
        break;
      case kUnpublish:
        screen->onUnpublishScreenResult(result, user, device);
        break;
      case kSubscribe:
        screen->onSubscriptionScreenResult(result, user, device);
        break;
      case kUnsubscribe:
        screen->onUnSubscriptionScreenResult(result, user, device);
        break;
    }
    return true;
  }
  // An id of unknown type ends here too. The callers in this file ignore the answer, so a result
  // of 0 for such an id vanishes without a trace.
  return false;
}

}  // namespace

// The common way of the four callbacks. The failure is noted before the sink is called, so log and
// report have it even when the id's type has no sink to hear of it.
void StreamSessionBase::ReportResult(int kind,
                                     int32_t result,
                                     const MediaId& id) {
  NoteResult(kind, result, id);
  CallSink(static_cast<ResultKind>(kind), result, id, m_audioSink, m_videoSink,
           m_screenSink);
}

// Success leaves neither log line nor report; any other result, negative ones included, is logged
// as an error and reported with level 3.
void StreamSessionBase::NoteResult(int kind,
                                   int32_t result,
                                   const MediaId& id) {
  if (result == 0)
    return;
  const ResultKind resultKind = static_cast<ResultKind>(kind);
  std::ostringstream text;
  // The leading space parts the text from the method name in the log, as in "UnpublishCallback
  // Result=1011 mediaId=...".
  text << " Result=" << result << " mediaId=" << toString(id);
  RTLOG_THIS(LS_ERROR) << MethodOf(resultKind) << text.str();
  Report(MethodOf(resultKind), text.str(), 3);
}

void StreamSessionBase::PublishCallback(int32_t result, const MediaId& id) {
  ReportResult(kPublish, result, id);
}

void StreamSessionBase::UnpublishCallback(int32_t result, const MediaId& id) {
  ReportResult(kUnpublish, result, id);
}

// A result for an id in the backup counts as a restoration, but only once: the entry is dropped
// whatever the result is. In the test a camera's 0 is swallowed this way, and a 1014 for the same
// camera right after it goes to the sink as an ordinary failure.
void StreamSessionBase::SubscribeCallback(int32_t result, const MediaId& id) {
  if (ForgetRestoredSubscription(id)) {
    // A video or screen that comes back after a reconnection is shown on
    // its new track without the module hearing of it again.
    if (result == 0 && (id.isVideo() || id.isScreen()) && m_renderManager &&
        m_renderManager->ReAttachRender(id) == 0) {
      // The new track is on the old render, so returning here keeps the result from the sink.
      RTLOG_THIS(LS_INFO) << "restored " << toString(id);
      return;
    }
    // No render to put back on a camera: the module let it go while the
    // connection was down (it went with its owner, who is back now). The
    // module hears of it as of any publication, then of the subscription,
    // which stands for the render its application attaches.
    if (result == 0 && id.isVideo())
      AnnounceRestored(id);
  }
  // Ordinary subscriptions come here, and so do failed restorations, restored audio, and a video
  // or screen with no render put back. For an announced camera the sink hears onPublishVideoNotify
  // first and this result second.
  ReportResult(kSubscribe, result, id);
}

// The options are read from the current resource, since the backup entry has been dropped by the
// time this runs. If the resource or the video sink is gone, the announcement is left out and the
// caller still reports the subscription.
void StreamSessionBase::AnnounceRestored(const MediaId& id) {
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!resource || !id.isVideo() || !m_videoSink)
    return;
  RTLOG_THIS(LS_INFO) << "announced again " << toString(id);
  m_videoSink->onPublishVideoNotify(id.userId, id.deviceId,
                                    resource->getOptions());
}

// Tests and clears in one step: true means that the id was in the backup and is not any more.
// Asking twice therefore gives true and then false, so call it once per result and keep the
// answer.
bool StreamSessionBase::ForgetRestoredSubscription(const MediaId& id) {
  if (!m_resourceManager || !m_resourceManager->GetBackupStreamResource(id))
    return false;
  m_resourceManager->RemoveBackupStreamResource(id);
  return true;
}

void StreamSessionBase::UnsubscribeCallback(int32_t result, const MediaId& id) {
  ReportResult(kUnsubscribe, result, id);
}

// --- Completion steps of the concrete sessions -------------------------------

int StreamSessionBase::OnRemoteStreamSubscribed(const MediaId& id,
                                                const std::string& label,
                                                bool notify) {
  // Marks the resource as subscribed, binds it to what the connection receives under the label,
  // and then tells the module. The mark comes first, so a module that asks isMediaSubscribed from
  // inside its callback finds the resource already marked.
  RTLOG_THIS(LS_INFO) << toString(id) << ", label=" << label
                      << ", notify=" << notify;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!resource) {
    // Withdrawn meanwhile: nothing is left to complete.
    RTLOG_THIS(LS_WARNING) << "Not found stream resource by mediaId, "
                           << toString(id);
    // The module is not told here, even with notify set, and the caller sees no error.
    return 0;
  }
  resource->setSubed();
  // Without a peer connection this stays null and nothing is bound below, though the resource is
  // already marked and the module is still told.
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> remote =
      m_peerConnection ? m_peerConnection->GetRemoteStreams() : nullptr;
  webrtc::MediaStreamInterface* stream =
      remote ? remote->FindByLabel(label) : nullptr;
  // The label is tried as the name of a stream first and as a track id only after that. In the
  // test "u2cam_main" is a stream's label, while "u2mic" is only the id of a track inside the
  // stream "u2".
  if (stream) {
    resource->attachToStream(stream);
  } else if (remote) {
    webrtc::MediaStreamTrackInterface* track = nullptr;
    // The id's type picks the lookup, so audio never gets a video track that happens to bear the
    // label. Screens take the video side. If nothing matches, setTrack is given null.
    if (id.isAudio())
      track = remote->FindAudioTrackById(label);
    else
      track = remote->FindVideoTrackById(label);
    resource->setTrack(track);
  }
  // Goes straight to the sink and not through SubscribeCallback, so a backup entry for this id is
  // neither looked at nor dropped.
  if (notify)
    CallSink(kSubscribe, 0, id, m_audioSink, m_videoSink, m_screenSink);
  return 0;
}

// The render is detached before the module is told, so the module may already let go of it in its
// callback. Audio has no render and skips that step.
int StreamSessionBase::OnMediaUnsubscribed(const MediaId& id, bool notify) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", notify=" << notify;
  if (!id.isAudio() && m_renderManager)
    m_renderManager->DetachRender(id);
  if (notify)
    CallSink(kUnsubscribe, 0, id, m_audioSink, m_videoSink, m_screenSink);
  return 0;
}

// --- Video levels -----------------------------------------------------------

int StreamSessionBase::changeSubscribedVideoQuality(
    const MediaId& id,
    vexo::nyx::VideoQuality level) {
  // The first check that applies decides, and their order matters: audio, connection, waiting
  // task, resource, subscription, unchanged level. The resource keeps the new level only once the
  // request has been sent, so after a failed send the same call tries again instead of finding the
  // level unchanged.
  static const char kMethod[] = "changeSubscribedVideoQuality";
  RTLOG_THIS(LS_INFO) << toString(id) << ", level=" << level;
  // Logs as info and reports with level 2. A missing resource and a refused send go this way too,
  // although both return an error code.
  auto progress = [&](const std::string& text) {
    RTLOG_THIS(LS_INFO) << text;
    Report(kMethod, text, 2);
  };
  if (id.isAudio()) {
    const std::string text = "audio no supported. mediaId=" + toString(id);
    RTLOG_THIS(LS_ERROR) << text;
    Report(kMethod, text, 3);
    return kNotImplemented;
  }
  // Stands before the look at the queue, so while the connection is down a waiting subscription
  // does not get a new level either.
  if (!m_iceConnected) {
    const std::string text = "no connected. mediaId=" + toString(id);
    RTLOG_THIS(LS_ERROR) << text;
    Report(kMethod, text, 3);
    return kNoMcuConnection;
  }
  // A subscription still waiting for its turn asks for the new level when
  // it runs.
  if (level >= 1 && m_taskManager &&
      m_taskManager->HandleSubVideoQuality(id, level)) {
    // Nothing is sent in this case. In the test a camera queued at level 4 is set to 1, and its
    // task then carries 1.
    std::ostringstream text;
    text << "update devid=" << id.deviceId << ",quality=" << level;
    progress(text.str());
    return 0;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!resource) {
    progress("no streamResource. mediaId=" + toString(id));
    return kNotSubscribed;
  }
  // Local media and remote ones that are not subscribed have no received level to change; this
  // counts as success and sends nothing.
  if (!resource->isRemote() || !resource->isSubed())
    return 0;
  if (level == resource->getSubVideoLevel()) {
    std::ostringstream text;
    text << "quality unchanged. mediaId = " << id.deviceId
         << ", quality = " << level;
    progress(text.str());
    return 0;
  }

  // The request names the resource and just the one layer being received: with "u2cam_ass1"
  // subscribed, info holds stream_assist1 and neither of the other two.
  room_pdu::ModifyResourceReq req;
  req.set_id(id.deviceId);
  req.set_video_level(level);
  const room_pdu::RoomResourceInfo& kept = resource->resourceInfo();
  room_pdu::RoomResourceInfo* info = req.mutable_info();
  info->set_owner_id(kept.owner_id());
  info->set_resource_id(kept.resource_id());
  const std::string name = resource->getSubTrackId();
  // Remembers the field in which the name was found (0 stream, 1 stream_assist1, 2
  // stream_assist2), because the copy has to go into the same field. Protobuf hands out a default
  // message for an unset field, hence the has_ test before each name is compared.
  int index = -1;
  if (kept.has_stream() && kept.stream().stream_name() == name)
    index = 0;
  else if (kept.has_stream_assist1() &&
           kept.stream_assist1().stream_name() == name)
    index = 1;
  else if (kept.has_stream_assist2() &&
           kept.stream_assist2().stream_name() == name)
    index = 2;
  if (index < 0) {
    // A stream without name and type is no message the server reads: the
    // change could never take effect.
    const std::string text = "not found the subscribed stream " + name +
                             ". mediaId=" + toString(id);
    RTLOG_THIS(LS_ERROR) << text;
    Report(kMethod, text, 3);
    // The kept level stays as it was, so a later request for the same level is not taken for
    // unchanged.
    return kNotFound;
  }
  // The layer's whole description goes along, not just its name: the test reads sdp_version 3 back
  // from the message.
  room_pdu::MediaStream stream = resource->getMediaStreamByName(name);
  if (index == 0)
    info->mutable_stream()->CopyFrom(stream);
  else if (index == 1)
    info->mutable_stream_assist1()->CopyFrom(stream);
  else
    info->mutable_stream_assist2()->CopyFrom(stream);

  std::ostringstream text;
  // The partial form does not check required fields, so an incomplete request would be sent
  // without complaint; the stream must have been found before this point.
  if (sendPdu(kModifyResourceReq, kPriority, m_selfNodeId, kToServer,
              req.SerializePartialAsString()) != 0) {
    text << "sendData Failed. mediaId = " << id.deviceId;
    progress(text.str());
    return kNetworkFailure;
  }
  // Must stay behind the send: in the test a refused quality_normal leaves the kept level at
  // quality_low.
  resource->setSubVideoLevel(level);
  text << "mediaId = " << id.deviceId << ", quality = " << level;
  progress(text.str());
  return 0;
}

int StreamSessionBase::changeVideoQuality(
    const MediaId& id,
    vexo::nyx::StreamType stream,
    vexo::nyx::CameraCapability capability,
    bool changeCapture) {
  // Sends nothing itself: it checks that the resource exists, leaves the work to the resource
  // manager and passes its answer on, such as the 1015 the test gets for a remote camera.
  static const char kMethod[] = "changeVideoQuality";
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!resource) {
    const std::string text =
        "Not found stream resource by mediaId, " + toString(id);
    RTLOG_THIS(LS_ERROR) << text;
    Report(kMethod, text, 3);
    return kNotFound;
  }
  // Only a note in log and report; the change goes ahead either way.
  if (resource->isPubed()) {
    const std::string text =
        "Video format changed, but bitrate need changed also." + toString(id);
    RTLOG_THIS(LS_INFO) << text;
    Report(kMethod, text, 2);
  }
  RTLOG_THIS(LS_INFO) << toString(id) << ", stream=" << stream;
  Report(kMethod, toString(id), 2);
  // The manager needs no null check here, since a null one would have left the resource null and
  // returned above.
  return m_resourceManager->ChangeVideoQuality(id, stream, capability,
                                               changeCapture);
}

// --- Queries ----------------------------------------------------------------

bool StreamSessionBase::isMediaInPreview(const MediaId& id) {
  rtcbase::scoped_refptr<StreamResource> r =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  return r && r->isLocal() && r->isPreview();
}

bool StreamSessionBase::isMediaUnpublishing(const MediaId& id) {
  rtcbase::scoped_refptr<StreamResource> r =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  return r && r->isLocal() && r->isUnpublishing();
}

// Local media count as published by their exact status, so a preview does not; remote media count
// by their owner's publication mark. An unpublishing under way does not alter the first: the
// test's camera is unpublishing and published at once.
bool StreamSessionBase::isMediaPublished(const MediaId& id) {
  rtcbase::scoped_refptr<StreamResource> r =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!r)
    return false;
  if (r->isLocal())
    return r->getStatus() == StreamStatus_pubed;
  return r->isRemote() && r->getRemotePubed() == 1;
}

bool StreamSessionBase::isMediaSubscribed(const MediaId& id) {
  rtcbase::scoped_refptr<StreamResource> r =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  return r && r->isRemote() && r->isSubed();
}

// False means that the kind text is unknown, and medias is then left alone. True with nothing
// added means that no medium matches or that there is no resource manager.
bool StreamSessionBase::getPublishedMedias(std::vector<MediaId>& medias,
                                           const std::string& kind) {
  const int32_t type = StreamTypeOfKind(kind);
  if (!type)
    return false;
  if (m_resourceManager)
    m_resourceManager->GetPubedMediaIds(type, medias);
  return true;
}

// Same contract as getPublishedMedias, for what is received: a remote screen that is known but not
// subscribed gives true and no entry.
bool StreamSessionBase::getSubscribedMedias(std::vector<MediaId>& medias,
                                            const std::string& kind) {
  const int32_t type = StreamTypeOfKind(kind);
  if (!type)
    return false;
  if (m_resourceManager)
    m_resourceManager->GetSubedMediaIds(type, medias);
  return true;
}

// --- Statistics -------------------------------------------------------------

int StreamSessionBase::enableStats(bool on) {
  // Without a statistics object the int operations answer 1015 and the others a default record,
  // which a caller cannot tell from one without data.
  return m_stats ? m_stats->enableStats(on) : 1015;
}

// With 1015 the report is left untouched.
int StreamSessionBase::getPduStatisticInfo(
    statistic_pdu::StatisticDataInfo& report) {
  return m_stats ? m_stats->GetPduStatisticInfo(report) : 1015;
}

vexo::nyx::RoomStats StreamSessionBase::getRoomStats() {
  return m_stats ? m_stats->getRoomStats() : vexo::nyx::RoomStats();
}

vexo::nyx::MediaStats StreamSessionBase::getMediaStats(
    const std::string& deviceId) {
  if (!m_stats || !m_resourceManager)
    return vexo::nyx::MediaStats();
  // Records are kept per medium; the module names only the device, which
  // is one of ours (published) or one we receive (subscribed).
  std::vector<MediaId> media;
  // The calls share one vector, so this relies on each of them adding to it and not replacing what
  // is there.
  for (int32_t type : {room_pdu::video, room_pdu::audio, room_pdu::desktop})
    m_resourceManager->GetPubedMediaIds(type, media);
  m_resourceManager->GetAllSubedMediaIds(media);
  // The first match wins, and published media come before subscribed ones. If "cam" is both our
  // published camera and a subscribed one of another user, ours is answered.
  for (const MediaId& id : media) {
    if (id.deviceId == deviceId)
      return m_stats->getMediaStats(id);
  }
  return vexo::nyx::MediaStats();
}

vexo::nyx::MediaStats StreamSessionBase::getAudioStats() {
  return m_stats ? m_stats->getAudioStats() : vexo::nyx::MediaStats();
}

vexo::nyx::MediaStats StreamSessionBase::getVideoStats() {
  return m_stats ? m_stats->getVideoStats() : vexo::nyx::MediaStats();
}

}  // namespace rtcimp
