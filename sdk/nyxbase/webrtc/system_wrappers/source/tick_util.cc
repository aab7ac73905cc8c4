#include "webrtc/system_wrappers/include/tick_util.h"

#include "webrtc/base/timeutils.h"

namespace webrtc {

namespace {

// Counts wraps separately from the runtime base's clock; registered so that
// installing a fake tick starts it afresh.
rtc::TickExtender& Extender() {
  static rtc::TickExtender* extender = [] {
    rtc::TickExtender* e = new rtc::TickExtender();
    rtc::RegisterTickExtender(e);
    return e;
  }();
  return *extender;
}

}  // namespace

int64_t TickTime::QueryOsForTicks() {
  return static_cast<int64_t>(Extender().Extend());
}

}  // namespace webrtc
