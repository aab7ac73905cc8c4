#pragma once

// The view whose render objects are streams of one render module, which
// draws them all into the application's window.

#include <map>

#include "nyx/nyx_video_render_view.h"
#include "webrtc/base/criticalsection.h"

namespace webrtc {
class VideoRenderModule;
}  // namespace webrtc

namespace rtcimp {

class VideoRenderImp;

class VideoRenderViewImp : public vexo::nyx::IVideoRenderView {
 public:
  VideoRenderViewImp(int viewId, void* window, bool fullscreen);
  // Removes every stream, deletes the render objects, then the module.
  ~VideoRenderViewImp() override;

  vexo::nyx::IVideoRender* CreateVideoRender(unsigned renderId,
                                             unsigned zOrder,
                                             int scalingType,
                                             float left,
                                             float top,
                                             float right,
                                             float bottom) override;
  vexo::nyx::IVideoRender* CreateVideoRender(unsigned renderId,
                                             unsigned zOrder,
                                             float left,
                                             float top,
                                             float right,
                                             float bottom) override;
  int DeleteVideoRender(unsigned renderId) override;
  int StartRender(unsigned renderId) override;
  int StopRender(unsigned renderId) override;
  bool SetScalingType(unsigned renderId, int scalingType) override;
  int GetScalingType(unsigned renderId) override;
  int UpdateSize() override;
  int SetBitmap(const void* bitmap,
                uint8_t pictureId,
                const void* colorKey,
                float left,
                float top,
                float right,
                float bottom) override;
  int Reserved(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) override;
  int SetText(uint8_t textId,
              const char* text,
              int textLength,
              unsigned textColor,
              unsigned backgroundColor,
              float left,
              float top,
              float right,
              float bottom) override;

  webrtc::VideoRenderModule* module() const { return module_; }

 private:
  // Detaches |render| from the module's stream and deletes it; the lock is
  // held.
  void DropRender(unsigned renderId, VideoRenderImp* render);

  webrtc::VideoRenderModule* const module_;
  std::map<unsigned, VideoRenderImp*> renders_;
  rtc::CriticalSection lock_;
};

}  // namespace rtcimp
