#pragma once

// The wave device's audio thread runs on a 2 ms periodic timer. When its
// passes keep coming 8 ms or more apart the timer has gone slow and is
// restarted, at most twice in a row of slow passes.

#include <stdint.h>

namespace webrtc {

class WaveTimerWatch {
 public:
  void Start(int64_t now_ms) { last_pass_ms_ = now_ms; }
  // A pass at |now_ms| while audio flows: true when the timer is to be
  // restarted.
  bool Pass(int64_t now_ms);

  int restarts() const { return restarts_; }

 private:
  int64_t last_pass_ms_ = 0;
  int gaps_ = 0;
  int restarts_ = 0;
};

}  // namespace webrtc
