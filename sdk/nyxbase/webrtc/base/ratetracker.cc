#include "webrtc/base/ratetracker.h"

#include "webrtc/base/timeutils.h"

namespace rtc {

RateTracker::RateTracker()
    : total_units_(0),
      units_second_(0),
      last_units_second_time_(static_cast<uint32_t>(-1)),
      last_units_second_calc_(0),
      clock_started_(false) {}

uint32_t RateTracker::units_second() {
  uint32_t now = Time();
  if (!clock_started_) {
    StartClock(now);
    last_units_second_calc_ = total_units_;
    return units_second_;
  }
  // Unsigned, so a wrap of the 32-bit clock in between costs nothing.
  uint32_t elapsed = now - last_units_second_time_;
  if (elapsed >= 1000) {
    uint32_t delta = total_units_ - last_units_second_calc_;
    uint32_t remainder_ms = elapsed % 1000;
    // 64-bit: a busy link moves far more than 2^32 / 1000 units in a second.
    uint32_t partial = static_cast<uint32_t>(static_cast<uint64_t>(delta) *
                                             remainder_ms / elapsed);
    units_second_ = (delta - partial) / (elapsed / 1000);
    last_units_second_calc_ = total_units_ - partial;
    last_units_second_time_ = now - remainder_ms;
  }
  return units_second_;
}

void RateTracker::Update(uint32_t units) {
  if (!clock_started_) {
    StartClock(Time());
  }
  total_units_ += units;
}

uint32_t RateTracker::Time() const {
  return rtc::Time();
}

void RateTracker::StartClock(uint32_t now) {
  last_units_second_time_ = now;
  clock_started_ = true;
}

}  // namespace rtc
