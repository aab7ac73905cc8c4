#pragma once

// The view whose render objects are child windows of the application's
// window, each with its own thread (VideoWindow).

#include <map>

#include "nyx/nyx_video_render_view.h"
#include "webrtc/base/criticalsection.h"

namespace rtcimp {

class VideoWindow;

class VideoRenderViewGdi : public vexo::nyx::IVideoRenderView {
 public:
  explicit VideoRenderViewGdi(void* window);
  // Deletes every render window, joining its thread.
  ~VideoRenderViewGdi() override;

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

 private:
  void* const window_;
  std::map<unsigned, VideoWindow*> renders_;
  rtc::CriticalSection lock_;
};

}  // namespace rtcimp
