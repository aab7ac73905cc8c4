#include "webrtc/base/ratelimiter.h"

#include <stdint.h>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/timing.h"

namespace rtc {
namespace {

// 100 units per one-second period, timed by the runtime clock through
// rtc::Timing, which a fake clock drives.
class RateLimiterTest : public ::testing::Test {
 protected:
  RateLimiterTest() : clock_(1500), limiter_(100, 1.0) {}

  double Now() { return timing_.TimerNow(); }

  ScopedFakeClock clock_;
  Timing timing_;
  RateLimiter limiter_;
};

TEST_F(RateLimiterTest, AllowsTheMaximumPerPeriod) {
  enum Op { kCanUse, kUse };
  struct Step {
    uint32_t advance_ms;
    Op op;
    size_t units;
    bool allowed;  // For kCanUse.
    size_t used_after;
  } steps[] = {
      // The period starts with the first use after the first period ends.
      {0, kCanUse, 100, true, 0},
      {0, kCanUse, 101, false, 0},
      {0, kUse, 100, false, 100},  // Period 1.5 .. 2.5.
      {400, kCanUse, 1, false, 100},
      {0, kCanUse, 0, true, 100},
      {600, kCanUse, 1, false, 100},  // At the very end: still full.
      {1, kCanUse, 100, true, 100},   // After the end: a new period.
      {0, kCanUse, 101, false, 100},
      {99, kUse, 60, false, 60},  // Period 2.6 .. 3.6.
      {0, kCanUse, 40, true, 60},
      {0, kCanUse, 41, false, 60},
      {900, kUse, 40, false, 100},
      {0, kCanUse, 1, false, 100},
      {2400, kCanUse, 101, false, 100},
      {0, kCanUse, 100, true, 100},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    clock_.AdvanceMs(step.advance_ms);
    if (step.op == kCanUse) {
      EXPECT_EQ(step.allowed, limiter_.CanUse(step.units, Now()));
    } else {
      limiter_.Use(step.units, Now());
    }
    EXPECT_EQ(step.used_after, limiter_.used_in_period());
  }
}

TEST_F(RateLimiterTest, FirstPeriodStartsAtZero) {
  // Used at 0.5 s, inside the first period 0 .. 1.
  limiter_.Use(100, 0.5);
  EXPECT_FALSE(limiter_.CanUse(1, 0.9));
  EXPECT_FALSE(limiter_.CanUse(1, 1.0));
  EXPECT_TRUE(limiter_.CanUse(100, 1.6));
  EXPECT_FALSE(limiter_.CanUse(101, 5.0));
}

TEST_F(RateLimiterTest, HugeRequestsDoNotWrapRound) {
  limiter_.Use(1, Now());
  EXPECT_FALSE(limiter_.CanUse(SIZE_MAX, Now()));
  EXPECT_FALSE(limiter_.CanUse(SIZE_MAX, Now() + 10));
}

}  // namespace
}  // namespace rtc
