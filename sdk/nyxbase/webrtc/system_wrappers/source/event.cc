/*
 * Adapts the runtime's rtc::Event to the EventWrapper interface. The event resets itself: one Set
 * releases one wait, and a Set that comes while nobody waits is kept for the next.
 */
#include "webrtc/system_wrappers/include/event_wrapper.h"

#include <limits.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/event.h"

namespace webrtc {

namespace {

class EventWrapperImpl : public EventWrapper {
 public:
  EventWrapperImpl() : event_(false, false) {}
  ~EventWrapperImpl() override {}

  bool Set() override {
    event_.Set();
    return true;
  }

  // The runtime event takes a signed int, in which 3000000000 would turn negative; such a value
  // waits forever, while 5 stays 5 ms.
  EventTypeWrapper Wait(uint32_t max_time) override {
    // Times beyond the runtime event's range are as good as forever.
    int ms = max_time > static_cast<uint32_t>(INT_MAX)
                 ? rtc::Event::kForever
                 : static_cast<int>(max_time);
    return event_.Wait(ms) ? kEventSignaled : kEventTimeout;
  }

 private:
  rtc::Event event_;

  RTC_DISALLOW_COPY_AND_ASSIGN(EventWrapperImpl);
};

}  // namespace

EventWrapper* EventWrapper::Create() {
  return new EventWrapperImpl();
}

}  // namespace webrtc
