/*
 * Hands SDK frames to the render module's callback for one stream without copying pixels.
 * RenderFrame passes the frame to the CaptureImageImp base first and then delivers it; RedrawFrame
 * only delivers. Delivery and replacement of the callback share one lock, while size and
 * annotation are atomics used outside it.
 */
#include "src/nyxbase/videorender/videorenderimp.h"

#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/logging.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_render/video_render_defines.h"

namespace rtcimp {
namespace {
// The engine's "illegal argument".
constexpr int kIllegalArgument = 1008;
}  // namespace

VideoRenderImp::VideoRenderImp(int streamId,
                               webrtc::VideoRenderCallback* callback,
                               vexo::nyx::NativeWindowHandle window)
    : stream_id_(streamId), callback_(callback), window_(window) {}

VideoRenderImp::~VideoRenderImp() {
  NotifyDestroy();
  if (vexo::nyx::IMAnnotation* annotation = annotation_.exchange(nullptr))
    annotation->stop();
}

void VideoRenderImp::SetSize(int width, int height) {
  if (vexo::nyx::IMAnnotation* annotation = annotation_.load())
    annotation->setAnnotationSize(width, height);
  width_ = width;
  height_ = height;
}

void VideoRenderImp::RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  CaptureImageImp::RenderFrame(frame);
  DeliverFrame(frame);
}

void VideoRenderImp::RedrawFrame(const vexo::nyx::IVideoFrame* frame) {
  DeliverFrame(frame);
}

int VideoRenderImp::DeliverFrame(const vexo::nyx::IVideoFrame* frame) {
  if (!frame)
    return kIllegalArgument;
  // Checked before the callback, so a foreign frame is refused even while no callback is set.
  const VideoFrameImp* ours = dynamic_cast<const VideoFrameImp*>(frame);
  if (!ours || !ours->GetWebrtcFrame()) {
    LOG_T_F(LS_WARNING) << "not a frame of the SDK, refused.";
    return kIllegalArgument;
  }
  // Held during the callback: once SetRenderCallback(nullptr) returns on another thread, no
  // delivery is still using the old callback.
  rtc::CritScope scope(GetLock());
  if (!callback_)
    return 0;
  const cricket::VideoFrame* source = ours->GetWebrtcFrame();
  // Wraps the same pixel buffer; only the low 32 bits of the time stamp are kept.
  webrtc::VideoFrame shared(source->GetVideoFrameBuffer(),
                            static_cast<uint32_t>(source->GetTimeStamp()), 0,
                            source->GetVideoRotation());
  return callback_->RenderFrame(static_cast<uint32_t>(stream_id_), shared);
}

void VideoRenderImp::SetRenderCallback(webrtc::VideoRenderCallback* callback) {
  rtc::CritScope scope(GetLock());
  callback_ = callback;
}

int VideoRenderImp::GetWindowId(vexo::nyx::WindowId& id) const {
  id = vexo::nyx::WindowId(window_);
  return 0;
}

int VideoRenderImp::GetSize(int& width, int& height) const {
  width = width_;
  height = height_;
  return 0;
}

int VideoRenderImp::SetAnnotation(vexo::nyx::IMAnnotation* annotation) {
  // Replaces the pointer without stopping the previous annotation; the destructor stops only the
  // one set last.
  annotation_ = annotation;
  return 0;
}

int VideoRenderImp::GetAnnotation(vexo::nyx::IMAnnotation** annotation) {
  if (annotation)
    *annotation = annotation_.load();
  return 0;
}

}  // namespace rtcimp
