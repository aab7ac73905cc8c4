#pragma once

// The render object of the render-module view: hands each frame, sharing
// its pixels, to the render module's input of one stream.

#include <stdint.h>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/videorender/captureimageimp.h"

namespace webrtc {
class VideoRenderCallback;
}  // namespace webrtc

namespace rtcimp {

class VideoRenderImp : public CaptureImageImp<vexo::nyx::IVideoRender> {
 public:
  // |callback| (not owned, may be null) is the module's input of the stream
  // |streamId|; |window| the window the module draws into.
  VideoRenderImp(int streamId,
                 webrtc::VideoRenderCallback* callback,
                 vexo::nyx::NativeWindowHandle window);
  // Leaves every proxy first, then stops the annotation drawn over it. The
  // annotation object belongs to the annotation module and is not deleted.
  ~VideoRenderImp() override;

  void SetSize(int width, int height) override;
  // Frames of another IVideoFrame implementation are refused: the module
  // needs the media-engine frame behind ours.
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override;
  int GetWindowId(vexo::nyx::WindowId& id) const override;
  int GetSize(int& width, int& height) const override;
  int SetAnnotation(vexo::nyx::IMAnnotation* annotation) override;
  int GetAnnotation(vexo::nyx::IMAnnotation** annotation) override;

  // Hands |frame| to the module again, as after a resize of the window.
  virtual void RedrawFrame(const vexo::nyx::IVideoFrame* frame);

  // The view detaches the module's input (null) before it deletes this.
  void SetRenderCallback(webrtc::VideoRenderCallback* callback);
  int streamId() const { return stream_id_; }

 private:
  // 1008 for a frame that is not ours, else what the module answered.
  int DeliverFrame(const vexo::nyx::IVideoFrame* frame);

  const int stream_id_;
  webrtc::VideoRenderCallback* callback_;
  const vexo::nyx::NativeWindowHandle window_;
  std::atomic<int> width_{0};
  std::atomic<int> height_{0};
  std::atomic<vexo::nyx::IMAnnotation*> annotation_{nullptr};
};

}  // namespace rtcimp
