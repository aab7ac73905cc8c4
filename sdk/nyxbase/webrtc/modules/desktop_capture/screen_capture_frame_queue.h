#pragma once

// The last two captured frames of a capturer, so that the previous one can
// be compared with the current one.

#include <memory>

#include "webrtc/modules/desktop_capture/shared_desktop_frame.h"

namespace webrtc {

class ScreenCaptureFrameQueue {
 public:
  static const int kQueueLength = 2;

  ScreenCaptureFrameQueue();
  ~ScreenCaptureFrameQueue();

  // Makes the other slot the current one before a capture.
  void MoveToNextFrame();
  // Wraps |frame| and puts it into the current slot, deleting the old one.
  void ReplaceCurrentFrame(DesktopFrame* frame);
  // Deletes both frames.
  void Reset();

  SharedDesktopFrame* current_frame() const {
    return frames_[current_].get();
  }
  SharedDesktopFrame* previous_frame() const {
    return frames_[(current_ + kQueueLength - 1) % kQueueLength].get();
  }

 private:
  int current_;
  std::unique_ptr<SharedDesktopFrame> frames_[kQueueLength];

  RTC_DISALLOW_COPY_AND_ASSIGN(ScreenCaptureFrameQueue);
};

}  // namespace webrtc
