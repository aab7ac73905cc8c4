#pragma once

#include <stdint.h>
#include <sys/time.h>

#include <string>

#include "nyx_export.h"

// Seconds and microseconds, for time-outs, time stamps and intervals. After
// every operation that normalises, the microseconds lie within +-999,999 and
// share the sign of the seconds whenever those are not 0. Also the door to
// the process clocks.
class NYXBASE_API CRtTimeValue {
 public:
  CRtTimeValue() : sec_(0), usec_(0) {}
  explicit CRtTimeValue(long long sec) : sec_(sec), usec_(0) {}
  CRtTimeValue(long long sec, long long usec) { Set(sec, usec); }
  explicit CRtTimeValue(const timeval& tv) { Set(tv); }
  explicit CRtTimeValue(double sec) { Set(sec); }

  void Set(long long sec, long long usec);
  void Set(const timeval& tv);
  // Truncated toward zero, seconds and microseconds alike.
  void Set(double sec);
  // The signs of the parts agree already: not normalised.
  void SetByTotalMsec(long long msec);

  long long GetSec() const { return sec_; }
  long long GetUsec() const { return usec_; }
  // Microseconds truncated toward zero.
  long long GetTotalInMsec() const { return sec_ * 1000 + usec_ / 1000; }
  long long GetTotalInUsec() const { return sec_ * 1000000 + usec_; }

  CRtTimeValue& operator+=(const CRtTimeValue& other);
  CRtTimeValue& operator-=(const CRtTimeValue& other);
  CRtTimeValue operator+(const CRtTimeValue& other) const;
  CRtTimeValue operator-(const CRtTimeValue& other) const;

  bool operator==(const CRtTimeValue& other) const {
    return sec_ == other.sec_ && usec_ == other.usec_;
  }
  bool operator!=(const CRtTimeValue& other) const { return !(*this == other); }
  bool operator<(const CRtTimeValue& other) const {
    return sec_ < other.sec_ || (sec_ == other.sec_ && usec_ < other.usec_);
  }
  bool operator>(const CRtTimeValue& other) const { return other < *this; }
  bool operator<=(const CRtTimeValue& other) const { return !(other < *this); }
  bool operator>=(const CRtTimeValue& other) const { return !(*this < other); }

  // Wall-clock time since 1970-01-01 00:00:00 UTC.
  static CRtTimeValue GetTimeOfDay();
  // The runtime base's monotonic clock: milliseconds wrapping after about
  // 49.7 days, and the same clock in microseconds and nanoseconds (with a
  // resolution of one millisecond).
  static uint32_t Time();
  static uint64_t TimeMicros();
  static uint64_t TimeNanos();
  // Local time now as "20240131_235959", for file names.
  static std::string getTimeOfDayString();

  static const CRtTimeValue s_tvZero;  // 0 s
  static const CRtTimeValue s_tvMax;   // 0x7fffffff s, 999999 us

 private:
  void Normalize();

  long long sec_;
  long long usec_;
};
