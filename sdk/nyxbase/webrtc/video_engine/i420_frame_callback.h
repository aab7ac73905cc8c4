#pragma once

// Sees a raw frame on its way: before encoding on the send side, before
// rendering on the receive side.

namespace webrtc {

class VideoFrame;

class I420FrameCallback {
 public:
  virtual void FrameCallback(VideoFrame* video_frame) = 0;

 protected:
  virtual ~I420FrameCallback() {}
};

}  // namespace webrtc
