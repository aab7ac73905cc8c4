#pragma once

// The sink of video frames: told the size, then given every frame.

namespace cricket {

class VideoFrame;

class VideoRenderer {
 public:
  virtual ~VideoRenderer() {}
  // False when the renderer cannot show frames of that size.
  virtual bool SetSize(int width, int height, int reserved) = 0;
  virtual bool RenderFrame(const VideoFrame* frame) = 0;
};

}  // namespace cricket
