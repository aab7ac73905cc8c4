#pragma once

// Fans the frames of one video track out to the renderers of one media id.
// The track calls the proxy on its delivery thread; the proxy wraps each
// frame once as an SDK frame and hands it to every renderer, in address
// order, with the new size first whenever the size changes. A renderer
// that is destroyed leaves by itself through its destroy notice.

#include <stdint.h>

#include <string>

#include "nyx/nyx_room.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/lockedmap.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtsigslot.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace rtcimp {

class VideoRenderProxy : public webrtc::VideoRendererInterface,
                         public rtcbase::RefCountInterface,
                         public vexo::nyx::DestroyNotify::IListener,
                         public rtcbase::has_slots {
 public:
  // |track| may be null; |room| (not owned) receives the reports.
  static rtcbase::scoped_refptr<VideoRenderProxy> Create(
      const MediaId& id,
      webrtc::VideoTrackInterface* track,
      vexo::nyx::IRoom* room);

  // The frame sink of the track.
  bool SetSize(int width, int height, int reserved) override;
  bool RenderFrame(const cricket::VideoFrame* frame) override;
  bool CanApplyRotation() override { return false; }

  // A renderer entered after frames flowed gets the last size at once.
  void RegistRender(vexo::nyx::IVideoRender* render);
  void RegistPreviewRender(vexo::nyx::IVideoRender* render);
  // With |clearView| the renderer's last frame is the black frame.
  void UnRegistRender(vexo::nyx::IVideoRender* render, bool clearView);
  // Removes the first preview renderer, which gets the black frame.
  void UnRegistPreviewRender();
  // Moves the proxy to |track| (or none), keeping its renderers.
  void ResetVideoTrack(webrtc::VideoTrackInterface* track);
  void SetMediaId(const MediaId& id);

  bool HasRender(vexo::nyx::IVideoRender* render) const;
  bool HasRenders() const;
  bool HasVideoTrack() const;
  // The renderer with the lowest address, or null.
  vexo::nyx::IVideoRender* GetFirstRender() const;

  void OnDestroy(vexo::nyx::DestroyNotify* object) override;

 protected:
  VideoRenderProxy(const MediaId& id,
                   webrtc::VideoTrackInterface* track,
                   vexo::nyx::IRoom* room);
  ~VideoRenderProxy() override;

 private:
  typedef LockedMap<vexo::nyx::IVideoRender*, bool> RenderMap;

  // SetSize with the proxy's lock held.
  void ChangeSize(int width, int height);
  void Report(const std::string& text);

  mutable RenderMap renders_;
  int width_ = -1;
  int height_ = -1;
  // Serialises frame delivery, every change of the renderer set and of the
  // media id; re-entrant.
  mutable rtc::CriticalSection crit_;
  // Changed only under the render manager's lock.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> m_renderedTrack;
  MediaId media_id_;
  uint32_t last_rate_time_ = 0;
  uint32_t frame_count_ = 0;
  bool first_frame_seen_ = false;
  vexo::nyx::IRoom* const room_;
};

}  // namespace rtcimp
