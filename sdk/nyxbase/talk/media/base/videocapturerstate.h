#pragma once

// What the capture manager keeps per registered capturer: its render
// adapter, how often it was started, and the formats asked of it.

#include <stdint.h>

#include <memory>
#include <vector>

#include "talk/media/base/capturerenderadapter.h"
#include "talk/media/base/videocommon.h"

namespace cricket {

struct CaptureResolutionInfo {
  VideoFormat video_format;
  int32_t format_ref_count;
};

class VideoCapturerState {
 public:
  // Null when no adapter can be made for |video_capturer|.
  static VideoCapturerState* Create(VideoCapturer* video_capturer);
  ~VideoCapturerState() {}

  void AddCaptureResolution(const VideoFormat& desired_format);
  bool RemoveCaptureResolution(const VideoFormat& format);
  // The largest width, largest height and shortest interval asked for,
  // each on its own; 640x360 at 30 frames a second when nothing is.
  VideoFormat GetHighestFormat(VideoCapturer* video_capturer) const;

  int IncCaptureStartRef() { return ++start_count_; }
  int DecCaptureStartRef();
  int start_count() const { return start_count_; }

  CaptureRenderAdapter* adapter() { return adapter_.get(); }
  VideoCapturer* GetVideoCapturer() { return adapter_->video_capturer(); }
  const std::vector<CaptureResolutionInfo>& capture_formats() const {
    return capture_formats_;
  }

 private:
  explicit VideoCapturerState(CaptureRenderAdapter* adapter);

  std::unique_ptr<CaptureRenderAdapter> adapter_;
  int32_t start_count_;
  std::vector<CaptureResolutionInfo> capture_formats_;
};

}  // namespace cricket
