#pragma once

#include <atomic>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {

// The event is an eventfd whose count is the "set" state, and the timer a
// timerfd; a wait polls both. Both descriptors are non-blocking, so waiters
// that wake together race for one read and the losers wait on.
class EventTimerPosix : public EventTimerWrapper {
 public:
  EventTimerPosix();
  ~EventTimerPosix() override;

  bool Set() override;
  EventTypeWrapper Wait(uint32_t max_time) override;

  bool StartTimer(bool periodic, uint32_t time) override;
  bool StopTimer() override;

 private:
  // Disarms the timer; a one-shot expiry that no wait has taken yet stays
  // as the event's set state. The caller holds |timer_crit_|.
  void DisarmTimerLocked();
  // Takes a pending timer expiry; true when there was one.
  bool ConsumeTimer();
  // Takes the set state; true when the event was set.
  bool ConsumeEvent();

  int event_fd_;
  int timer_fd_;
  // Serialises StartTimer and StopTimer.
  rtc::CriticalSection timer_crit_;
  bool timer_running_;
  // The running timer pulses instead of setting: its expiries count only
  // for threads already waiting. Read by waits without the lock.
  std::atomic<bool> periodic_;

  RTC_DISALLOW_COPY_AND_ASSIGN(EventTimerPosix);
};

}  // namespace webrtc
