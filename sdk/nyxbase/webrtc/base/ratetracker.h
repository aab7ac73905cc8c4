#pragma once

#include <stdint.h>

namespace rtc {

// Counts units (bytes, packets) and reports them per second. The rate is
// recomputed over whole seconds only; the units of an unfinished second are
// carried into the next computation.
class RateTracker {
 public:
  RateTracker();
  virtual ~RateTracker() {}

  // The last computed rate; recomputed once a second or more has passed.
  uint32_t units_second();
  void Update(uint32_t units);

 protected:
  // The millisecond clock; tests override it to move time by hand.
  virtual uint32_t Time() const;

 private:
  void StartClock(uint32_t now);

  uint32_t total_units_;
  uint32_t units_second_;
  uint32_t last_units_second_time_;
  uint32_t last_units_second_calc_;
  // Kept apart from the time so that a clock reading of 0xFFFFFFFF is a time
  // like any other.
  bool clock_started_;
};

}  // namespace rtc
