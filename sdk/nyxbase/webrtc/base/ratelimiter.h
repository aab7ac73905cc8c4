#pragma once

#include <stddef.h>

namespace rtc {

// Limits the units (usually bytes) used per period of time. Periods start
// with the first use after the previous one ended. Times are seconds on any
// clock the caller chooses.
class RateLimiter {
 public:
  RateLimiter(size_t max, double period)
      : max_per_period_(max),
        period_length_(period),
        used_in_period_(0),
        period_start_(0.0),
        period_end_(period) {}
  virtual ~RateLimiter() {}

  // Whether |desired| more units may be used at |time|.
  bool CanUse(size_t desired, double time);
  // Counts |used| units at |time|, starting a new period when the current
  // one has ended.
  void Use(size_t used, double time);

  size_t used_in_period() const { return used_in_period_; }
  size_t max_per_period() const { return max_per_period_; }

 private:
  size_t max_per_period_;
  double period_length_;
  size_t used_in_period_;
  double period_start_;
  double period_end_;
};

}  // namespace rtc
