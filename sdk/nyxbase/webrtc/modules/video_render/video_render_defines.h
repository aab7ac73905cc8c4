#pragma once

// The face through which frames reach whatever shows them.

#include <stdint.h>

#include "webrtc/common_video/video_frame.h"

namespace webrtc {

class VideoRenderCallback {
 public:
  virtual int32_t RenderFrame(const uint32_t streamId,
                              const VideoFrame& videoFrame) = 0;

 protected:
  virtual ~VideoRenderCallback() {}
};

}  // namespace webrtc

namespace webrtc {

// Platform renderers a render module can run on.
enum VideoRenderType : int32_t {
  kRenderExternal = 0,
  kRenderWindows = 1,
  kRenderDefault = 7,
};

// A picture for the overlay: rows bottom-up, each padded to 4 bytes, as a
// device-independent bitmap lays them out.
struct RenderBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  const uint8_t* bits = nullptr;
};

}  // namespace webrtc
