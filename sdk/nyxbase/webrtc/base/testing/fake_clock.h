#pragma once

#include <stdint.h>

#include "webrtc/base/timeutils.h"

namespace rtc {

// A tick source that moves only when told to. It may start anywhere, just
// below the 32-bit wrap included.
class FakeClock : public ClockInterface {
 public:
  explicit FakeClock(uint32_t start_ms = 1000) : now_ms_(start_ms) {}

  uint32_t TickMs() const override {
    return __atomic_load_n(&now_ms_, __ATOMIC_SEQ_CST);
  }

  void SetTickMs(uint32_t ms) {
    __atomic_store_n(&now_ms_, ms, __ATOMIC_SEQ_CST);
  }
  void AdvanceMs(uint32_t ms) {
    __atomic_add_fetch(&now_ms_, ms, __ATOMIC_SEQ_CST);
  }

 private:
  uint32_t now_ms_;
};

// Installs a fake clock for the lifetime of the scope.
class ScopedFakeClock : public FakeClock {
 public:
  explicit ScopedFakeClock(uint32_t start_ms = 1000)
      : FakeClock(start_ms), previous_(SetClockForTesting(this)) {}
  ~ScopedFakeClock() override { SetClockForTesting(previous_); }

 private:
  ClockInterface* previous_;
};

}  // namespace rtc
