/*
 * Feeds the smoothing filter short series whose results can be worked out by hand, covering the
 * first sample, the exponent as a weight, the cap, and what a change of the smoothing factor keeps
 * or forgets.
 */
#include "webrtc/base/exp_filter.h"

#include <math.h>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(ExpFilterTest, FirstSampleIsTakenAsItIs) {
  ExpFilter filter(0.9f);
  EXPECT_EQ(ExpFilter::kValueUndefined, filter.filtered());
  // The exponent has no effect here, as there is no earlier value to weigh against.
  EXPECT_EQ(100.0f, filter.Apply(7.0f, 100.0f));
  EXPECT_EQ(100.0f, filter.filtered());
}

TEST(ExpFilterTest, WeighsSampleByAlphaToTheExponent) {
  struct Case {
    float exponent;
    float expected;  // After 100, then 0, with alpha 0.9.
  } const kCases[] = {
      {1.0f, 90.0f},
      {2.0f, 81.0f},
      {0.5f, 100.0f * sqrtf(0.9f)},
      {0.0f, 100.0f},  // No time covered: the sample has no weight.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.exponent);
    ExpFilter filter(0.9f);
    filter.Apply(1.0f, 100.0f);
    // A sample of 0 leaves only the old value's share: exponent 2 gives 0.9 * 0.9 * 100 = 81.
    EXPECT_NEAR(c.expected, filter.Apply(c.exponent, 0.0f), 1e-4);
  }
}

TEST(ExpFilterTest, SuccessiveSamplesDecay) {
  ExpFilter filter(0.5f);
  filter.Apply(1.0f, 64.0f);
  // 0.5 * 64 + 0.5 * 16 = 40, then 0.5 * 40 + 0.5 * 16 = 28.
  EXPECT_FLOAT_EQ(40.0f, filter.Apply(1.0f, 16.0f));
  EXPECT_FLOAT_EQ(28.0f, filter.Apply(1.0f, 16.0f));
}

TEST(ExpFilterTest, MaximumCapsFilteredValue) {
  ExpFilter filter(0.5f, 10.0f);
  // The cap holds for the first sample too; the next would give 0.5 * 10 + 0.5 * 20 = 15 without
  // it.
  EXPECT_EQ(10.0f, filter.Apply(1.0f, 12.0f));
  EXPECT_EQ(10.0f, filter.Apply(1.0f, 20.0f));
  // Back below the cap, smoothing goes on from the capped value.
  EXPECT_FLOAT_EQ(6.0f, filter.Apply(1.0f, 2.0f));

  ExpFilter uncapped(0.5f);
  EXPECT_EQ(1e6f, uncapped.Apply(1.0f, 1e6f));
}

TEST(ExpFilterTest, SampleOfMinusOneLeavesFreshFilterWithoutValue) {
  ExpFilter filter(0.5f);
  EXPECT_EQ(-1.0f, filter.Apply(1.0f, -1.0f));
  // Taken whole, as on a fresh filter; smoothing from -1 would give 24.5.
  EXPECT_EQ(50.0f, filter.Apply(1.0f, 50.0f));
}

TEST(ExpFilterTest, ResetForgetsValueAndKeepsMaximum) {
  ExpFilter filter(0.5f, 10.0f);
  filter.Apply(1.0f, 4.0f);
  filter.Reset(0.9f);
  EXPECT_EQ(ExpFilter::kValueUndefined, filter.filtered());
  // Had the 4 been kept, this would be 0.9 * 4 + 0.1 * 20 = 5.6, so 10 shows both the forgotten
  // value and the kept cap.
  EXPECT_EQ(10.0f, filter.Apply(1.0f, 20.0f));
  // The new alpha is in use.
  EXPECT_FLOAT_EQ(9.0f, filter.Apply(1.0f, 0.0f));
}

TEST(ExpFilterTest, UpdateBaseKeepsValue) {
  ExpFilter filter(0.5f);
  filter.Apply(1.0f, 100.0f);
  filter.UpdateBase(0.9f);
  // The old factor would give 50, and a forgotten value 0.
  EXPECT_FLOAT_EQ(90.0f, filter.Apply(1.0f, 0.0f));
}

}  // namespace
}  // namespace rtc
