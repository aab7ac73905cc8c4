/*
 * Declares the video render module that sits between callers, who know streams by id, and the
 * platform renderer that draws into a window. It owns both the renderer and the streams, and a
 * single lock guards the lookups and the calls that follow from them. Frames do not pass through
 * the module's own methods: they enter through the callback that adding a stream returns.
 */
#pragma once

#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/modules/video_render/i_video_render.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/modules/video_render/video_render.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// Methods may be called from several threads, since most take _moduleCrit for their whole length.
// They hold it while calling into a stream or the renderer, so code reached from there must not
// wait on another thread that needs this module.
class ModuleVideoRenderImpl : public VideoRenderModule {
 public:
  // The platform renderer of |videoRenderType|, initialised (its result is
  // not used: a renderer that failed makes streams fail instead).
  ModuleVideoRenderImpl(int32_t id,
                        VideoRenderType videoRenderType,
                        void* window,
                        bool fullscreen);
  // Over a renderer made by the caller (null: none), for tests.
  ModuleVideoRenderImpl(int32_t id,
                        void* window,
                        bool fullscreen,
                        std::unique_ptr<PlatformVideoRenderer> renderer);
  ~ModuleVideoRenderImpl() override;

  // A nominal interval in ms: Process() has nothing to do, because streams and renderer do not
  // depend on being driven from here.
  int64_t NextProcessDelayMs() override { return 50; }
  int32_t Process() override { return 0; }

  void* Window() override;
  int32_t ChangeWindow(void* window) override;
  int32_t UpdateWindowSize() override;
  // Null when there is no renderer, the id is taken or the renderer refuses a channel. The
  // callback returned is where the producer delivers its frames; the module keeps ownership of the
  // stream behind it.
  VideoRenderCallback* AddIncomingRenderStream(uint32_t streamId,
                                               uint32_t zOrder,
                                               float left,
                                               float top,
                                               float right,
                                               float bottom) override;
  // Ends the stream and removes its channel; -1 when the id is unknown or there is no renderer.
  int32_t DeleteIncomingRenderStream(uint32_t streamId) override;
  int32_t AddExternalRenderCallback(uint32_t streamId,
                                    VideoRenderCallback* renderObject) override;
  int32_t GetIncomingRenderStreamProperties(uint32_t streamId,
                                            uint32_t& zOrder,
                                            float& left,
                                            float& top,
                                            float& right,
                                            float& bottom) const override;
  uint32_t GetIncomingFrameRate(uint32_t streamId) override;
  uint32_t GetNumIncomingRenderStreams() const override;
  bool HasIncomingRenderStream(uint32_t streamId) const override;
  // Not supported: fails for each id, without looking at the arguments.
  int32_t RegisterRawFrameCallback(uint32_t, VideoRenderCallback*) override {
    return -1;
  }
  // Needs a stream that was added before; returns -1 if either the stream or the renderer does not
  // start.
  int32_t StartRender(uint32_t streamId) override;
  int32_t StopRender(uint32_t streamId) override;
  int32_t ResetRender() override;
  bool SetStreamRenderMode(uint32_t streamId, int mode) override;
  int GetStreamRenderMode(uint32_t streamId) override;
  int32_t PreferredVideoType() const override;
  bool IsFullScreen() override;
  int32_t GetScreenResolution(uint32_t& screenWidth,
                              uint32_t& screenHeight) const override;
  uint32_t RenderFrameRate(uint32_t streamId) override;
  int32_t SetStreamCropping(uint32_t streamId,
                            float left,
                            float top,
                            float right,
                            float bottom) override;
  int32_t SetExpectedRenderDelay(uint32_t stream_id, int32_t delay_ms) override;
  int32_t ConfigureRenderer(uint32_t streamId,
                            unsigned int zOrder,
                            float left,
                            float top,
                            float right,
                            float bottom) override;
  int32_t SetTransparentBackground(bool enable) override;
  // Not supported: the fullscreen choice is made once, at construction.
  int32_t FullScreenRender(void*, bool) override { return -1; }
  int32_t SetBitmap(const RenderBitmap* bitMap,
                    uint8_t pictureId,
                    const uint32_t* colorKey,
                    float left,
                    float top,
                    float right,
                    float bottom) override;
  // Reads as an array but is a pointer, so the length is the caller's duty.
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
  int32_t SetStartImage(uint32_t streamId, const VideoFrame& videoFrame) override;
  int32_t SetTimeoutImage(uint32_t streamId,
                          const VideoFrame& videoFrame,
                          uint32_t timeout) override;

  // Still owned by the module and read without the lock. Null if the type named no known renderer
  // or the caller passed none.
  PlatformVideoRenderer* platform_renderer() { return _ptrRenderer.get(); }
  // The stream of |streamId|; null when there is none. For tests.
  IncomingVideoStream* stream(uint32_t streamId);

 private:
  // For use with _moduleCrit already held; stream() is the variant that locks.
  IncomingVideoStream* Find(uint32_t streamId) const;

  // Held through a pointer, which lets the const methods lock it without the member being mutable.
  std::unique_ptr<CriticalSectionWrapper> _moduleCrit;
  // The handle given at construction. It is neither dereferenced nor freed here, so the window
  // stays the caller's.
  void* _ptrWindow;
  // May be null, which is why the methods test it before use. Not replaced during the module's
  // life.
  std::unique_ptr<PlatformVideoRenderer> _ptrRenderer;
  // Stays empty when there is no renderer. Each entry has a channel of the same id in the
  // renderer, made before the entry and deleted after it.
  std::map<uint32_t, std::unique_ptr<IncomingVideoStream>> _streamRenderMap;
};

}  // namespace webrtc
