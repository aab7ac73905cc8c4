#include "webrtc/modules/video_coding/main/source/render_timing.h"

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/source/decode_time_filter.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

TEST(DecodeTimeFilterTest, IgnoresTheFirstFiveThenKeepsTheSlotMaximum) {
  VCMDecodeTimeFilter filter;
  int64_t now = 10000;
  for (int i = 0; i < 5; ++i) {
    filter.AddDecodeTime(now - 90, now);
    now += 10;
  }
  EXPECT_EQ(0, filter.RequiredDecodeTimeMs());
  filter.AddDecodeTime(now - 5, now);
  EXPECT_EQ(5, filter.RequiredDecodeTimeMs());
  now += 300;
  filter.AddDecodeTime(now - 30, now);
  now += 300;
  EXPECT_EQ(8, filter.AddDecodeTime(now - 8, now));
  EXPECT_EQ(30, filter.RequiredDecodeTimeMs());
  // The first sample of a later second closes the open slot (its maximum
  // stamped now); ten seconds after that the old slots no longer count.
  now += 11000;
  filter.AddDecodeTime(now - 4, now);
  EXPECT_EQ(30, filter.RequiredDecodeTimeMs());
  now += 11000;
  filter.AddDecodeTime(now - 4, now);
  EXPECT_EQ(4, filter.RequiredDecodeTimeMs());
}

class RenderTimingTest : public ::testing::Test {
 protected:
  RenderTimingTest() : clock_(1000000000), timing_(&clock_) {}
  SimulatedClock clock_;
  VCMRenderTiming timing_;
};

TEST_F(RenderTimingTest, TargetIsJitterDecodeAndRenderOrTheMinimumPlayout) {
  EXPECT_EQ(10u, timing_.TargetDelayMs());  // render delay alone
  timing_.SetJitterMs(50);
  EXPECT_EQ(60u, timing_.TargetDelayMs());
  EXPECT_EQ(50u, timing_.CurrentDelayMs());  // a first jitter value is taken
  timing_.set_min_playout_delay(100);
  EXPECT_EQ(100u, timing_.TargetDelayMs());
  timing_.set_render_delay(70);
  EXPECT_EQ(120u, timing_.TargetDelayMs());
}

TEST_F(RenderTimingTest, CurrentDelaySlewsAtMostOneHundredMsPerSecond) {
  timing_.SetJitterMs(100);  // current 100
  timing_.set_render_delay(0);
  timing_.SetJitterMs(200);  // target 200
  ASSERT_EQ(100u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(0u);  // no time since the last: nothing
  EXPECT_EQ(100u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(3000u);
  EXPECT_EQ(103u, timing_.CurrentDelayMs());  // 100 * 3000 / 90000
  timing_.AdjustCurrentDelay(6000u);
  EXPECT_EQ(106u, timing_.CurrentDelayMs());
  // Under 900 ticks nothing moves and the timestamp is not kept.
  timing_.AdjustCurrentDelay(6800u);
  EXPECT_EQ(106u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(6900u);
  EXPECT_EQ(107u, timing_.CurrentDelayMs());  // 900 ticks from 6000
}

TEST_F(RenderTimingTest, SlewAcrossTheTimestampWrap) {
  timing_.set_render_delay(0);
  timing_.AdjustCurrentDelay(0xFFFFF000u);  // current 0: takes the target
  timing_.SetJitterMs(100);
  timing_.SetJitterMs(300);
  ASSERT_EQ(100u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(0x0B00u);  // 4096 + 2816 ticks
  EXPECT_EQ(107u, timing_.CurrentDelayMs());
  timing_.SetJitterMs(0);
  timing_.AdjustCurrentDelay(0x0B00u + 90000);  // one second: -100
  EXPECT_EQ(7u, timing_.CurrentDelayMs());
}

TEST_F(RenderTimingTest, LateDecodeRaisesTheDelayUpToTheTarget) {
  timing_.SetJitterMs(20);  // current 20, target 30
  const int64_t render = 5000;
  // Latest start: render - decode (0) - render delay (10) = 4990.
  timing_.AdjustCurrentDelay(render, 4995);
  EXPECT_EQ(25u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(render, 4980);  // early: nothing
  EXPECT_EQ(25u, timing_.CurrentDelayMs());
  timing_.AdjustCurrentDelay(render, 5020);  // 30 late, capped at 30
  EXPECT_EQ(30u, timing_.CurrentDelayMs());
}

TEST_F(RenderTimingTest, RenderTimeAndWait) {
  timing_.SetJitterMs(40);
  const int64_t now = clock_.TimeInMilliseconds();
  // No timestamp learnt: now plus the current delay.
  EXPECT_EQ(now + 40, timing_.RenderTimeFor(90000, now));
  timing_.set_min_playout_delay(70);
  EXPECT_EQ(now + 70, timing_.RenderTimeFor(90000, now));
  EXPECT_EQ(50u, timing_.MaxWaitMs(now + 60, now));  // minus render delay 10
  EXPECT_EQ(0u, timing_.MaxWaitMs(now + 5, now));
  timing_.OnTimestampArrival(90000, now);
  EXPECT_EQ(now + 70, timing_.RenderTimeFor(90000, now + 3));
}

TEST_F(RenderTimingTest, CountsFramesThatMissedTheirRenderTime) {
  const int64_t now = clock_.TimeInMilliseconds();
  EXPECT_EQ(0, timing_.RecordDecodeTime(0, now - 5, now, now + 100));
  EXPECT_EQ(0, timing_.RecordDecodeTime(0, now - 5, now, now + 5));
  EXPECT_EQ(2, timing_.decoded_frames());
  EXPECT_EQ(1, timing_.late_frames());
  int last, max_decode, current, target, jitter, min_playout, render;
  timing_.TimingSnapshot(&last, &max_decode, &current, &target, &jitter,
                         &min_playout, &render);
  EXPECT_EQ(5, last);
  EXPECT_EQ(0, max_decode);  // still among the ignored first samples
  EXPECT_EQ(10, render);
}

}  // namespace
}  // namespace webrtc
