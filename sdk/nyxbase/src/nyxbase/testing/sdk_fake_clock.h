#pragma once

// A clock for tests outside nyxbase: while an SdkFakeClock lives, every
// timer and time stamp of the library (delayed messages, time-outs, log
// times of the runtime base) reads it instead of the system clock. It moves
// only when told to and may start anywhere, just below the 32-bit wrap
// included.

#include <stdint.h>

#include "nyx_export.h"

namespace rtcbase {
namespace testing {

class NYXBASE_API SdkFakeClock {
 public:
  explicit SdkFakeClock(uint32_t start_ms = 1000);
  // Puts back the clock that was in use before.
  ~SdkFakeClock();

  uint32_t TickMs() const;
  void SetTickMs(uint32_t ms);
  // Delayed messages that become due run when their thread next looks at
  // its queue; the caller wakes a waiting thread by posting to it.
  void AdvanceMs(uint32_t ms);

 private:
  class Imp;
  Imp* imp_;

  SdkFakeClock(const SdkFakeClock&) = delete;
  SdkFakeClock& operator=(const SdkFakeClock&) = delete;
};

}  // namespace testing
}  // namespace rtcbase
