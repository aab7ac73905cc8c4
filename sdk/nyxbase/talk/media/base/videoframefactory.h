#pragma once

// Turns captured frames into frames of the capture size and scales them
// to the output size, reusing one output frame while nobody else holds it.

#include <atomic>
#include <memory>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/videoframe.h"

namespace cricket {

class VideoFrameFactory {
 public:
  VideoFrameFactory() : apply_rotation_(true) {}
  virtual ~VideoFrameFactory() {}

  // A new frame cropped to the cropped size and scaled to the output size,
  // or null; the caller owns it.
  virtual VideoFrame* CreateAliasedFrame(const CapturedFrame* input_frame,
                                         int cropped_input_width,
                                         int cropped_input_height,
                                         int output_width,
                                         int output_height) const;
  // A new frame cropped to that size, or null; the caller owns it.
  virtual VideoFrame* CreateAliasedFrame(const CapturedFrame* input_frame,
                                         int width,
                                         int height) const = 0;

  // Whether frames come out turned upright. The worker changes it while the
  // capture thread makes frames.
  void SetApplyRotation(bool enable) {
    apply_rotation_.store(enable, std::memory_order_relaxed);
  }

 protected:
  bool apply_rotation() const {
    return apply_rotation_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<bool> apply_rotation_;
  // The last scaled frame, kept for reuse.
  mutable std::unique_ptr<VideoFrame> output_frame_;
};

}  // namespace cricket
