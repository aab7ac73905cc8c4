/*
 * Spaces a thread's audio blocks by the clock: Due notes when a block is allowed, Served derives
 * the next due time from that, and WaitMs says how long to sleep.
 */
#include "webrtc/modules/audio_device/device_pace.h"

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {

// After a stall of the thread, at most this much is caught up at once.
constexpr int64_t kMaxCatchUpMs = 50;

}  // namespace

DevicePace::DevicePace(Clock* clock, int block_ms)
    : clock_(clock),
      block_ms_(std::max(1, block_ms)),
      next_due_ms_(-1),
      served_ms_(clock->TimeInMilliseconds()) {}

bool DevicePace::Due() {
  const int64_t now = clock_->TimeInMilliseconds();
  if (next_due_ms_ >= 0 && now < next_due_ms_)
    return false;
  served_ms_ = now;
  return true;
}

void DevicePace::Served(bool device_keeps_pace) {
  if (device_keeps_pace) {
    next_due_ms_ = -1;
    return;
  }
  if (next_due_ms_ < 0)
    next_due_ms_ = served_ms_;
  // With 10 ms blocks, one due at 100 but served at 200 gives max(100, 150) + 10 = 160, so about
  // 50 ms is caught up, not 100.
  next_due_ms_ = std::max(next_due_ms_, served_ms_ - kMaxCatchUpMs) + block_ms_;
}

int64_t DevicePace::WaitMs() const {
  if (next_due_ms_ < 0)
    return 0;
  return std::min<int64_t>(
      block_ms_, std::max<int64_t>(
                     0, next_due_ms_ - clock_->TimeInMilliseconds()));
}

}  // namespace webrtc
