#pragma once

// The renders that nyx_render_create made, one record per window, shared
// with the families that attach renders to devices (video, screen): they
// note which device a render shows and find the renders of a device again
// when they detach it.

#include <string>

#include "nyx/nyx_video_render.h"
#include "nyx/nyx_video_render_view.h"

namespace rtcimp {

struct RenderRecord {
  vexo::nyx::IVideoRenderView* view = nullptr;
  int viewId = 0;
  void* window = nullptr;
  int renderId = 0;
  vexo::nyx::IVideoRender* render = nullptr;
  std::string deviceId;

  // A search that found nothing yields the empty record.
  bool found() const { return window != nullptr; }
};

// Copies of the first record of the render (a warning for a handle made
// elsewhere; none for null) or of the device (none for an empty id).
RenderRecord findRenderViewByRender(vexo::nyx::IVideoRender* render);
RenderRecord findRenderViewByDeviceId(const std::string& deviceId);

// Notes |deviceId| in the record of |render| itself (an empty id clears
// it); false when no record has the render.
bool SetRenderDeviceId(vexo::nyx::IVideoRender* render,
                       const std::string& deviceId);

// How views are made and deleted; null restores the engine's own. Tests
// put views of their own in place.
struct RenderViewMaker {
  vexo::nyx::IVideoRenderView* (*create)(int viewId,
                                          void* window,
                                          bool fullscreen,
                                          bool gdi);
  void (*destroy)(vexo::nyx::IVideoRenderView* view);
};
void SetRenderViewMaker(const RenderViewMaker* maker);

// The number of records and of first-frame adapters (tests).
size_t RenderCount();
size_t FirstFrameListenerCount();

}  // namespace rtcimp
