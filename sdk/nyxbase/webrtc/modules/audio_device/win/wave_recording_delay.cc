#include "webrtc/modules/audio_device/win/wave_recording_delay.h"

#include "webrtc/modules/audio_device/win/wave_playout_steering.h"

namespace webrtc {

namespace {

constexpr uint32_t kWrapJump = 64000;
constexpr uint32_t kHalfRange = 0x80000000u;
// Two seconds of samples: a position this low after a high one has just
// wrapped.
constexpr uint32_t kJustWrapped = 96000;

}  // namespace

void WaveRecordingDelay::Start(uint32_t position) {
  read_ = position;
  recorded_ = position;
  last_check_ = position;
  corrections_ = 0;
}

int WaveRecordingDelay::Measure(uint32_t position) {
  if (recorded_ <= kHalfRange && position < recorded_ &&
      recorded_ - position > kWrapJump) {
    read_ -= WaveCounterWrap(recorded_);
    ++corrections_;
  }
  if (corrections_ <= kMaxCorrections &&
      ((position < kJustWrapped && recorded_ > kHalfRange) ||
       read_ > kHalfRange)) {
    // The counters straddle a wrap; their difference is still right
    // modulo 2^32.
    recorded_ = position;
    last_check_ = position;
    ++corrections_;
    return static_cast<int>(static_cast<uint32_t>(position - read_) / 48);
  }
  recorded_ = position;
  // Unsigned, so that reads ahead of the device count as too large.
  const uint32_t delay = static_cast<uint32_t>(position - read_) / 48;
  if (delay > static_cast<uint32_t>(kMaxDelayMs) ||
      corrections_ > kMaxCorrections) {
    Start(position);
    return kResyncDelayMs;
  }
  return static_cast<int>(delay);
}

}  // namespace webrtc
