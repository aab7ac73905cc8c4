#include "talk/media/base/capturerenderadapter.h"

#include "webrtc/base/logging.h"

namespace cricket {

CaptureRenderAdapter::CaptureRenderAdapter(VideoCapturer* video_capturer)
    : video_capturer_(video_capturer) {}

CaptureRenderAdapter::~CaptureRenderAdapter() {
  // Frames may be arriving on the capture thread: stop them before the
  // list goes.
  disconnect_all();
}

CaptureRenderAdapter* CaptureRenderAdapter::Create(
    VideoCapturer* video_capturer) {
  if (!video_capturer)
    return nullptr;
  CaptureRenderAdapter* return_value = new CaptureRenderAdapter(video_capturer);
  return_value->Init();
  return return_value;
}

void CaptureRenderAdapter::Init() {
  if (video_capturer_->UsesRenderSignal()) {
    video_capturer_->SignalRenderFrame.connect(
        this, &CaptureRenderAdapter::OnVideoFrame);
  } else {
    video_capturer_->SignalVideoFrame.connect(
        this, &CaptureRenderAdapter::OnVideoFrame);
  }
}

bool CaptureRenderAdapter::AddRenderer(VideoRenderer* video_renderer) {
  if (!video_renderer)
    return false;
  rtc::CritScope cs(&capture_crit_);
  for (const VideoRendererInfo& info : video_renderers_) {
    if (info.renderer == video_renderer)
      return false;
  }
  video_renderers_.push_back(VideoRendererInfo(video_renderer));
  return true;
}

bool CaptureRenderAdapter::RemoveRenderer(VideoRenderer* video_renderer) {
  if (!video_renderer)
    return false;
  rtc::CritScope cs(&capture_crit_);
  for (auto it = video_renderers_.begin(); it != video_renderers_.end(); ++it) {
    if (it->renderer == video_renderer) {
      video_renderers_.erase(it);
      return true;
    }
  }
  return false;
}

void CaptureRenderAdapter::OnVideoFrame(VideoCapturer*,
                                        const VideoFrame* video_frame) {
  rtc::CritScope cs(&capture_crit_);
  if (video_renderers_.empty())
    return;
  MaybeSetRenderingSize(video_frame);
  for (VideoRendererInfo& info : video_renderers_)
    info.renderer->RenderFrame(video_frame);
}

void CaptureRenderAdapter::MaybeSetRenderingSize(const VideoFrame* frame) {
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  for (VideoRendererInfo& info : video_renderers_) {
    if (info.render_width == width && info.render_height == height)
      continue;
    if (info.renderer->SetSize(width, height, 0)) {
      info.render_width = width;
      info.render_height = height;
    } else {
      // Asked again with the next frame.
      LOG(LS_ERROR) << "Captured frame size not supported by renderer: "
                    << width << " x " << height;
    }
  }
}

}  // namespace cricket
