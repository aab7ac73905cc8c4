#include "webrtc/modules/audio_device/win/wave_playout_steering.h"

#include <algorithm>

namespace webrtc {

namespace {

// A position that falls back further than this has wrapped, not jittered.
constexpr uint32_t kWrapJump = 64000;
constexpr uint32_t kHalfRange = 0x80000000u;

}  // namespace

uint32_t WaveCounterWrap(uint32_t previous) {
  int n = 30;
  while (n > 15 && (uint32_t{1} << n) >= previous)
    --n;
  return uint32_t{1} << (n + 1);
}

WavePlayoutSteering::WavePlayoutSteering() = default;

void WavePlayoutSteering::Reset() {
  check_interval_ms_ = 10;
  target_delay_ms_ = 80;
  minimum_delay_ms_ = 25;
  minimum_ceiling_ms_ = 65;
  start_up_ = true;
  pass_counter_ = 1700;
  empty_buffer_counter_ = 0;
  written_ = 0;
  previous_played_ = 0;
  playout_delay_ms_ = 0;
}

void WavePlayoutSteering::StartDriftWatch() {
  drift_ = 0;
  previous_offset_ = 0;
  have_previous_pass_ = false;
  hold_ = 20;
  warning_ = false;
}

void WavePlayoutSteering::SetFixedDelay(bool fixed, int delay_ms) {
  fixed_ = fixed;
  if (fixed)
    fixed_delay_ms_ = delay_ms;
}

bool WavePlayoutSteering::TakeWarning() {
  const bool w = warning_;
  warning_ = false;
  return w;
}

int WavePlayoutSteering::MeasureDelay(uint32_t played,
                                      int queued_headers,
                                      int64_t now_ms) {
  if (previous_played_ <= kHalfRange && played < previous_played_ &&
      previous_played_ - played > kWrapJump) {
    // The device counter wrapped; ours did not, so take the same size off.
    written_ -= WaveCounterWrap(previous_played_);
  }
  previous_played_ = played;
  const int delay = static_cast<int>(static_cast<uint32_t>(written_ - played) /
                                     48);

  // Drift: the device's idea of elapsed time against ours, smoothed. Passes
  // that ran late or with an almost empty queue say nothing about it.
  const int64_t offset = static_cast<int64_t>(played / 48) - now_ms;
  if (delay < 20 ||
      (have_previous_pass_ && now_ms - previous_pass_ms_ > 40)) {
    hold_ = 100;
  } else if (hold_ == 0) {
    drift_ = static_cast<int>(static_cast<int64_t>(drift_) * 990 / 1000 +
                              10 * (offset - previous_offset_));
  }
  if (hold_ > 0)
    --hold_;
  previous_offset_ = offset;
  previous_pass_ms_ = now_ms;
  have_previous_pass_ = true;

  if (drift_ < -200) {
    ++drift_problems_;
    drift_ = 0;
    warning_ = true;
    if (drift_problems_ == 1)
      minimum_delay_ms_ = 80;
    else if (drift_problems_ == 2)
      minimum_delay_ms_ = 100;
  }

  const int queued = 10 * queued_headers;
  if (drift_problems_ > 0)
    return queued;
  if (delay <= queued)
    return delay;
  return std::max(queued - 6, 0);
}

bool WavePlayoutSteering::Pass(uint32_t played,
                               int queued_headers,
                               int64_t now_ms) {
  ++pass_counter_;
  const int delay = MeasureDelay(played, queued_headers, now_ms);
  playout_delay_ms_ = delay;
  const int target = fixed_ ? fixed_delay_ms_ : target_delay_ms_;

  bool write = false;
  if (delay < target + 9) {
    check_interval_ms_ = 5;
    if (delay == 0 && pass_counter_ > 30) {
      ++empty_buffer_counter_;
      if (empty_buffer_counter_ == 2) {
        target_delay_ms_ += 15;
        minimum_delay_ms_ += 20;
        pass_counter_ = 50;
      } else if (empty_buffer_counter_ == 3) {
        target_delay_ms_ += 30;
        minimum_delay_ms_ += 25;
        pass_counter_ = 0;
        empty_buffer_counter_ = 0;
      } else {
        minimum_delay_ms_ += 10;
        target_delay_ms_ += 15;
        pass_counter_ = 50;
      }
    } else if (delay > 0 && delay < minimum_delay_ms_ && pass_counter_ > 30) {
      target_delay_ms_ += 10;
      if (!start_up_)
        pass_counter_ = 0;
    } else if (delay >= minimum_delay_ms_) {
      empty_buffer_counter_ = 0;
      if (delay >= target - 9)
        check_interval_ms_ = 10;
    }
    write = true;
  } else if (delay > target + 9) {
    empty_buffer_counter_ = 0;
    check_interval_ms_ = 2;
  }

  if (pass_counter_ > 2000) {
    // Steady for a while: try a shorter queue.
    start_up_ = false;
    --target_delay_ms_;
    pass_counter_ = 1990;
  }
  target_delay_ms_ =
      std::min(std::max(target_delay_ms_, minimum_delay_ms_), kMaxTargetMs);
  if (minimum_delay_ms_ > minimum_ceiling_ms_ && drift_problems_ == 0)
    minimum_delay_ms_ = minimum_ceiling_ms_;
  return write;
}

}  // namespace webrtc
