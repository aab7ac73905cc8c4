/*
 * Keeps points in time and distances between them apart as two types over one signed 64-bit
 * millisecond count. Subtracting two TickTime values gives a TickInterval, and adding an interval
 * to a TickTime or taking it away gives a TickTime again, so adding two points does not compile.
 * Current readings come from QueryOsForTicks: Now wraps the number in a TickTime, while the two
 * timestamp functions return it bare, in milliseconds or microseconds.
 */
#pragma once

#include <stdint.h>

namespace webrtc {

// Declared ahead because TickTime's friend operators name it; the operators that need both classes
// complete are defined after them.
class TickInterval;

// A point on the media modules' millisecond tick: the runtime's 32-bit tick
// extended to 64 bits across its wraps, with counters of its own. A fake
// clock installed in the runtime base (rtc::SetClockForTesting) drives it
// too. One tick is one millisecond.
class TickTime {
 public:
  TickTime() : ticks_(0) {}
  explicit TickTime(int64_t ticks) : ticks_(ticks) {}

  static TickTime Now();
  static int64_t MillisecondTimestamp();
  static int64_t MicrosecondTimestamp();

  int64_t Ticks() const { return ticks_; }

  static int64_t MillisecondsToTicks(int64_t ms) { return ms; }
  static int64_t TicksToMilliseconds(int64_t ticks) { return ticks; }
  // Adds no precision: a tick of 7 gives 7000, so microsecond values are multiples of 1000.
  static int64_t TicksToMicroseconds(int64_t ticks) { return ticks * 1000; }

  // The extended tick in milliseconds.
  static int64_t QueryOsForTicks();

  TickTime& operator+=(int64_t ticks) {
    ticks_ += ticks;
    return *this;
  }
  TickTime& operator-=(int64_t ticks) {
    ticks_ -= ticks;
    return *this;
  }

  // The result is signed: it is negative when |later| holds the smaller tick.
  friend TickInterval operator-(const TickTime& later, const TickTime& earlier);
  friend TickTime operator+(const TickTime& time, int64_t ticks) {
    return TickTime(time.ticks_ + ticks);
  }
  friend TickTime operator-(const TickTime& time, int64_t ticks) {
    return TickTime(time.ticks_ - ticks);
  }
  friend TickTime operator+(const TickTime& time, const TickInterval& interval);
  friend TickTime operator-(const TickTime& time, const TickInterval& interval);

 private:
  int64_t ticks_;
};

// The distance between two tick times.
class TickInterval {
 public:
  TickInterval() : interval_(0) {}

  int64_t Milliseconds() const {
    return TickTime::TicksToMilliseconds(interval_);
  }
  int64_t Microseconds() const {
    return TickTime::TicksToMicroseconds(interval_);
  }

  TickInterval& operator+=(const TickInterval& other) {
    interval_ += other.interval_;
    return *this;
  }
  TickInterval& operator-=(const TickInterval& other) {
    interval_ -= other.interval_;
    return *this;
  }

  friend TickInterval operator+(const TickInterval& a, const TickInterval& b) {
    return TickInterval(a.interval_ + b.interval_);
  }
  friend TickInterval operator-(const TickInterval& a, const TickInterval& b) {
    return TickInterval(a.interval_ - b.interval_);
  }
  friend bool operator>(const TickInterval& a, const TickInterval& b) {
    return a.interval_ > b.interval_;
  }
  friend bool operator<(const TickInterval& a, const TickInterval& b) {
    return a.interval_ < b.interval_;
  }
  friend bool operator>=(const TickInterval& a, const TickInterval& b) {
    return a.interval_ >= b.interval_;
  }
  friend bool operator<=(const TickInterval& a, const TickInterval& b) {
    return a.interval_ <= b.interval_;
  }
  friend bool operator==(const TickInterval& a, const TickInterval& b) {
    return a.interval_ == b.interval_;
  }

 private:
  // Private, so a bare number cannot pass for an interval: outside code gets a nonzero one by
  // subtracting tick times or by combining intervals it already has.
  explicit TickInterval(int64_t interval) : interval_(interval) {}

  friend class TickTime;
  friend TickInterval operator-(const TickTime& later, const TickTime& earlier);
  friend TickTime operator+(const TickTime& time, const TickInterval& interval);
  friend TickTime operator-(const TickTime& time, const TickInterval& interval);

  int64_t interval_;
};

// A plain subtraction is enough because the ticks are already extended past 32 bits: 0x100000010 -
// 0xFFFFFFF0 is 32, where raw 32-bit readings would have needed wrap handling.
inline TickInterval operator-(const TickTime& later, const TickTime& earlier) {
  return TickInterval(later.ticks_ - earlier.ticks_);
}

inline TickTime operator+(const TickTime& time, const TickInterval& interval) {
  return TickTime(time.ticks_ + interval.interval_);
}

inline TickTime operator-(const TickTime& time, const TickInterval& interval) {
  return TickTime(time.ticks_ - interval.interval_);
}

inline TickTime TickTime::Now() {
  return TickTime(QueryOsForTicks());
}

inline int64_t TickTime::MillisecondTimestamp() {
  return TicksToMilliseconds(QueryOsForTicks());
}

inline int64_t TickTime::MicrosecondTimestamp() {
  return TicksToMicroseconds(QueryOsForTicks());
}

}  // namespace webrtc
