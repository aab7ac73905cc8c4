#pragma once

#include <pthread.h>

#include "webrtc/base/constructormagic.h"

namespace rtc {

// A manual- or automatic-reset event.
class Event {
 public:
  static const int kForever = -1;

  Event(bool manual_reset, bool initially_signaled);
  ~Event();

  void Set();
  void Reset();

  // Waits up to |milliseconds| (kForever: without limit) for the event.
  // Returns true only when the event was signalled. An automatic-reset event
  // is consumed by the wait that sees it.
  bool Wait(int milliseconds);

 private:
  pthread_mutex_t event_mutex_;
  pthread_cond_t event_cond_;
  const bool is_manual_reset_;
  bool event_status_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Event);
};

}  // namespace rtc
