#pragma once

#include <stdint.h>

#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace testing {

// The two clocks of the media modules moved as one: the SimulatedClock that
// modules are handed and the runtime's millisecond tick (which TickTime and
// rtc::Time follow), installed as a fake for the pair's lifetime. Code that
// takes a delta between the two (the RTP sender does, once) sees a fixed
// delta.
class SimulatedClockPair {
 public:
  // |start_ms| is the simulated clock's time (ms since 1970 for its NTP
  // readings); |tick_start_ms| the 32-bit tick's, which may sit just below
  // its wrap.
  explicit SimulatedClockPair(int64_t start_ms = 1000000000,
                              uint32_t tick_start_ms = 1000)
      : clock_(start_ms * 1000), tick_(tick_start_ms) {}

  SimulatedClock* clock() { return &clock_; }
  rtc::FakeClock* tick() { return &tick_; }

  int64_t TimeInMilliseconds() const { return clock_.TimeInMilliseconds(); }

  void AdvanceTimeMilliseconds(int64_t ms) {
    clock_.AdvanceTimeMilliseconds(ms);
    tick_.AdvanceMs(static_cast<uint32_t>(ms));
  }

 private:
  SimulatedClock clock_;
  rtc::ScopedFakeClock tick_;
};

}  // namespace testing
}  // namespace webrtc
