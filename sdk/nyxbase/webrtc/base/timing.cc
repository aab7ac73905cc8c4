#include "webrtc/base/timing.h"

#include <time.h>

#include "webrtc/base/timeutils.h"

namespace rtc {

Timing::Timing() {}

Timing::~Timing() {}

// static
double Timing::WallTimeNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Whole milliseconds, like the C run time's time-with-milliseconds call.
  const long millis = ts.tv_nsec / 1000000;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(millis) * 0.001;
}

double Timing::TimerNow() {
  return static_cast<double>(TimeNanos()) / 1e9;
}

}  // namespace rtc
