#include "recbox/durationclock.h"

#include "comm/rtlogmessage.h"
#include "webrtc/base/timeutils.h"

namespace {
// A jump forward of more than four hours restarts the clock.
const int64_t kResetSpanMs = 14400000;
}  // namespace

uint32_t NextVideoDuration(DurationClock& T,
                           const DurationClock& O,
                           int64_t stamp,
                           bool correct,
                           const void* owner) {
  if (stamp == 0)
    stamp = rtc::Time();
  int64_t duration;
  if (T.start == 0) {
    T.start = stamp;
    T.offset = O.total;
    duration = O.total;
    RBLOG(LS_INFO) << owner << ": " << "mp4 av: " << " video"
                   << " begin: start=" << T.start << " offset=" << T.offset
                   << " other:" << O.start << "/" << O.total;
  } else {
    if (T.start > stamp) {
      RBLOG(LS_WARNING) << owner << ": " << " start >now, start=" << T.start
                        << " now=" << stamp << " other:" << O.total;
      stamp = T.start;
    }
    if (T.last == 0)
      T.last = T.start;
    duration = static_cast<int32_t>(stamp - T.last);
  }
  if (T.last == 0)
    T.last = T.start;
  if (duration > static_cast<int64_t>(T.total) + kResetSpanMs) {
    RBLOG(LS_INFO) << owner << ": " << "mp4 av: reset timestamp, start="
                   << T.start << " ts=" << stamp << " sum=" << T.total
                   << " duration=" << duration;
    T.start = stamp;
    T.last = stamp;
    T.offset = O.total;
    duration = O.total > T.total ? static_cast<int64_t>(O.total) - T.total : 5;
  } else if (duration < 0) {
    duration = T.offset;
  }
  int64_t other = O.total;
  int64_t own = T.total;
  if (!correct) {
  } else if (other > own + 500 && duration < 90) {
    duration += other > own + 1000 ? 20 : 10;
  } else if (other + 500 < own) {
    duration -= other + 1000 < own ? 20 : 10;
  }
  if (duration <= 10)
    duration = 20;
  T.last = stamp;
  T.total += static_cast<uint32_t>(duration);
  return static_cast<uint32_t>(duration);
}
