#include "webrtc/modules/desktop_capture/screen_capture_frame_queue.h"

namespace webrtc {

ScreenCaptureFrameQueue::ScreenCaptureFrameQueue() : current_(0) {}

ScreenCaptureFrameQueue::~ScreenCaptureFrameQueue() {}

void ScreenCaptureFrameQueue::MoveToNextFrame() {
  current_ = (current_ + 1) % kQueueLength;
}

void ScreenCaptureFrameQueue::ReplaceCurrentFrame(DesktopFrame* frame) {
  frames_[current_].reset(SharedDesktopFrame::Wrap(frame));
}

void ScreenCaptureFrameQueue::Reset() {
  for (int i = 0; i < kQueueLength; ++i)
    frames_[i].reset();
}

}  // namespace webrtc
