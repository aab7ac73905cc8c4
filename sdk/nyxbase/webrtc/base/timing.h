#pragma once

namespace rtc {

// Clocks read as floating-point seconds. Subclasses replace the monotonic
// one.
class Timing {
 public:
  Timing();
  virtual ~Timing();

  // The wall clock, in seconds since 1970 with millisecond resolution.
  static double WallTimeNow();

  // The monotonic clock of the runtime base (rtc::TimeNanos), in seconds.
  virtual double TimerNow();
};

}  // namespace rtc
