#pragma once

#include <stdint.h>

namespace webrtc {

// Results of a wait.
enum EventTypeWrapper {
  kEventSignaled = 1,
  kEventError = 2,
  kEventTimeout = 3
};

// A wait time that never runs out.
constexpr uint32_t kEventInfinite = 0xFFFFFFFF;

// An automatic-reset event: Set wakes one waiter, or the next wait when none
// waits; Sets do not accumulate.
class EventWrapper {
 public:
  // A new event, not set, owned by the caller.
  static EventWrapper* Create();

  virtual ~EventWrapper() {}

  // Always true.
  virtual bool Set() = 0;

  // Waits up to |max_time| ms (kEventInfinite: without limit) for the event
  // and consumes it: kEventSignaled or kEventTimeout.
  virtual EventTypeWrapper Wait(uint32_t max_time) = 0;
};

// An automatic-reset event that a timer can set. A one-shot timer sets the
// event once when it runs out, and the event stays set until a wait takes
// it. A periodic timer pulses the event: each period releases one thread
// that is waiting at that moment, and a period in which nobody waits is lost,
// so a loop that waits on it runs at most once per period.
class EventTimerWrapper {
 public:
  // A new event, not set, without a timer, owned by the caller.
  static EventTimerWrapper* Create();

  // Stops the timer.
  virtual ~EventTimerWrapper() {}

  // True when the event was set.
  virtual bool Set() = 0;
  // kEventSignaled, kEventTimeout, or kEventError when the wait itself
  // failed.
  virtual EventTypeWrapper Wait(uint32_t max_time) = 0;

  // Replaces a running timer with one of |time| ms; true when it runs.
  virtual bool StartTimer(bool periodic, uint32_t time) = 0;
  // Always true.
  virtual bool StopTimer() = 0;
};

}  // namespace webrtc
