#include "webrtc/modules/video_coding/main/source/frame_dropper.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

namespace webrtc {

namespace {
const float kDefaultKeyFrameSizeAvgAlpha = 0.9f;
const float kDefaultKeyFrameRatioAlpha = 0.99f;
const float kDefaultDropRatioAlpha = 0.9f;
const float kDefaultDropRatioMax = 0.96f;
const float kDefaultMaxDropDurationSecs = 4.0f;
}  // namespace

FrameDropper::FrameDropper()
    : key_frame_size_avg_kbits_(kDefaultKeyFrameSizeAvgAlpha),
      key_frame_ratio_(kDefaultKeyFrameRatioAlpha),
      drop_ratio_(kDefaultDropRatioAlpha, kDefaultDropRatioMax),
      enabled_(true),
      max_time_drops_(kDefaultMaxDropDurationSecs) {
  Reset();
}

FrameDropper::FrameDropper(float max_drop_duration_secs)
    : key_frame_size_avg_kbits_(kDefaultKeyFrameSizeAvgAlpha),
      key_frame_ratio_(kDefaultKeyFrameRatioAlpha),
      drop_ratio_(kDefaultDropRatioAlpha, kDefaultDropRatioMax),
      enabled_(true),
      max_time_drops_(max_drop_duration_secs) {
  Reset();
}

void FrameDropper::Reset() {
  key_frame_ratio_.Reset(kDefaultKeyFrameRatioAlpha);
  // One key frame in 300 frames until the stream shows otherwise.
  key_frame_ratio_.Apply(1.0f, 1.0f / 300.0f);
  key_frame_size_avg_kbits_.Reset(kDefaultKeyFrameSizeAvgAlpha);
  key_frame_count_ = 0;
  accumulator_ = 0.0f;
  accumulator_max_ = 150.0f;
  target_bitrate_ = 300.0f;
  incoming_frame_rate_ = 30.0f;
  key_frame_spread_frames_ = 15.0f;
  drop_next_ = false;
  drop_ratio_.Reset(kDefaultDropRatioAlpha);
  drop_ratio_.Apply(0.0f, 0.0f);
  drop_count_ = 0;
  window_size_ = 0.5f;
  was_below_max_ = true;
  cap_buffer_size_ = 3.0f;
  max_time_drops_ = kDefaultMaxDropDurationSecs;
}

void FrameDropper::Enable(bool enable) {
  enabled_ = enable;
}

void FrameDropper::Fill(size_t frame_size_bytes, bool delta_frame) {
  if (!enabled_)
    return;
  float frame_size_kbits = 8.0f * static_cast<float>(frame_size_bytes) / 1000.0f;
  if (!delta_frame) {
    key_frame_size_avg_kbits_.Apply(1.0f, frame_size_kbits);
    key_frame_ratio_.Apply(1.0f, 1.0f);
    // Only what exceeds the usual key-frame size is charged now; the rest
    // is spread over the frames that follow.
    if (frame_size_kbits > key_frame_size_avg_kbits_.filtered())
      frame_size_kbits -= key_frame_size_avg_kbits_.filtered();
    else
      frame_size_kbits = 0.0f;
    const float ratio = key_frame_ratio_.filtered();
    if (ratio > 1e-5f && 1.0f / ratio < key_frame_spread_frames_)
      key_frame_count_ = static_cast<int>(1.0f / ratio + 0.5f);
    else
      key_frame_count_ = static_cast<int>(key_frame_spread_frames_ + 0.5f);
  } else {
    key_frame_ratio_.Apply(1.0f, 0.0f);
  }
  accumulator_ += frame_size_kbits;
  CapAccumulator();
}

void FrameDropper::Leak(uint32_t input_frame_rate) {
  if (!enabled_)
    return;
  if (input_frame_rate < 1)
    return;
  if (target_bitrate_ < 0.0f)
    return;
  key_frame_spread_frames_ = 0.5f * static_cast<float>(input_frame_rate);
  float t = target_bitrate_ / static_cast<float>(input_frame_rate);
  if (key_frame_count_ > 0) {
    const float ratio = key_frame_ratio_.filtered();
    if (ratio > 0 && 1.0f / ratio < key_frame_spread_frames_)
      t -= key_frame_size_avg_kbits_.filtered() * ratio;
    else
      t -= key_frame_size_avg_kbits_.filtered() / key_frame_spread_frames_;
    key_frame_count_--;
  }
  accumulator_ -= t;
  if (accumulator_ < 0.0f)
    accumulator_ = 0.0f;
  UpdateRatio();
}

void FrameDropper::UpdateRatio() {
  if (accumulator_ > 1.3f * accumulator_max_) {
    // Too far over: react faster.
    drop_ratio_.UpdateBase(0.8f);
  } else {
    drop_ratio_.UpdateBase(0.9f);
  }
  if (accumulator_ > accumulator_max_) {
    // First overflow after a calm period: drop the next frame at once.
    if (was_below_max_)
      drop_next_ = true;
    drop_ratio_.Apply(1.0f, 1.0f);
    drop_ratio_.UpdateBase(0.9f);
  } else {
    drop_ratio_.Apply(1.0f, 0.0f);
  }
  was_below_max_ = accumulator_ < accumulator_max_;
}

bool FrameDropper::DropFrame() {
  if (!enabled_)
    return false;
  if (drop_next_) {
    drop_next_ = false;
    drop_count_ = 0;
  }
  const float r = drop_ratio_.filtered();
  if (r >= 0.5f) {
    // Runs of drops between single keeps.
    float denom = 1.0f - r;
    if (denom < 1e-5f)
      denom = 1e-5f;
    int32_t limit = static_cast<int32_t>(1.0f / denom - 1.0f + 0.5f);
    // A run never lasts longer than the maximum drop time.
    const int max_limit =
        static_cast<int>(incoming_frame_rate_ * max_time_drops_);
    if (limit > max_limit)
      limit = max_limit;
    if (drop_count_ < 0)
      drop_count_ = -drop_count_;
    if (drop_count_ < limit) {
      drop_count_++;
      return true;
    }
    drop_count_ = 0;
    return false;
  }
  if (r > 0.0f && r < 0.5f) {
    // Runs of keeps between single drops.
    float denom = r;
    if (denom < 1e-5f)
      denom = 1e-5f;
    const int32_t limit = -static_cast<int32_t>(1.0f / denom - 1.0f + 0.5f);
    if (drop_count_ > 0)
      drop_count_ = -drop_count_;
    if (drop_count_ > limit) {
      if (drop_count_ == 0) {
        drop_count_--;
        return true;
      }
      drop_count_--;
      return false;
    }
    drop_count_ = 0;
    return false;
  }
  drop_count_ = 0;
  return false;
}

void FrameDropper::SetRates(float bitrate, float incoming_frame_rate) {
  accumulator_max_ = bitrate * window_size_;
  if (target_bitrate_ > 0.0f && bitrate < target_bitrate_ &&
      accumulator_ > accumulator_max_) {
    // The bucket shrinks with the rate, so that what is in it drains in
    // the same time as before.
    accumulator_ = bitrate / target_bitrate_ * accumulator_;
  }
  target_bitrate_ = bitrate;
  CapAccumulator();
  incoming_frame_rate_ = incoming_frame_rate;
}

float FrameDropper::ActualFrameRate(uint32_t input_frame_rate) const {
  if (!enabled_)
    return static_cast<float>(input_frame_rate);
  return (1.0f - drop_ratio_.filtered()) * static_cast<float>(input_frame_rate);
}

void FrameDropper::CapAccumulator() {
  const float max_accumulator = target_bitrate_ * cap_buffer_size_;
  if (accumulator_ > max_accumulator)
    accumulator_ = max_accumulator;
}

}  // namespace webrtc
