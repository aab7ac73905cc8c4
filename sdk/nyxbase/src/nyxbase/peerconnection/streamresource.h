#pragma once

// One medium of one participant as a room's stream sessions see it: a local
// microphone, camera or screen, or a remote participant's published medium,
// with its kind and status.

#include <stdint.h>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

enum StreamKind : int32_t { kStreamKindNone = 0, kStreamLocal = 1, kStreamRemote = 2 };

enum StreamStatus : int32_t {
  StreamStatus_none = 0,
  StreamStatus_preview = 1,
  StreamStatus_pubed = 2,
  StreamStatus_subed = 3,
};

class StreamResource : public rtcbase::RefCountInterface {
 public:
  static rtcbase::scoped_refptr<StreamResource> Create(const MediaId& id);

  bool isLocal() const { return kind_ == kStreamLocal; }
  bool isRemote() const { return kind_ == kStreamRemote; }
  bool isPreview() const;
  bool isPubed() const {
    return status_ == StreamStatus_pubed || remotePubed_ == 1;
  }
  bool isSubed() const { return status_ == StreamStatus_subed; }
  bool isUnpublishing() const { return pending_ == kUnpublishing; }

  void setLocal() { kind_ = kStreamLocal; }
  void setRemote() { kind_ = kStreamRemote; }
  void setPreview();
  void setPubed() { status_ = StreamStatus_pubed; }
  void setSubed() { status_ = StreamStatus_subed; }
  void clearStatus() { status_ = StreamStatus_none; }
  int32_t getStatus() const { return status_; }
  void setStatus(int32_t status) { status_ = status; }
  void markUnpublishing() { pending_ = kUnpublishing; }
  void clearUnpublishing() { pending_ = 0; }
  int32_t getPending() const { return pending_; }
  void setPending(int32_t pending) { pending_ = pending; }
  void markRemotePubed() { remotePubed_ = 1; }
  void clearRemotePubed() { remotePubed_ = 0; }
  int32_t getRemotePubed() const { return remotePubed_; }
  void setRemotePubed(int32_t pubed) { remotePubed_ = pubed; }

  MediaId mediaId;

 protected:
  explicit StreamResource(const MediaId& id);
  ~StreamResource() override;

 private:
  static constexpr int32_t kUnpublishing = 4;

  int32_t kind_ = kStreamKindNone;
  int32_t status_ = StreamStatus_none;
  int32_t pending_ = 0;
  int32_t remotePubed_ = 0;
  mutable rtc::CriticalSection lock_;
};

}  // namespace rtcimp
