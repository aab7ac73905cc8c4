#pragma once

#include <stdint.h>

namespace rtc {

// The millisecond tick of the runtime base: a 32-bit counter that wraps every
// 49.7 days, read from CLOCK_MONOTONIC. Everything below is derived from it.
// Tests replace it with a fake clock (webrtc/base/testing/fake_clock.h).
class ClockInterface {
 public:
  virtual ~ClockInterface() {}
  virtual uint32_t TickMs() const = 0;
};

// Installs |clock| as the tick source (null restores the system tick) and
// returns the previous one. The wrap counters of the runtime clocks start
// again from the installed clock's first reading.
ClockInterface* SetClockForTesting(ClockInterface* clock);
ClockInterface* GetClockForTesting();

// The current tick, from the installed clock or the system.
uint32_t TickMs();
// The system tick, ignoring any installed clock.
uint32_t SystemTickMs();

// Nanoseconds of the tick extended to 64 bits across its wraps.
uint64_t TimeNanos();
uint64_t TimeMicros();
// Milliseconds as an unsigned 32-bit value; compare with the functions below.
uint32_t Time();

uint32_t TimeAfter(int32_t elapsed);
int32_t TimeDiff(uint32_t later, uint32_t earlier);
bool TimeIsLater(uint32_t earlier, uint32_t later);
bool TimeIsLaterOrEqual(uint32_t earlier, uint32_t later);

// Milliseconds since |earlier| and until |later|.
inline int32_t TimeSince(uint32_t earlier) {
  return TimeDiff(Time(), earlier);
}
inline int32_t TimeUntil(uint32_t later) {
  return TimeDiff(later, Time());
}

// Extends 32-bit time stamps to 64 bits. A step from above 0xF0000000 to
// below 0x0FFFFFFF counts as one wrap; anything else is taken as it comes.
class TimestampWrapAroundHandler {
 public:
  TimestampWrapAroundHandler();
  int64_t Unwrap(uint32_t ts);

 private:
  uint32_t last_ts_;
  int64_t num_wrap_;
};

// Extends the tick (TickMs) to 64 bits across its wraps, with the runtime's
// rule: a wrap is recognised only from above 0xF0000000 to below 0x0FFFFFFF.
// Lock-free and safe from any thread. The last reading and its wrap count
// live in one word and the tick is read after that word, so a reader that
// was preempted between reading the tick and recording it can neither count
// a wrap twice nor pair a reading with a stale wrap count.
class TickExtender {
 public:
  constexpr TickExtender() : state_(0) {}
  // Reads the tick and returns (wrap count << 32) | tick.
  uint64_t Extend();
  void Reset();

 private:
  // The last extended reading: wrap count above, tick below.
  uint64_t state_;
};

// Extenders registered here start again whenever a clock is installed, so
// that readings of one clock never count as wraps of another. |extender|
// must live for the rest of the process.
void RegisterTickExtender(TickExtender* extender);

}  // namespace rtc
