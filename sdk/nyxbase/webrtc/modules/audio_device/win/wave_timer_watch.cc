#include "webrtc/modules/audio_device/win/wave_timer_watch.h"

namespace webrtc {

bool WaveTimerWatch::Pass(int64_t now_ms) {
  const int64_t gap = now_ms - last_pass_ms_;
  last_pass_ms_ = now_ms;
  if (gap < 8) {
    gaps_ = 0;
    restarts_ = 0;
    return false;
  }
  ++gaps_;
  if (gaps_ > 5 && restarts_ < 2) {
    ++restarts_;
    // Give the restarted timer time to settle before judging it.
    gaps_ = -20;
    return true;
  }
  return false;
}

}  // namespace webrtc
