#include "webrtc/modules/audio_device/win/wave_recording_health.h"

namespace webrtc {

void WaveRecordingHealth::Restart(int64_t now_ms) {
  samples_ = 0;
  last_check_ms_ = now_ms;
}

void WaveRecordingHealth::Recorded(uint32_t samples, int64_t now_ms) {
  samples_ += samples;
  if (samples_ > kCheckSamples) {
    if (now_ms - last_check_ms_ > kSlowMs)
      warning_ = true;
    Restart(now_ms);
  } else if (now_ms - last_check_ms_ > kStalledMs) {
    error_ = true;
  }
}

bool WaveRecordingHealth::TakeWarning() {
  const bool w = warning_;
  warning_ = false;
  return w;
}

bool WaveRecordingHealth::TakeError() {
  const bool e = error_;
  error_ = false;
  return e;
}

}  // namespace webrtc
