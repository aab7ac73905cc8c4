#pragma once

// When the coding module's periodic work is next due.

#include <stdint.h>

#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

class VCMPeriodicTimer {
 public:
  // Counts from the clock's time now.
  VCMPeriodicTimer(int64_t period_ms, Clock* clock);

  int64_t Period() const { return period_ms_; }
  // The period less the time since the work last ran; never below 0.
  int64_t TimeUntilProcess() const;
  // The work ran now.
  void Processed();

 private:
  Clock* const clock_;
  const int64_t period_ms_;
  int64_t latest_ms_;
};

}  // namespace webrtc
