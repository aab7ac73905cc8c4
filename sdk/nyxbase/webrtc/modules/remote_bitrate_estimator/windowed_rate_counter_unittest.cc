#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(WindowedRateCounterTest, CountCoversExactlyTheWindowAndItsEndMillisecond) {
  // 1000 ms + 1 bucket, scale 8000: 8 bits per byte per second.
  WindowedRateCounter counter(1000, 8000);
  counter.Update(1000, 5000);
  struct {
    int64_t now_ms;
    uint32_t rate;
  } cases[] = {{5000, 8000}, {5001, 8000}, {5500, 8000}, {6000, 8000}, {6001, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.rate, counter.Rate(c.now_ms)) << c.now_ms;
}

TEST(WindowedRateCounterTest, CountsInOneMillisecondAccumulateAndSlideOut) {
  WindowedRateCounter counter(1000, 8000);
  counter.Update(500, 5000);
  counter.Update(500, 5000);
  counter.Update(250, 5400);
  EXPECT_EQ(10000u, counter.Rate(5400));
  EXPECT_EQ(10000u, counter.Rate(6000));
  // 5000's bucket leaves at 6001; 5400's stays until 6400.
  EXPECT_EQ(2000u, counter.Rate(6001));
  EXPECT_EQ(2000u, counter.Rate(6400));
  EXPECT_EQ(0u, counter.Rate(6401));
}

TEST(WindowedRateCounterTest, CountBeforeTheWindowIsIgnored) {
  WindowedRateCounter counter(1000, 8000);
  counter.Update(100, 5000);  // the window now starts at 4000
  counter.Update(1000, 3999);
  EXPECT_EQ(800u, counter.Rate(5000));
  counter.Update(100, 4000);  // the first millisecond of the window counts
  EXPECT_EQ(1600u, counter.Rate(5000));
}

TEST(WindowedRateCounterTest, LongSilenceEmptiesTheWindowAndCountingGoesOn) {
  WindowedRateCounter counter(1000, 8000);
  counter.Update(1000, 5000);
  const int64_t later = 5000 + 1000000000LL;
  EXPECT_EQ(0u, counter.Rate(later));
  // A count just before the new window is dropped; inside it counts.
  counter.Update(1000, later - 1001);
  EXPECT_EQ(0u, counter.Rate(later));
  counter.Update(125, later);
  counter.Update(125, later - 1000);
  EXPECT_EQ(2000u, counter.Rate(later));
  EXPECT_EQ(1000u, counter.Rate(later + 1));
}

TEST(WindowedRateCounterTest, ScaleIsSpreadOverTheWindow) {
  // Frames over 500 ms, scaled to frames per second.
  WindowedRateCounter counter(500, 1000);
  for (int i = 0; i < 15; ++i)
    counter.Update(1, 100 + i * 33);
  EXPECT_EQ(30u, counter.Rate(600));
  // The rate rounds to the nearest unit.
  WindowedRateCounter rounding(3, 1);  // 1 / 3 per count
  rounding.Update(2, 10);
  EXPECT_EQ(1u, rounding.Rate(10));  // 0.67 → 1
  rounding.Update(2, 11);
  EXPECT_EQ(1u, rounding.Rate(11));  // 1.33 → 1
}

}  // namespace
}  // namespace webrtc
