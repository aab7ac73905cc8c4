/*
 * Holds a time as whole seconds plus microseconds. The Set overloads end in Normalize, which keeps
 * the microseconds below one second and gives both parts the same sign; += and -= go through Set.
 * Calendar time comes from the system's real-time clock, the other readings from the runtime base.
 */
#include "src/nyxbase/rttimevalue.h"

#include <stdio.h>
#include <time.h>

#include "webrtc/base/timeutils.h"

namespace {

const long long kUsecPerSec = 1000000;

// Seconds between 1601-01-01 (the system file time's epoch) and 1970-01-01,
// in 100 ns units.
const long long kFileTimeTo1970 = 116444736000000000LL;

}  // namespace

const CRtTimeValue CRtTimeValue::s_tvZero(0, 0);
const CRtTimeValue CRtTimeValue::s_tvMax(0x7fffffffLL, 999999);

void CRtTimeValue::Set(long long sec, long long usec) {
  sec_ = sec;
  usec_ = usec;
  Normalize();
}

void CRtTimeValue::Set(const timeval& tv) {
  Set(static_cast<long long>(tv.tv_sec), static_cast<long long>(tv.tv_usec));
}

void CRtTimeValue::Set(double sec) {
  // The cast truncates toward zero, so the fraction keeps the sign: -1.5 gives -1 and -500000.
  sec_ = static_cast<long long>(sec);
  usec_ =
      static_cast<long long>((sec - static_cast<double>(sec_)) * kUsecPerSec);
  Normalize();
}

void CRtTimeValue::SetByTotalMsec(long long msec) {
  sec_ = msec / 1000;
  // Already normalised, as the division truncates toward zero: -1500 gives -1 s and -500000 us.
  usec_ = (msec - sec_ * 1000) * 1000;
}

void CRtTimeValue::Normalize() {
  // Whole seconds out of the microseconds in one step rather than one
  // second at a time: a huge microsecond count must not take forever.
  if (usec_ >= kUsecPerSec || usec_ <= -kUsecPerSec) {
    // For example, 1 s and 2500000 us become 3 s and 500000 us.
    sec_ += usec_ / kUsecPerSec;
    usec_ %= kUsecPerSec;
  }
  if (sec_ > 0 && usec_ < 0) {
    // Borrows a second to align the signs: 2 s and -300000 us become 1 s and 700000 us. With zero
    // seconds the microseconds alone carry the sign.
    --sec_;
    usec_ += kUsecPerSec;
  } else if (sec_ < 0 && usec_ > 0) {
    ++sec_;
    usec_ -= kUsecPerSec;
  }
}

CRtTimeValue& CRtTimeValue::operator+=(const CRtTimeValue& other) {
  Set(sec_ + other.sec_, usec_ + other.usec_);
  return *this;
}

CRtTimeValue& CRtTimeValue::operator-=(const CRtTimeValue& other) {
  Set(sec_ - other.sec_, usec_ - other.usec_);
  return *this;
}

CRtTimeValue CRtTimeValue::operator+(const CRtTimeValue& other) const {
  return CRtTimeValue(sec_ + other.sec_, usec_ + other.usec_);
}

CRtTimeValue CRtTimeValue::operator-(const CRtTimeValue& other) const {
  return CRtTimeValue(sec_ - other.sec_, usec_ - other.usec_);
}

CRtTimeValue CRtTimeValue::GetTimeOfDay() {
  // The same arithmetic as over the system file time: 100 ns units since
  // 1601, less the offset to 1970.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const long long file_time = static_cast<long long>(now.tv_sec) * 10000000 +
                              now.tv_nsec / 100 + kFileTimeTo1970;
  const long long since_1970 = file_time - kFileTimeTo1970;
  // The remainder is in 100 ns units, so 1234567 becomes 123456 us.
  return CRtTimeValue(since_1970 / 10000000, (since_1970 % 10000000) / 10);
}

uint32_t CRtTimeValue::Time() {
  return rtc::Time();
}

uint64_t CRtTimeValue::TimeMicros() {
  return rtc::TimeMicros();
}

uint64_t CRtTimeValue::TimeNanos() {
  return rtc::TimeNanos();
}

std::string CRtTimeValue::getTimeOfDayString() {
  const time_t sec = static_cast<time_t>(GetTimeOfDay().GetSec());
  struct tm local;
  localtime_r(&sec, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0; the result looks like 20240305_070809.
  snprintf(text, sizeof(text), "%04d%02d%02d_%02d%02d%02d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec);
  return text;
}
