#include "webrtc/system_wrappers/include/clock.h"

#include <sched.h>
#include <time.h>

#include "webrtc/base/timeutils.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

namespace {

// 100-ns units from 1601-01-01 to 1970-01-01.
const int64_t kFileTimeTo1970 = 116444736000000000LL;
const int64_t kFileTimeUnitsPerSecond = 10000000;
const int64_t kFileTimeUnitsPerMs = 10000;

uint64_t ReadSystemWallTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kFileTimeUnitsPerSecond +
         static_cast<uint64_t>(kFileTimeTo1970) +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// Wall time split into NTP seconds and the fraction of a second.
struct NtpTime {
  uint32_t seconds;
  double fraction;
};

NtpTime ToNtp(const timeval& tv) {
  NtpTime ntp;
  ntp.seconds = static_cast<uint32_t>(tv.tv_sec + kNtpJan1970);
  ntp.fraction = tv.tv_usec / 1e6;
  if (ntp.fraction >= 1) {
    ++ntp.seconds;
    ntp.fraction -= 1;
  }
  if (ntp.fraction < 0) {
    --ntp.seconds;
    ntp.fraction += 1;
  }
  return ntp;
}

void NtpFromTimeVal(const timeval& tv, uint32_t& seconds, uint32_t& fractions) {
  // In integers: the microseconds to the nearest 1/2^32 s, the same value
  // as (tv_usec / 1e6) * 2^32 + 0.5 in doubles for every microsecond of a
  // second, without the division's wait. The receive path reads this for
  // every packet.
  int64_t secs = tv.tv_sec + kNtpJan1970;
  int64_t usec = tv.tv_usec;
  if (usec >= 1000000) {
    ++secs;
    usec -= 1000000;
  }
  if (usec < 0) {
    --secs;
    usec += 1000000;
  }
  seconds = static_cast<uint32_t>(secs);
  fractions = static_cast<uint32_t>(
      ((static_cast<uint64_t>(usec) << 32) + 500000) / 1000000);
}

int64_t NtpMsFromTimeVal(const timeval& tv) {
  NtpTime ntp = ToNtp(tv);
  return static_cast<int64_t>(ntp.seconds) * 1000 +
         static_cast<int64_t>(ntp.fraction * 1000.0 + 0.5);
}

Clock* g_real_time_clock = nullptr;

}  // namespace

int64_t Clock::NtpToMs(uint32_t seconds, uint32_t fractions) {
  return static_cast<int64_t>(seconds) * 1000 +
         static_cast<int64_t>(fractions / 4294967.296 + 0.5);
}

Clock* Clock::GetRealTimeClock() {
  Clock* clock = __atomic_load_n(&g_real_time_clock, __ATOMIC_ACQUIRE);
  if (clock)
    return clock;
  Clock* created = new RealTimeClock();
  Clock* expected = nullptr;
  if (__atomic_compare_exchange_n(&g_real_time_clock, &expected, created, false,
                                  __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    return created;
  }
  // Another thread installed its clock first.
  delete created;
  return expected;
}

RealTimeClock::RealTimeClock(WallTimeReader read_wall_time) {
  if (!read_wall_time)
    read_wall_time = ReadSystemWallTime;
  // The wall time moves in steps; taking the tick right after a step pairs
  // the two as closely as the wall time's resolution allows.
  uint64_t start = read_wall_time();
  uint64_t file_time;
  uint32_t tick;
  for (;;) {
    file_time = read_wall_time();
    tick = rtc::TickMs();
    if (file_time != start)
      break;
    sched_yield();
  }
  ref_point_.file_time = file_time;
  ref_point_.counter_ms = tick;
  // Start the wrap count from the reference reading, so that a wrap before
  // the first reading is still counted.
  last_ms_ = tick;
  wraps_ = 0;
}

RealTimeClock::~RealTimeClock() {}

int64_t RealTimeClock::TimeInMilliseconds() const {
  return TickTime::QueryOsForTicks();
}

int64_t RealTimeClock::TimeInMicroseconds() const {
  return TickTime::QueryOsForTicks() * 1000;
}

void RealTimeClock::CurrentNtp(uint32_t& seconds, uint32_t& fractions) const {
  NtpFromTimeVal(CurrentTimeVal(), seconds, fractions);
}

int64_t RealTimeClock::CurrentNtpInMilliseconds() const {
  return NtpMsFromTimeVal(CurrentTimeVal());
}

timeval RealTimeClock::CurrentTimeVal() const {
  int64_t elapsed_ms;
  {
    rtc::CritScope lock(&crit_);
    uint32_t now = rtc::TickMs();
    if (now < last_ms_)
      ++wraps_;
    last_ms_ = now;
    elapsed_ms =
        ((static_cast<int64_t>(wraps_) << 32) + now) - ref_point_.counter_ms;
  }
  int64_t file_time = static_cast<int64_t>(ref_point_.file_time) +
                      elapsed_ms * kFileTimeUnitsPerMs;
  int64_t since_1970 = file_time - kFileTimeTo1970;
  timeval tv;
  tv.tv_sec = since_1970 / kFileTimeUnitsPerSecond;
  tv.tv_usec = (since_1970 % kFileTimeUnitsPerSecond) / 10;
  return tv;
}

SimulatedClock::SimulatedClock(int64_t initial_time_us)
    : time_us_(initial_time_us) {}

SimulatedClock::~SimulatedClock() {}

int64_t SimulatedClock::TimeInMilliseconds() const {
  return time_us_.load() / 1000;
}

int64_t SimulatedClock::TimeInMicroseconds() const {
  return time_us_.load();
}

namespace {
timeval SimulatedTimeVal(int64_t time_us) {
  int64_t seconds = time_us / 1000000;
  int64_t micros = time_us % 1000000;
  if (micros < 0) {
    --seconds;
    micros += 1000000;
  }
  timeval tv;
  tv.tv_sec = seconds;
  tv.tv_usec = micros;
  return tv;
}
}  // namespace

void SimulatedClock::CurrentNtp(uint32_t& seconds, uint32_t& fractions) const {
  NtpFromTimeVal(SimulatedTimeVal(time_us_.load()), seconds, fractions);
}

int64_t SimulatedClock::CurrentNtpInMilliseconds() const {
  return NtpMsFromTimeVal(SimulatedTimeVal(time_us_.load()));
}

void SimulatedClock::SetTimeMicroseconds(int64_t time_us) {
  time_us_.store(time_us);
}

void SimulatedClock::AdvanceTimeMilliseconds(int64_t milliseconds) {
  time_us_.fetch_add(milliseconds * 1000);
}

void SimulatedClock::AdvanceTimeMicroseconds(int64_t microseconds) {
  time_us_.fetch_add(microseconds);
}

}  // namespace webrtc
