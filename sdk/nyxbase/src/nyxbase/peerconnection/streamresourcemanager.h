#pragma once

// The stream resources of one room, keyed by media id, and the status
// questions the stream sessions and the task queue ask of them.

#include <map>

#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/rtrefcount.h"
#include "webrtc/base/criticalsection.h"

namespace vexo {
namespace nyx {
class IRoom;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

class StreamResourceManager : public rtcbase::RefCountInterface {
 public:
  // |room| may be null; it is not owned.
  static rtcbase::scoped_refptr<StreamResourceManager> Create(
      vexo::nyx::IRoom* room);

  rtcbase::scoped_refptr<StreamResource> GetStreamResource(const MediaId& id);

  // False for a media id without a resource.
  bool isPubedStream(const MediaId& id);
  bool isSubedStream(const MediaId& id);
  bool isPreviewStream(const MediaId& id);
  bool isLocalStream(const MediaId& id);
  bool isRemoteStream(const MediaId& id);
  bool isUnpublishingStream(const MediaId& id);

  vexo::nyx::IRoom* room() const { return room_; }

 protected:
  explicit StreamResourceManager(vexo::nyx::IRoom* room);
  ~StreamResourceManager() override;

  // Stores |resource| under its media id, replacing any other.
  void StoreStreamResource(const rtcbase::scoped_refptr<StreamResource>& r);

 private:
  rtc::CriticalSection lock_;
  std::map<MediaId, rtcbase::scoped_refptr<StreamResource>> resources_;
  vexo::nyx::IRoom* room_;
};

}  // namespace rtcimp
