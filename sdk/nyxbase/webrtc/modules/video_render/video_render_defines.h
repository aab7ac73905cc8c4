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
