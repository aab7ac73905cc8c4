#pragma once

// The render queue of one incoming stream: frames in arrival order, each
// released when its render time minus the render delay has come. Frames
// share their buffers with the producer; nothing is copied.

#include <stdint.h>

#include <list>

#include "webrtc/common_video/video_frame.h"

namespace webrtc {

class VideoRenderFrames {
 public:
  VideoRenderFrames();

  // Queues a copy of |new_frame|: the new length, or -1 for a frame more
  // than 500 ms late while others wait, or more than 10 s ahead.
  int32_t AddFrame(const VideoFrame& new_frame);
  // The newest of the frames that are due (the others due with it are
  // dropped); an empty frame when none is.
  VideoFrame FrameToRender();
  int32_t ReleaseAllFrames();
  // ms until the first frame is due: 0 when it is, 200 with none queued.
  uint32_t TimeToNextFrameRelease();
  // 0, or -1 (the delay kept) outside 10..500 ms.
  int32_t SetRenderDelay(const uint32_t render_delay);

  size_t size() const { return incoming_frames_.size(); }

 private:
  std::list<VideoFrame> incoming_frames_;
  uint32_t render_delay_ms_;
};

}  // namespace webrtc
