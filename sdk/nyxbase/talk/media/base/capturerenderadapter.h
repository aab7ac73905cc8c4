#pragma once

// Fans one capturer's frames out to a list of renderers, telling each the
// frame size before its first frame of that size.

#include <vector>

#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videorenderer.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"

namespace cricket {

class CaptureRenderAdapter : public sigslot::has_slots<> {
 public:
  // Null for a null capturer; the caller owns the adapter.
  static CaptureRenderAdapter* Create(VideoCapturer* video_capturer);
  ~CaptureRenderAdapter() override;

  bool AddRenderer(VideoRenderer* video_renderer);
  bool RemoveRenderer(VideoRenderer* video_renderer);

  VideoCapturer* video_capturer() { return video_capturer_; }

 private:
  struct VideoRendererInfo {
    explicit VideoRendererInfo(VideoRenderer* r)
        : renderer(r), render_width(0), render_height(0) {}
    VideoRenderer* renderer;
    int render_width;
    int render_height;
  };

  explicit CaptureRenderAdapter(VideoCapturer* video_capturer);
  void Init();
  void OnVideoFrame(VideoCapturer* capturer, const VideoFrame* video_frame);
  // Under the lock.
  void MaybeSetRenderingSize(const VideoFrame* frame);

  std::vector<VideoRendererInfo> video_renderers_;
  VideoCapturer* video_capturer_;
  rtc::CriticalSection capture_crit_;
};

}  // namespace cricket
