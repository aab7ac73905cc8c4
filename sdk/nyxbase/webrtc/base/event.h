#pragma once

#include "webrtc/base/constructormagic.h"

namespace rtc {

// A manual- or automatic-reset event.
class Event {
 public:
  static constexpr int kForever = -1;

  Event(bool manual_reset, bool initially_signaled);
  ~Event();

  void Set();
  void Reset();

  // Waits up to |milliseconds| (kForever: without limit) for the event.
  // Returns true only when the event was signalled. An automatic-reset event
  // is consumed by the wait that sees it.
  bool Wait(int milliseconds);

 private:
  struct Handle;
  static Handle* CreateHandle(bool manual_reset, bool initially_signaled);

  // The event object; the process stops when it cannot be created.
  Handle* event_handle_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Event);
};

}  // namespace rtc
