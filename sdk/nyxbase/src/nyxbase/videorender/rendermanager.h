#pragma once

// Connects application renderers to the video of media ids. Each media id
// with renderers has one proxy, put on the current video track of that
// medium's stream resource; the manager decides when a proxy is made, which
// track it is on, when it moves to another media id and when it goes, and
// it refuses a renderer that already shows a video. Frames never pass
// through the manager.

#include <stdint.h>

#include <string>

#include "nyx/nyx_room.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/videorender/videorenderproxy.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class RenderManager : public rtcbase::RefCountInterface {
 public:
  // Result codes.
  enum { kOk = 0, kIllegalArgument = 1008, kNotFound = 1011 };

  // |room| (not owned, may be null) receives the operation reports.
  static rtcbase::scoped_refptr<RenderManager> Create(
      const rtcbase::scoped_refptr<StreamResourceManager>& resources,
      vexo::nyx::IRoom* room);

  // 1008 when |render| is null or already shows a video. A media id
  // without a ready stream keeps the renderer until its video comes on.
  int AttachRender(const MediaId& id, vexo::nyx::IVideoRender* render);
  int AttachRenderOfPreview(const MediaId& id, vexo::nyx::IVideoRender* render);
  // Moves the renderers of |from| to |to|; 1011 when |from| has none.
  int SwitchRender(const MediaId& from, const MediaId& to);
  // Puts the renderers of |id| on its resource's current track.
  int ReAttachRender(const MediaId& id);
  int DetachRender(const MediaId& id);
  // The renderer's last frame is the black frame. Always 0.
  int DetachRender(vexo::nyx::IVideoRender* render);
  int DetachRenderOfPreview(const MediaId& id);
  int DetachAllRender();
  void stop();

  // The first media id (in order) showing |render|, or an empty one.
  MediaId GetMediaIdByRender(vexo::nyx::IVideoRender* render);
  // The renderer of |id| with the lowest address, or null.
  vexo::nyx::IVideoRender* GetRenderByMediaId(const MediaId& id);

  virtual void NodifyVideoOn(const MediaId& id, bool isLocal);
  virtual void NodifyVideoOff(const MediaId& id, bool isLocal);

 protected:
  RenderManager(const rtcbase::scoped_refptr<StreamResourceManager>& resources,
                vexo::nyx::IRoom* room);
  ~RenderManager() override;

 private:
  typedef LockedMap<MediaId, rtcbase::scoped_refptr<VideoRenderProxy>>
      ProxyMap;

  // With the lock held: puts |proxy| (or the proxy of |id|) on the track of
  // |id|'s resource, or on none.
  void AttachVideo(const MediaId& id, VideoRenderProxy* proxy);
  bool IsRenderUsed(vexo::nyx::IVideoRender* render);
  // Takes every proxy off its track, then drops them: a proxy is never
  // destroyed while its track may call it.
  void ReleaseAll();
  // Logs "rtcimp::RenderManager::<method>: <middle> this=<address>" and,
  // with a room and a level, reports "rtcimp::RenderManager::<method>:<middle>".
  void Log(int severity,
           const char* method,
           const std::string& middle,
           int32_t level);

  rtcbase::scoped_refptr<StreamResourceManager> resources_;
  ProxyMap proxies_;
  // Serialises every public operation; re-entered by the operations that
  // call each other.
  rtc::CriticalSection crit_;
  vexo::nyx::IRoom* const room_;
};

}  // namespace rtcimp
