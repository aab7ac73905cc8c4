#pragma once

// Where the coding module's receiver gets its events; tests may hand in
// their own.

#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {

class EventFactory {
 public:
  virtual ~EventFactory() {}
  // A new event, owned by the caller.
  virtual EventWrapper* CreateEvent() = 0;
};

class EventFactoryImpl : public EventFactory {
 public:
  EventWrapper* CreateEvent() override { return EventWrapper::Create(); }
};

}  // namespace webrtc
