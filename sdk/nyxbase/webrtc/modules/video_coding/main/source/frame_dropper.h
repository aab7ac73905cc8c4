#pragma once

// Decides frame by frame whether a captured frame is skipped so that the
// encoder's output stays near the target rate: a leaky bucket in kbit that
// encoded frames fill and each offered frame drains by one frame interval
// at the target rate. Overflows feed a filtered drop ratio that becomes an
// even pattern of drops and keeps. Key frames are charged to the frames
// after them instead of at once.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/exp_filter.h"

namespace webrtc {

class FrameDropper {
 public:
  FrameDropper();
  // |max_drop_duration_secs| is overwritten by Reset (4 s).
  explicit FrameDropper(float max_drop_duration_secs);

  void Reset();
  void Enable(bool enable);

  void Fill(size_t frame_size_bytes, bool delta_frame);
  void Leak(uint32_t input_frame_rate);
  bool DropFrame();
  // kbit/s, frames per second.
  void SetRates(float bitrate, float incoming_frame_rate);
  float ActualFrameRate(uint32_t input_frame_rate) const;

  // For tests.
  float accumulator() const { return accumulator_; }
  float accumulator_max() const { return accumulator_max_; }
  float drop_ratio() const { return drop_ratio_.filtered(); }

 private:
  void UpdateRatio();
  void CapAccumulator();

  rtc::ExpFilter key_frame_size_avg_kbits_;
  rtc::ExpFilter key_frame_ratio_;
  float key_frame_spread_frames_;
  int key_frame_count_;
  float accumulator_;
  float accumulator_max_;
  float target_bitrate_;
  bool drop_next_;
  rtc::ExpFilter drop_ratio_;
  int drop_count_;
  float window_size_;
  float incoming_frame_rate_;
  bool was_below_max_;
  bool enabled_;
  float cap_buffer_size_;
  float max_time_drops_;
};

}  // namespace webrtc
