#pragma once

// The platform renderer of a window: it runs a Direct3D 9 renderer (the only
// render method) and forwards to it under its own lock.

#include <memory>

#include "webrtc/modules/video_render/i_video_render.h"
#include "webrtc/modules/video_render/video_render_direct3d9.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class VideoRenderWindowsImpl : public PlatformVideoRenderer {
 public:
  VideoRenderWindowsImpl(int32_t id, void* window, bool fullscreen);
  ~VideoRenderWindowsImpl() override;

  int32_t Init() override;
  // The same with a renderer whose drawing tests step themselves.
  int32_t InitStepped();
  // The Direct3D 9 renderer; null before Init.
  Direct3D9Renderer* renderer() { return _ptrRendererWin.get(); }

  int32_t ChangeWindow(void* window) override;
  int32_t UpdateWindowSize() override;
  VideoRenderCallback* AddIncomingRenderStream(uint32_t streamId,
                                               uint32_t zOrder,
                                               float left,
                                               float top,
                                               float right,
                                               float bottom) override;
  int32_t DeleteIncomingRenderStream(uint32_t streamId) override;
  int32_t GetIncomingRenderStreamProperties(uint32_t streamId,
                                            uint32_t& zOrder,
                                            float& left,
                                            float& top,
                                            float& right,
                                            float& bottom) const override;
  int32_t StartRender() override;
  int32_t StopRender() override;
  bool SetStreamRenderMode(uint32_t streamId, int mode) override;
  int GetStreamRenderMode(uint32_t streamId) override;
  VideoRenderType RenderType() override { return kRenderWindows; }
  int32_t PreferredVideoType() override { return 0; }
  bool FullScreen() override;
  int32_t GetGraphicsMemory(uint64_t& totalGraphicsMemory,
                            uint64_t& availableGraphicsMemory) const override;
  int32_t GetScreenResolution(uint32_t& screenWidth,
                              uint32_t& screenHeight) const override;
  uint32_t RenderFrameRate(uint32_t) override { return 0; }
  int32_t SetStreamCropping(uint32_t streamId,
                            float left,
                            float top,
                            float right,
                            float bottom) override;
  int32_t ConfigureRenderer(uint32_t streamId,
                            unsigned int zOrder,
                            float left,
                            float top,
                            float right,
                            float bottom) override;
  int32_t SetTransparentBackground(bool enable) override;
  int32_t SetOverlayParameters(const int32_t values[14]) override;
  int32_t SetText(uint8_t textId,
                  const uint8_t* text,
                  int32_t textLength,
                  uint32_t textColorRef,
                  uint32_t backgroundColorRef,
                  float left,
                  float top,
                  float right,
                  float bottom) override;
  int32_t SetBitmap(const RenderBitmap* bitMap,
                    uint8_t pictureId,
                    const uint32_t* colorKey,
                    float left,
                    float top,
                    float right,
                    float bottom) override;

 private:
  std::unique_ptr<CriticalSectionWrapper> _renderWindowsCritsect;
  void* _prtWindow;
  const bool _fullscreen;
  // 0: Direct3D 9, the only one.
  const int _renderMethod = 0;
  std::unique_ptr<Direct3D9Renderer> _ptrRendererWin;
};

}  // namespace webrtc
