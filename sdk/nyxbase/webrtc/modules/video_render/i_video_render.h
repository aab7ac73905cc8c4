/*
 * Declares the abstract calls through which a render module drives a renderer without knowing its
 * platform. Streams are named by id: adding one yields the callback that its frames are then
 * pushed into, and the later calls for that stream pass the same id. The interface holds no state
 * and does no locking of its own, so both are left to the implementation.
 */
#pragma once

// What a render module asks of the renderer of its platform.

#include <stdint.h>

#include "webrtc/modules/video_render/video_render_defines.h"

namespace webrtc {

// Every method but the destructor is pure virtual, so one added here must also be overridden in
// each implementation, VideoRenderExternalImpl among them, before that class can be created.
class PlatformVideoRenderer {
 public:
  // Virtual so that deleting a renderer through this type runs the destructor of the
  // implementation.
  virtual ~PlatformVideoRenderer() {}

  virtual int32_t Init() = 0;
  // An untyped pointer keeps the window type of any one platform out of the interface.
  virtual int32_t ChangeWindow(void* window) = 0;
  virtual int32_t UpdateWindowSize() = 0;

  // The callback the stream's frames go to; null when none can be made.
  virtual VideoRenderCallback* AddIncomingRenderStream(uint32_t streamId,
                                                       uint32_t zOrder,
                                                       float left,
                                                       float top,
                                                       float right,
                                                       float bottom) = 0;
  virtual int32_t DeleteIncomingRenderStream(uint32_t streamId) = 0;
  // The method is const, so an implementation that takes a lock here has to hold it through a
  // pointer or as a mutable member.
  virtual int32_t GetIncomingRenderStreamProperties(uint32_t streamId,
                                                    uint32_t& zOrder,
                                                    float& left,
                                                    float& top,
                                                    float& right,
                                                    float& bottom) const = 0;
  virtual int32_t StartRender() = 0;
  virtual int32_t StopRender() = 0;
  // Success is a bool here, while the int32_t calls of VideoRenderExternalImpl use 0 for it. A
  // test copied from one kind to the other would be inverted.
  virtual bool SetStreamRenderMode(uint32_t streamId, int mode) = 0;
  virtual int GetStreamRenderMode(uint32_t streamId) = 0;

  virtual VideoRenderType RenderType() = 0;
  virtual int32_t PreferredVideoType() = 0;
  virtual bool FullScreen() = 0;
  // Check the result before using the sizes: VideoRenderExternalImpl returns -1 and sets both to
  // 0.
  virtual int32_t GetGraphicsMemory(uint64_t& totalGraphicsMemory,
                                    uint64_t& availableGraphicsMemory) const = 0;
  virtual int32_t GetScreenResolution(uint32_t& screenWidth,
                                      uint32_t& screenHeight) const = 0;
  virtual uint32_t RenderFrameRate(uint32_t streamId) = 0;
  virtual int32_t SetStreamCropping(uint32_t streamId,
                                    float left,
                                    float top,
                                    float right,
                                    float bottom) = 0;
  virtual int32_t ConfigureRenderer(uint32_t streamId,
                                    unsigned int zOrder,
                                    float left,
                                    float top,
                                    float right,
                                    float bottom) = 0;
  virtual int32_t SetTransparentBackground(bool enable) = 0;
  // The 14 only informs the reader: an array parameter is a pointer to the compiler, so no length
  // is checked, and an override may spell it as const int32_t*.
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
  // The colour key comes by pointer, unlike the colours of SetText, so the signature can also
  // express that there is none.
  virtual int32_t SetBitmap(const RenderBitmap* bitMap,
                            uint8_t pictureId,
                            const uint32_t* colorKey,
                            float left,
                            float top,
                            float right,
                            float bottom) = 0;
};

}  // namespace webrtc
