#include "webrtc/modules/video_coding/main/source/frame_dropper.h"

#include <algorithm>
#include <string>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

std::string Pattern(FrameDropper* d, int frames) {
  std::string s;
  for (int i = 0; i < frames; ++i)
    s += d->DropFrame() ? 'D' : 'K';
  return s;
}

TEST(FrameDropperTest, KeepsEveryFrameWithoutFills) {
  FrameDropper d;
  d.SetRates(300, 30);
  for (int i = 0; i < 100; ++i)
    d.Leak(30);
  EXPECT_EQ(std::string(20, 'K'), Pattern(&d, 20));
  EXPECT_EQ(30.0f, d.ActualFrameRate(30));
}

// The drop ratio follows the overflows: fed 1 six times with alpha 0.8 it
// is 1 - 0.8^6 = 0.738, whose run limit is round(1 / 0.262 - 1) = 3; fed 1
// three times with alpha 0.9 it is 1 - 0.9^3 = 0.271, whose keep limit is
// round(1 / 0.271 - 1) = 3.
TEST(FrameDropperTest, DropRatiosGiveEvenPatterns) {
  {
    FrameDropper d;
    d.SetRates(100, 30);              // bucket maximum 50 kbit, cap 300
    d.Fill(1000000, true);            // capped at 300 kbit
    EXPECT_FLOAT_EQ(300.0f, d.accumulator());
    for (int i = 0; i < 6; ++i)
      d.Leak(30);  // 3.33 kbit each; far above 1.3 x maximum
    EXPECT_NEAR(0.738f, d.drop_ratio(), 0.001f);
    EXPECT_EQ("DDDKDDDKDDDK", Pattern(&d, 12));
  }
  {
    FrameDropper d;
    d.SetRates(100, 30);
    d.Fill(8000, true);  // 64 kbit: over the maximum, under 1.3 x
    for (int i = 0; i < 3; ++i)
      d.Leak(30);  // 60.7, 57.3, 54.0
    EXPECT_NEAR(0.271f, d.drop_ratio(), 0.001f);
    EXPECT_EQ("DKKKDKKKDKKK", Pattern(&d, 12));
  }
}

TEST(FrameDropperTest, RunsOfDropsAreCappedAtFourSeconds) {
  FrameDropper d;
  d.SetRates(100, 5);  // 5 fps incoming: at most 20 drops in a row
  d.Fill(1000000, true);
  for (int i = 0; i < 70; ++i)
    d.Leak(30);
  EXPECT_NEAR(0.96f, d.drop_ratio(), 1e-4f);  // the filter's maximum
  // Unlimited, 0.96 would give runs of 24.
  EXPECT_EQ(std::string(20, 'D') + "K" + std::string(20, 'D') + "K",
            Pattern(&d, 42));
}

TEST(FrameDropperTest, BucketWindowAndCap) {
  FrameDropper d;
  d.SetRates(100, 30);
  EXPECT_FLOAT_EQ(50.0f, d.accumulator_max());  // 0.5 s of the target
  for (int i = 0; i < 10; ++i)
    d.Fill(1000000, true);
  EXPECT_FLOAT_EQ(300.0f, d.accumulator());  // 3 s of the target
  // A lower rate shrinks the bucket's content in proportion.
  d.SetRates(50, 30);
  EXPECT_FLOAT_EQ(150.0f, d.accumulator());
  EXPECT_FLOAT_EQ(25.0f, d.accumulator_max());
}

TEST(FrameDropperTest, KeyFrameCostIsSpreadOverFollowingFrames) {
  FrameDropper d;
  d.SetRates(300, 30);
  d.Fill(6250, true);  // 50 kbit of delta frame in the bucket
  // The first key frame is its own average: nothing charged now.
  d.Fill(10000, false);  // 80 kbit
  EXPECT_FLOAT_EQ(50.0f, d.accumulator());
  // The key-frame ratio is now 0.99 / 300 + 0.01 = 0.0133, so 1 / ratio is
  // above the spread of 15 frames: each of the next 15 leaks drains 80 / 15
  // kbit less than the 10 kbit of a frame interval.
  d.Leak(30);
  EXPECT_NEAR(50.0f - (10.0f - 80.0f / 15.0f), d.accumulator(), 1e-3f);
  for (int i = 1; i < 15; ++i)
    d.Leak(30);
  const float after_spread = d.accumulator();
  d.Leak(30);  // the key frame is paid off: a full interval again
  EXPECT_NEAR(std::max(0.0f, after_spread - 10.0f), d.accumulator(), 1e-3f);
}

TEST(FrameDropperTest, DisabledKeepsAndReportsInputRate) {
  FrameDropper d;
  d.SetRates(100, 30);
  d.Fill(1000000, true);
  for (int i = 0; i < 20; ++i)
    d.Leak(30);
  d.Enable(false);
  EXPECT_EQ(std::string(10, 'K'), Pattern(&d, 10));
  EXPECT_EQ(25.0f, d.ActualFrameRate(25));
  const float level = d.accumulator();
  d.Fill(1000, true);
  d.Leak(30);
  EXPECT_EQ(level, d.accumulator());
}

}  // namespace
}  // namespace webrtc
