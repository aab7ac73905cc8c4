/*
 * Serves as platform renderer and as frame sink in one object: AddIncomingRenderStream hands back
 * the object itself, so the frames of every stream end in its own RenderFrame, which ignores them.
 * The only state is a flag fixed at construction, so the methods need no order of calls and no
 * lock. Most calls report success; the graphics memory query and setting a render mode report
 * failure.
 */
#pragma once

// The platform renderer that accepts every call and shows nothing: its
// stream callback drops the frames.

#include "webrtc/modules/video_render/i_video_render.h"

namespace webrtc {

class VideoRenderExternalImpl : public PlatformVideoRenderer,
                                public VideoRenderCallback {
 public:
  explicit VideoRenderExternalImpl(bool fullscreen) : _fullscreen(fullscreen) {}

  // Returns 0 for a dropped frame too, so the producer cannot tell from the result that nothing
  // was shown.
  int32_t RenderFrame(const uint32_t, const VideoFrame&) override { return 0; }

  int32_t Init() override { return 0; }
  int32_t ChangeWindow(void*) override { return 0; }
  int32_t UpdateWindowSize() override { return 0; }
  // Hands out the same pointer for every stream, never null. It is this renderer and not a new
  // object, so the caller must not delete it, and it is valid only while the renderer lives.
  VideoRenderCallback* AddIncomingRenderStream(uint32_t,
                                               uint32_t,
                                               float,
                                               float,
                                               float,
                                               float) override {
    return this;
  }
  int32_t DeleteIncomingRenderStream(uint32_t) override { return 0; }
  // Writes all five outputs for an id that was never added too, as no stream is recorded.
  int32_t GetIncomingRenderStreamProperties(uint32_t,
                                            uint32_t& zOrder,
                                            float& left,
                                            float& top,
                                            float& right,
                                            float& bottom) const override {
    zOrder = 0;
    left = top = right = bottom = 0;
    return 0;
  }
  int32_t StartRender() override { return 0; }
  int32_t StopRender() override { return 0; }
  // Refuses every mode, in keeping with GetStreamRenderMode, which reports 1 whatever was asked
  // for.
  bool SetStreamRenderMode(uint32_t, int) override { return false; }
  int GetStreamRenderMode(uint32_t) override { return 1; }
  VideoRenderType RenderType() override { return kRenderExternal; }
  int32_t PreferredVideoType() override { return 0; }
  bool FullScreen() override { return _fullscreen; }
  // The outputs are zeroed although the call fails, so a caller that overlooks the -1 still reads
  // defined values.
  int32_t GetGraphicsMemory(uint64_t& total,
                            uint64_t& available) const override {
    total = 0;
    available = 0;
    return -1;
  }
  // Succeeds with a size of 0 x 0, so a caller that divides by the width or height must check for
  // zero first.
  int32_t GetScreenResolution(uint32_t& width,
                              uint32_t& height) const override {
    width = 0;
    height = 0;
    return 0;
  }
  uint32_t RenderFrameRate(uint32_t) override { return 0; }
  int32_t SetStreamCropping(uint32_t, float, float, float, float) override {
    return 0;
  }
  int32_t ConfigureRenderer(uint32_t,
                            unsigned int,
                            float,
                            float,
                            float,
                            float) override {
    return 0;
  }
  int32_t SetTransparentBackground(bool) override { return 0; }
  int32_t SetOverlayParameters(const int32_t*) override { return 0; }
  int32_t SetText(uint8_t,
                  const uint8_t*,
                  int32_t,
                  uint32_t,
                  uint32_t,
                  float,
                  float,
                  float,
                  float) override {
    return 0;
  }
  int32_t SetBitmap(const RenderBitmap*,
                    uint8_t,
                    const uint32_t*,
                    float,
                    float,
                    float,
                    float) override {
    return 0;
  }

 private:
  const bool _fullscreen;
};

}  // namespace webrtc
