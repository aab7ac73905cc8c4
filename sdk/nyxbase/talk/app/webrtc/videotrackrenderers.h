#pragma once

// The renderers of one video track: the track registers this set as a
// sink of its source, and the set hands every frame to each attached
// renderer while the track is enabled. Renderers that cannot rotate get
// the upright copy.
//
// Frames arrive on a capture or decoding thread, attach, detach and enable
// on the signalling thread. Renderers are called with the (re-entrant)
// lock held, so a renderer may attach or detach renderers from inside its
// frame call: the walk then neither skips a renderer nor calls a removed
// one.

#include <vector>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/media/base/videorenderer.h"
#include "webrtc/base/criticalsection.h"

namespace webrtc {

class TrackRendererSet : public cricket::VideoRenderer {
 public:
  TrackRendererSet() {}
  ~TrackRendererSet() override {}

  void AttachRenderer(VideoRendererInterface* renderer);
  void DetachRenderer(VideoRendererInterface* renderer);
  void SetActive(bool enabled);

  bool SetSize(int width, int height, int reserved) override;
  bool RenderFrame(const cricket::VideoFrame* frame) override;

 private:
  struct RendererEntry {
    VideoRendererInterface* renderer;
    bool can_apply_rotation;
  };

  rtc::CriticalSection crit_;
  bool enabled_ = true;
  std::vector<RendererEntry> renderers_;
  // The position of the walk in progress, moved back when an entry before
  // it goes; null outside RenderFrame.
  size_t* walk_ = nullptr;
};

}  // namespace webrtc
