#pragma once

// One request to change a room's media that must not overlap with another:
// publish, unpublish, subscribe, unsubscribe, republish everything, or a
// peer's subscribe request. The stream task queue decides when each runs.
//
// A kind-1 or kind-3 task may be a plain MediaTask or carry a camera record
// or stream and level in a subclass: read those only through the As...
// helpers below, which check the kind and the class.

#include <stdint.h>

#include <atomic>
#include <string>

#include "nyx/nyx_types.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/rtrefcount.h"

namespace rtcimp {

enum MediaOptType : int32_t {
  MediaOptType_unknown = 0,
  MediaOptType_Pub = 1,
  MediaOptType_UnPub = 2,
  MediaOptType_Sub = 3,
  MediaOptType_UnSub = 4,
  MediaOptType_RecoverAllPublishMedias = 5,
  MediaOptType_P2PSubscribeReq = 6,
};

// Pub <-> UnPub, Sub <-> UnSub; every other kind has none (0).
int32_t oppositeMediaOptType(int32_t type);
// "pub", "unpub", "sub", "unsub" (case-sensitive); anything else 0.
int32_t toMediaOptType(const std::string& operation);

class MediaTask : public rtcbase::RefCountInterface {
 public:
  MediaTask(const MediaId& id, int32_t type, uint32_t timeoutMs);

  bool isSameTask(const MediaTask& other) const;
  // Past the deadline on the 32-bit millisecond clock, across its wrap.
  bool isTimeout() const;
  bool hasEmptyMediaId() const;
  // The media id's text, then typeText().
  std::string toString() const;
  // ", task = " and the kind's name; nothing after it for an unknown kind.
  std::string typeText() const;

  int32_t optType;
  MediaId mediaId;
  uint32_t expireTime;
  // Made by the engine for itself (an automatic subscription, a recovery,
  // a peer's request): no module waits for its outcome, so one that the
  // queue clears or gives up before it ran goes without an answer.
  bool engineMade = false;

 protected:
  ~MediaTask() override;
};

class PublishVideoTask : public MediaTask {
 public:
  PublishVideoTask(const MediaId& id,
                   const vexo::nyx::Camera& cam,
                   uint32_t timeoutMs);
  vexo::nyx::Camera camera;
};

class SubscribeCameraTask : public MediaTask {
 public:
  SubscribeCameraTask(const MediaId& id,
                      int32_t stream,
                      int32_t level,
                      uint32_t timeoutMs);
  int32_t stream;
  // The queue may change it from any thread while the task waits or runs.
  std::atomic<int32_t> level;
};

class RecoverAllPublishMediasTask : public MediaTask {
 public:
  RecoverAllPublishMediasTask();
};

class P2PSubscribeReqTask : public MediaTask {
 public:
  P2PSubscribeReqTask(const MediaId& id,
                      const std::string& req,
                      uint32_t timeoutMs);
  std::string request;
};

rtcbase::scoped_refptr<MediaTask> CreateMediaTask(const MediaId& id,
                                                  int32_t type,
                                                  uint32_t timeoutMs);
rtcbase::scoped_refptr<MediaTask> CreatePublishVideoTask(
    const MediaId& id,
    const vexo::nyx::Camera& camera,
    uint32_t timeoutMs);
rtcbase::scoped_refptr<MediaTask> CreateSubscribeCameraTask(const MediaId& id,
                                                            int32_t stream,
                                                            int32_t level,
                                                            uint32_t timeoutMs);
rtcbase::scoped_refptr<MediaTask> CreateRecoverAllPublishMediasTask();

// The subclass view of |task| when it is of that kind and class; else null.
PublishVideoTask* AsPublishVideoTask(MediaTask* task);
SubscribeCameraTask* AsSubscribeCameraTask(MediaTask* task);
P2PSubscribeReqTask* AsP2PSubscribeReqTask(MediaTask* task);

}  // namespace rtcimp
