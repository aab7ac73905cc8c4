#pragma once

#include <stdint.h>
#include <sys/time.h>

#include <atomic>
#include <functional>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// Seconds from 1900-01-01 (the NTP epoch) to 1970-01-01.
const uint32_t kNtpJan1970 = 2208988800UL;
// NTP fraction units in one second.
const double kMagicNtpFractionalUnit = 4.294967296E+9;

// The clock the media modules read: a monotonic millisecond time and the
// wall time as NTP. Callers never delete a clock they were given.
class Clock {
 public:
  virtual ~Clock() {}

  // Monotonic time.
  virtual int64_t TimeInMilliseconds() const = 0;
  virtual int64_t TimeInMicroseconds() const = 0;

  // Wall time as an NTP timestamp: seconds since 1900 and the fraction of a
  // second in units of 1/2^32.
  virtual void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const = 0;
  virtual int64_t CurrentNtpInMilliseconds() const = 0;

  // NTP time in milliseconds, the fraction rounded to the nearest one.
  static int64_t NtpToMs(uint32_t seconds, uint32_t fractions);

  // The process-wide real-time clock, created on first use, never deleted.
  static Clock* GetRealTimeClock();
};

// Wall time read from the system once, at construction, and then carried
// forward with the millisecond tick: it never steps when the system time is
// set, and a fake tick (rtc::SetClockForTesting) drives it.
class RealTimeClock : public Clock {
 public:
  // Reads the system's wall time in 100-ns units since 1601-01-01, the scale
  // the reference point is kept in.
  typedef std::function<uint64_t()> WallTimeReader;

  // Pairs the wall time with the tick. |read_wall_time| defaults to
  // CLOCK_REALTIME; tests pass their own.
  explicit RealTimeClock(WallTimeReader read_wall_time = WallTimeReader());
  ~RealTimeClock() override;

  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override;
  int64_t CurrentNtpInMilliseconds() const override;

  // Wall time as seconds and microseconds since 1970.
  virtual timeval CurrentTimeVal() const;

 private:
  struct ReferencePoint {
    uint64_t file_time;  // 100-ns units since 1601.
    int64_t counter_ms;  // The tick read with it.
  };

  mutable rtc::CriticalSection crit_;
  mutable uint32_t last_ms_;
  mutable uint32_t wraps_;
  ReferencePoint ref_point_;
};

// A clock for tests: it stands still until the test moves it. Its time is
// taken as microseconds since 1970 for the NTP readings.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(int64_t initial_time_us);
  ~SimulatedClock() override;

  int64_t TimeInMilliseconds() const override;
  int64_t TimeInMicroseconds() const override;
  void CurrentNtp(uint32_t& seconds, uint32_t& fractions) const override;
  int64_t CurrentNtpInMilliseconds() const override;

  void SetTimeMicroseconds(int64_t time_us);
  void AdvanceTimeMilliseconds(int64_t milliseconds);
  void AdvanceTimeMicroseconds(int64_t microseconds);

 private:
  std::atomic<int64_t> time_us_;
};

}  // namespace webrtc
