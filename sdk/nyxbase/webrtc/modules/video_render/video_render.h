#pragma once

// Video streams shown in one native window: each render stream times its
// frames through an incoming video stream and hands the due ones to the
// platform renderer.

#include <stdint.h>

#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/modules/video_render/video_render_defines.h"

namespace webrtc {

class VideoRenderModule : public ProcessModule {
 public:
  // Type 7 is the window renderer; 0 the external one; other types make a
  // module without renderer.
  static VideoRenderModule* CreateVideoRender(int32_t id,
                                              void* window,
                                              bool fullscreen,
                                              VideoRenderType type);
  static void DestroyVideoRender(VideoRenderModule* module);

  virtual void* Window() = 0;
  virtual int32_t ChangeWindow(void* window) = 0;
  virtual int32_t UpdateWindowSize() = 0;

  // The callback the caller pushes the stream's frames into; null when the
  // stream exists already or the renderer cannot show it.
  virtual VideoRenderCallback* AddIncomingRenderStream(uint32_t streamId,
                                                       uint32_t zOrder,
                                                       float left,
                                                       float top,
                                                       float right,
                                                       float bottom) = 0;
  virtual int32_t DeleteIncomingRenderStream(uint32_t streamId) = 0;
  virtual int32_t AddExternalRenderCallback(uint32_t streamId,
                                            VideoRenderCallback* renderObject) = 0;
  virtual int32_t GetIncomingRenderStreamProperties(uint32_t streamId,
                                                    uint32_t& zOrder,
                                                    float& left,
                                                    float& top,
                                                    float& right,
                                                    float& bottom) const = 0;
  virtual uint32_t GetIncomingFrameRate(uint32_t streamId) = 0;
  virtual uint32_t GetNumIncomingRenderStreams() const = 0;
  virtual bool HasIncomingRenderStream(uint32_t streamId) const = 0;
  virtual int32_t RegisterRawFrameCallback(uint32_t streamId,
                                           VideoRenderCallback* callbackObj) = 0;
  virtual int32_t StartRender(uint32_t streamId) = 0;
  virtual int32_t StopRender(uint32_t streamId) = 0;
  virtual int32_t ResetRender() = 0;
  virtual bool SetStreamRenderMode(uint32_t streamId, int mode) = 0;
  virtual int GetStreamRenderMode(uint32_t streamId) = 0;
  virtual int32_t PreferredVideoType() const = 0;
  virtual bool IsFullScreen() = 0;
  virtual int32_t GetScreenResolution(uint32_t& screenWidth,
                                      uint32_t& screenHeight) const = 0;
  virtual uint32_t RenderFrameRate(uint32_t streamId) = 0;
  virtual int32_t SetStreamCropping(uint32_t streamId,
                                    float left,
                                    float top,
                                    float right,
                                    float bottom) = 0;
  virtual int32_t SetExpectedRenderDelay(uint32_t stream_id,
                                         int32_t delay_ms) = 0;
  virtual int32_t ConfigureRenderer(uint32_t streamId,
                                    unsigned int zOrder,
                                    float left,
                                    float top,
                                    float right,
                                    float bottom) = 0;
  virtual int32_t SetTransparentBackground(bool enable) = 0;
  virtual int32_t FullScreenRender(void* window, bool enable) = 0;
  virtual int32_t SetBitmap(const RenderBitmap* bitMap,
                            uint8_t pictureId,
                            const uint32_t* colorKey,
                            float left,
                            float top,
                            float right,
                            float bottom) = 0;
  virtual int32_t SetOverlayParameters(const int32_t values[14]) = 0;
  virtual int32_t SetText(uint8_t textId,
                          const uint8_t* text,
                          int32_t textLength,
                          uint32_t textColorRef,
                          uint32_t backgroundColorRef,
                          float left,
                          float top,
                          float right,
                          float bottom) = 0;
  virtual int32_t SetStartImage(uint32_t streamId,
                                const VideoFrame& videoFrame) = 0;
  virtual int32_t SetTimeoutImage(uint32_t streamId,
                                  const VideoFrame& videoFrame,
                                  uint32_t timeout) = 0;
};

}  // namespace webrtc
