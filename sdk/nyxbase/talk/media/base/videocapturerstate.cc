#include "talk/media/base/videocapturerstate.h"

#include <algorithm>

namespace cricket {

namespace {

const int kDefaultCaptureWidth = 640;
const int kDefaultCaptureHeight = 360;
const int64_t kDefaultCaptureInterval = 33333333;  // 30 frames a second.
const int64_t kOneFramePerSecond = 1000000000;

}  // namespace

VideoCapturerState::VideoCapturerState(CaptureRenderAdapter* adapter)
    : adapter_(adapter), start_count_(1) {}

VideoCapturerState* VideoCapturerState::Create(VideoCapturer* video_capturer) {
  CaptureRenderAdapter* adapter = CaptureRenderAdapter::Create(video_capturer);
  if (!adapter)
    return nullptr;
  return new VideoCapturerState(adapter);
}

void VideoCapturerState::AddCaptureResolution(
    const VideoFormat& desired_format) {
  for (CaptureResolutionInfo& info : capture_formats_) {
    if (desired_format == info.video_format) {
      ++info.format_ref_count;
      return;
    }
  }
  capture_formats_.push_back(CaptureResolutionInfo{desired_format, 1});
}

bool VideoCapturerState::RemoveCaptureResolution(const VideoFormat& format) {
  for (auto it = capture_formats_.begin(); it != capture_formats_.end();
       ++it) {
    if (format == it->video_format) {
      if (--it->format_ref_count == 0)
        capture_formats_.erase(it);
      return true;
    }
  }
  return false;
}

VideoFormat VideoCapturerState::GetHighestFormat(VideoCapturer*) const {
  if (capture_formats_.empty()) {
    return VideoFormat(kDefaultCaptureWidth, kDefaultCaptureHeight,
                       kDefaultCaptureInterval, FOURCC_ANY);
  }
  VideoFormat highest(0, 0, kOneFramePerSecond, FOURCC_ANY);
  for (const CaptureResolutionInfo& info : capture_formats_) {
    const VideoFormat& format = info.video_format;
    highest.width = std::max(highest.width, format.width);
    highest.height = std::max(highest.height, format.height);
    highest.interval = std::min(highest.interval, format.interval);
  }
  return highest;
}

int VideoCapturerState::DecCaptureStartRef() {
  if (start_count_ > 0)
    --start_count_;
  return start_count_;
}

}  // namespace cricket
