#include "webrtc/base/ratetracker.h"

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtc {
namespace {

class TestRateTracker : public RateTracker {
 public:
  explicit TestRateTracker(uint32_t now = 10000) : now_(now) {}
  void AdvanceMs(uint32_t ms) { now_ += ms; }

 protected:
  uint32_t Time() const override { return now_; }

 private:
  uint32_t now_;
};

TEST(RateTrackerTest, RateBeforeAnyUpdateIsZeroAndStartsClock) {
  TestRateTracker tracker;
  EXPECT_EQ(0u, tracker.units_second());
  tracker.AdvanceMs(1000);
  // Counted against the second that began with the first query, not with
  // this update.
  tracker.Update(500);
  EXPECT_EQ(500u, tracker.units_second());
}

TEST(RateTrackerTest, UnfinishedSecondIsCarriedIntoNextComputation) {
  TestRateTracker tracker;
  tracker.Update(2500);
  tracker.AdvanceMs(2500);
  EXPECT_EQ(1000u, tracker.units_second());
  // The 500 units of the last half second belong to the next second.
  tracker.AdvanceMs(500);
  EXPECT_EQ(500u, tracker.units_second());
  tracker.AdvanceMs(1000);
  EXPECT_EQ(0u, tracker.units_second());
}

TEST(RateTrackerTest, KeepsPreviousRateUntilASecondHasPassed) {
  TestRateTracker tracker;
  tracker.Update(3000);
  tracker.AdvanceMs(1000);
  EXPECT_EQ(3000u, tracker.units_second());
  tracker.Update(7000);
  tracker.AdvanceMs(999);
  EXPECT_EQ(3000u, tracker.units_second());
  tracker.AdvanceMs(1);
  EXPECT_EQ(7000u, tracker.units_second());
}

TEST(RateTrackerTest, LargeCountsDoNotOverflow) {
  TestRateTracker tracker;
  tracker.Update(3000000000u);
  tracker.AdvanceMs(1500);
  // A third of the units falls in the unfinished half second.
  EXPECT_EQ(2000000000u, tracker.units_second());
  tracker.AdvanceMs(500);
  EXPECT_EQ(1000000000u, tracker.units_second());
}

TEST(RateTrackerTest, TotalWrapsWithoutDisturbingRate) {
  TestRateTracker tracker;
  tracker.Update(0xFFFFFF00u);
  tracker.AdvanceMs(1000);
  tracker.units_second();
  tracker.Update(0x200);  // The 32-bit total wraps.
  tracker.AdvanceMs(1000);
  EXPECT_EQ(0x200u, tracker.units_second());
}

// Uses the runtime clock itself, started at and just below the 32-bit wrap.
TEST(RateTrackerTest, MeasuresAcrossClockWrap) {
  const uint32_t kStarts[] = {0xFFFFFFFFu - 499, 0xFFFFFFFFu, 0};
  for (uint32_t start : kStarts) {
    SCOPED_TRACE(start);
    ScopedFakeClock clock(start);
    RateTracker tracker;
    tracker.Update(3000);
    clock.AdvanceMs(1500);
    EXPECT_EQ(2000u, tracker.units_second());
    clock.AdvanceMs(500);
    EXPECT_EQ(1000u, tracker.units_second());
  }
}

}  // namespace
}  // namespace rtc
