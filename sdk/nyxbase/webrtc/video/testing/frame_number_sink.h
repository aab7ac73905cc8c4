/*
 * Collects per-frame statistics from two callbacks under one mutex, so a test may poll the getters
 * while other threads deliver frames. The decode callback feeds the size, delay and PSNR figures;
 * the render callback feeds the order, gap and recovery figures. Delays and gaps need the clock
 * and PSNR needs the generator, so SetGenerator has to come before the frames they should cover.
 * Each getter locks on its own, so two values read in turn may have a new frame between them.
 */
#pragma once

// A receiving end for video tests: reads each frame's number from the luma
// blocks the frame generator draws, and checks order, size, gaps between
// rendered frames, the delay a decoded frame is due after, and PSNR
// against the frame that was sent with that number. Frames arrive decoded
// (the pre-render callback) and then rendered (the renderer).
//
//   test::FrameNumberSink sink(640, 480);
//   config.renderer = &sink;
//   config.pre_render_callback = &sink;
//   sink.SetGenerator(&generator, clock);

#include <stdint.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/video_engine/i420_frame_callback.h"

namespace webrtc {
namespace test {

class FrameNumberSink : public VideoRenderer, public I420FrameCallback {
 public:
  FrameNumberSink(int width, int height) : width_(width), height_(height) {}

  // Both pointers are kept without ownership and used on later frames, so the objects must stay
  // alive while frames arrive.
  void SetGenerator(const FrameGenerator* generator, Clock* clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    generator_ = generator;
    clock_ = clock;
  }

  // Decoded.
  void FrameCallback(VideoFrame* frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++decoded_;
    if (frame->width() != width_ || frame->height() != height_)
      ++wrong_size_;
    if (clock_) {
      // A frame due at 1040 and decoded at 1000 gives 40; one decoded after its due time gives a
      // negative delay.
      int64_t delay = frame->render_time_ms() - clock_->TimeInMilliseconds();
      delays_.push_back(delay);
      min_render_delay_ms_ = std::min(min_render_delay_ms_, delay);
      max_render_delay_ms_ = std::max(max_render_delay_ms_, delay);
    }
    int number = FrameGenerator::ReadFrameNumber(*frame);
    // A frame with a negative number or an unexpected size has no counterpart to compare with and
    // stays out of the PSNR figures.
    if (generator_ && number >= 0 && frame->width() == width_ &&
        frame->height() == height_) {
      double psnr =
          I420PSNR(generator_->Frame(static_cast<uint16_t>(number)), *frame);
      psnr_sum_ += psnr;
      ++psnr_count_;
      min_psnr_ = std::min(min_psnr_, psnr);
    }
  }

  // Rendered.
  void RenderFrame(const VideoFrame& frame, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int number = FrameGenerator::ReadFrameNumber(frame);
    ++rendered_;
    if (recovering_) {
      ++rendered_since_recovery_;
      // A negative number leaves the field below zero, so the next rendered frame fills it
      // instead.
      if (first_after_recovery_ < 0)
        first_after_recovery_ = number;
    }
    // A repeated number counts too. Rendering 7, 5, 6 counts once, at 5, because each number is
    // compared with the previous one and not with the highest so far.
    if (number <= last_number_)
      ++out_of_order_;
    last_number_ = number;
    if (clock_) {
      int64_t now = clock_->TimeInMilliseconds();
      // The first frame has no predecessor: renders at 100, 133 and 200 give a largest gap of 67.
      if (last_render_ms_ >= 0)
        max_gap_ms_ = std::max(max_gap_ms_, now - last_render_ms_);
      last_render_ms_ = now;
    }
  }

  void MarkRecoveryStart() {
    std::lock_guard<std::mutex> lock(mutex_);
    recovering_ = true;
  }

  int decoded() const { return Get(decoded_); }
  int rendered() const { return Get(rendered_); }
  int out_of_order() const { return Get(out_of_order_); }
  int wrong_size() const { return Get(wrong_size_); }
  int rendered_since_recovery() const { return Get(rendered_since_recovery_); }
  int first_after_recovery() const { return Get(first_after_recovery_); }
  int64_t max_gap_ms() const { return Get(max_gap_ms_); }
  int64_t min_render_delay_ms() const { return Get(min_render_delay_ms_); }
  int64_t max_render_delay_ms() const { return Get(max_render_delay_ms_); }
  double min_psnr() const { return Get(min_psnr_); }
  int last_number() const { return Get(last_number_); }
  int64_t median_render_delay_ms() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (delays_.empty())
      return 0;
    std::vector<int64_t> sorted = delays_;
    std::sort(sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30.
    return sorted[sorted.size() / 2];
  }
  double average_psnr() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return psnr_count_ ? psnr_sum_ / psnr_count_ : 0.0;
  }

 private:
  // Takes a reference so that the field is read after the lock is held; a by-value parameter would
  // be copied before it.
  template <typename T>
  T Get(const T& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value;
  }

  const int width_;
  const int height_;
  mutable std::mutex mutex_;
  const FrameGenerator* generator_ = nullptr;
  Clock* clock_ = nullptr;
  int decoded_ = 0;
  int rendered_ = 0;
  int out_of_order_ = 0;
  int wrong_size_ = 0;
  int last_number_ = -1;
  bool recovering_ = false;
  int rendered_since_recovery_ = 0;
  int first_after_recovery_ = -1;
  int64_t last_render_ms_ = -1;
  int64_t max_gap_ms_ = 0;
  std::vector<int64_t> delays_;
  // The limits start at the far ends so that the first delay replaces both; until then the getters
  // return these values.
  int64_t min_render_delay_ms_ = INT64_MAX;
  int64_t max_render_delay_ms_ = INT64_MIN;
  double psnr_sum_ = 0.0;
  int psnr_count_ = 0;
  double min_psnr_ = 1000.0;
};

}  // namespace test
}  // namespace webrtc
