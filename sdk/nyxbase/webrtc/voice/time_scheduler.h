#pragma once

#include <stdint.h>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// Paces the mixer's cycles on the millisecond tick: a cycle every period,
// with missed periods owed and run back to back.
class TimeScheduler {
 public:
  explicit TimeScheduler(const int64_t periodicityInMs);
  ~TimeScheduler();

  // Marks one cycle done.
  int32_t UpdateScheduler();
  // Milliseconds until the next cycle is due; 0 while cycles are owed.
  int32_t TimeToNextUpdate(int64_t& updateTimeInMS) const;

  // Periods owed right now.
  uint32_t MissedPeriods() const;

 private:
  mutable rtc::CriticalSection lock_;
  bool _isStarted;
  int64_t _lastPeriodMark;
  int64_t _periodicityInMs;
  int64_t _periodicityInTicks;
  uint32_t _missedPeriods;
};

}  // namespace webrtc
