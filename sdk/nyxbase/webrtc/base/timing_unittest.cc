#include "webrtc/base/timing.h"

#include <time.h>

#include <cmath>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtc {
namespace {

TEST(TimingTest, TimerNowIsTheRuntimeClockInSeconds) {
  ScopedFakeClock clock(0xFFFFF000u);
  Timing timing;
  EXPECT_DOUBLE_EQ(4294963.2, timing.TimerNow());
  clock.AdvanceMs(1500);
  EXPECT_DOUBLE_EQ(4294964.7, timing.TimerNow());
  // Past the 32-bit wrap of the millisecond tick it keeps counting.
  clock.AdvanceMs(4000);
  EXPECT_DOUBLE_EQ(4294968.7, timing.TimerNow());
}

TEST(TimingTest, WallTimeNowHasWholeMilliseconds) {
  const time_t before = time(nullptr);
  const double now = Timing::WallTimeNow();
  const time_t after = time(nullptr);
  // time() reads the kernel's coarse clock, which lags the precise one by
  // up to a tick: just after a second begins |now| can already be past
  // |after| + 1.
  const double slack = 0.02;
  EXPECT_GE(now, static_cast<double>(before) - slack);
  EXPECT_LT(now, static_cast<double>(after) + 1 + slack);
  const double ms = (now - std::floor(now)) * 1000;
  EXPECT_NEAR(std::round(ms), ms, 1e-3);
}

}  // namespace
}  // namespace rtc
