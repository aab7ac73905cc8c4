/*
 * Builds media tasks, each stamped with a kind, a media id and a deadline when it is constructed,
 * and answers questions about them. The Create functions wrap the classes in RefCountedObject, so
 * tasks are shared by reference and not deleted directly. A holder of a plain MediaTask can
 * compare it, test its deadline and print it, and gets at the extra fields of a subclass through
 * the As functions.
 */
#include "src/nyxbase/peerconnection/mediatask.h"

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "webrtc/base/timeutils.h"

namespace rtcimp {

namespace {

// A recovery has this fixed deadline; the other kinds get theirs from the caller.
constexpr uint32_t kRecoverTimeoutMs = 5000;

// Indexed by MediaOptType, so the order must follow the enum: entry 5 is RecoverAllPublishMedias.
// A new kind needs its name at its own index.
const char* const kTypeNames[] = {
    "MediaOptType_unknown",    "Pub", "UnPub", "Sub", "UnSub",
    "RecoverAllPublishMedias", "P2PSubscribeReq",
};

}  // namespace

int32_t oppositeMediaOptType(int32_t type) {
  switch (type) {
    case MediaOptType_Pub:
      return MediaOptType_UnPub;
    case MediaOptType_UnPub:
      return MediaOptType_Pub;
    case MediaOptType_Sub:
      return MediaOptType_UnSub;
    case MediaOptType_UnSub:
      return MediaOptType_Sub;
    default:
      return MediaOptType_unknown;
  }
}

// The whole text must match, so "pub " with a trailing space is unknown. Recovery and peer
// requests have no operation text.
int32_t toMediaOptType(const std::string& operation) {
  if (operation == "pub")
    return MediaOptType_Pub;
  if (operation == "unpub")
    return MediaOptType_UnPub;
  if (operation == "sub")
    return MediaOptType_Sub;
  if (operation == "unsub")
    return MediaOptType_UnSub;
  return MediaOptType_unknown;
}

// The sum may wrap: 7000 ms from clock 4294967195 gives the deadline 6899, which isTimeout()
// allows for. A timeout of 0 has expired at once.
MediaTask::MediaTask(const MediaId& id, int32_t type, uint32_t timeoutMs)
    : optType(type), mediaId(id), expireTime(rtc::Time() + timeoutMs) {}

MediaTask::~MediaTask() {}

// Deadlines and subclass fields do not count, so two subscriptions to one camera at different
// levels are the same task.
bool MediaTask::isSameTask(const MediaTask& other) const {
  return optType == other.optType && mediaId == other.mediaId;
}

// With the clock at 4294967195 and the deadline at 6899 the difference is -7000, so the task still
// waits. This holds for timeouts up to 2^31 ms, about 24.8 days; a longer one would read as
// expired at once.
bool MediaTask::isTimeout() const {
  // A signed difference, so that a deadline just past the 32-bit wrap is
  // not taken as long gone.
  return static_cast<int32_t>(rtc::Time() - expireTime) >= 0;
}

// One non-empty part is enough to make the id non-empty; the media type is not looked at.
bool MediaTask::hasEmptyMediaId() const {
  return mediaId.userId.empty() && mediaId.deviceId.empty();
}

std::string MediaTask::toString() const {
  // Qualified because this member's name hides the free function.
  return rtcimp::toString(mediaId) + typeText();
}

std::string MediaTask::typeText() const {
  std::string text = ", task = ";
  // Kinds such as -1 or 7 keep the bare prefix instead of reading outside the table.
  if (optType >= 0 &&
      optType < static_cast<int32_t>(sizeof(kTypeNames) / sizeof(*kTypeNames)))
    text += kTypeNames[optType];
  return text;
}

PublishVideoTask::PublishVideoTask(const MediaId& id,
                                   const vexo::nyx::Camera& cam,
                                   uint32_t timeoutMs)
    : MediaTask(id, MediaOptType_Pub, timeoutMs), camera(cam) {}

SubscribeCameraTask::SubscribeCameraTask(const MediaId& id,
                                         int32_t streamIndex,
                                         int32_t videoLevel,
                                         uint32_t timeoutMs)
    : MediaTask(id, MediaOptType_Sub, timeoutMs),
      stream(streamIndex),
      level(videoLevel) {}

RecoverAllPublishMediasTask::RecoverAllPublishMediasTask()
    : MediaTask(MediaId(), MediaOptType_RecoverAllPublishMedias,
                kRecoverTimeoutMs) {
  // Set in the body because an initializer list cannot name a member of the base class.
  engineMade = true;
}

P2PSubscribeReqTask::P2PSubscribeReqTask(const MediaId& id,
                                         const std::string& req,
                                         uint32_t timeoutMs)
    : MediaTask(id, MediaOptType_P2PSubscribeReq, timeoutMs), request(req) {
  // The peer is answered through its own connection, not by the queue.
  engineMade = true;
}

rtcbase::scoped_refptr<MediaTask> CreateMediaTask(const MediaId& id,
                                                  int32_t type,
                                                  uint32_t timeoutMs) {
  return new rtcbase::RefCountedObject<MediaTask>(id, type, timeoutMs);
}

rtcbase::scoped_refptr<MediaTask> CreatePublishVideoTask(
    const MediaId& id,
    const vexo::nyx::Camera& camera,
    uint32_t timeoutMs) {
  return new rtcbase::RefCountedObject<PublishVideoTask>(id, camera,
                                                         timeoutMs);
}

rtcbase::scoped_refptr<MediaTask> CreateSubscribeCameraTask(const MediaId& id,
                                                            int32_t stream,
                                                            int32_t level,
                                                            uint32_t timeoutMs) {
  return new rtcbase::RefCountedObject<SubscribeCameraTask>(id, stream, level,
                                                            timeoutMs);
}

rtcbase::scoped_refptr<MediaTask> CreateRecoverAllPublishMediasTask() {
  return new rtcbase::RefCountedObject<RecoverAllPublishMediasTask>();
}

// The kind alone is not enough: a plain MediaTask may also be a Pub, and the cast then gives null.
// The result holds no reference of its own, so the caller must keep the task alive while using it.
PublishVideoTask* AsPublishVideoTask(MediaTask* task) {
  if (!task || task->optType != MediaOptType_Pub)
    return nullptr;
  return dynamic_cast<PublishVideoTask*>(task);
}

SubscribeCameraTask* AsSubscribeCameraTask(MediaTask* task) {
  if (!task || task->optType != MediaOptType_Sub)
    return nullptr;
  return dynamic_cast<SubscribeCameraTask*>(task);
}

P2PSubscribeReqTask* AsP2PSubscribeReqTask(MediaTask* task) {
  if (!task || task->optType != MediaOptType_P2PSubscribeReq)
    return nullptr;
  return dynamic_cast<P2PSubscribeReqTask*>(task);
}

}  // namespace rtcimp
