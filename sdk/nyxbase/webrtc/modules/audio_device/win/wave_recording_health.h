#pragma once

// Whether wave input keeps pace: every 5 s of recorded samples should take
// about 5 s. A slow input (more than 5.7 s for them) raises the warning, an
// input that does not deliver 5 s within 8 s raises the error.

#include <stdint.h>

namespace webrtc {

class WaveRecordingHealth {
 public:
  static constexpr uint32_t kCheckSamples = 240000;  // 5 s at 48 kHz
  static constexpr int64_t kSlowMs = 5700;
  static constexpr int64_t kStalledMs = 8000;

  // Restarts the count at |now_ms| (recording start, or while idle).
  void Restart(int64_t now_ms);
  // |samples| more were recorded by |now_ms|; runs the check.
  void Recorded(uint32_t samples, int64_t now_ms);

  // Read and clear.
  bool TakeWarning();
  bool TakeError();

 private:
  uint32_t samples_ = 0;
  int64_t last_check_ms_ = 0;
  bool warning_ = false;
  bool error_ = false;
};

}  // namespace webrtc
