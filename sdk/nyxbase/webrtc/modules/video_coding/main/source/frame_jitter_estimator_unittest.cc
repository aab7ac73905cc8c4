#include "webrtc/modules/video_coding/main/source/frame_jitter_estimator.h"

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/source/frame_delay_meter.h"
#include "webrtc/modules/video_coding/main/source/round_trip_filter.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

TEST(FrameDelayMeterTest, DelayIsArrivalSpacingMinusTimestampSpacing) {
  VCMFrameDelayMeter meter(0);
  int64_t delay = -1;
  EXPECT_TRUE(meter.MeasureDelay(3000, &delay, 1000));
  EXPECT_EQ(0, delay);
  EXPECT_TRUE(meter.MeasureDelay(6000, &delay, 1033));  // 33.3 ms → 33
  EXPECT_EQ(0, delay);
  EXPECT_TRUE(meter.MeasureDelay(9000, &delay, 1086));  // 20 ms late
  EXPECT_EQ(20, delay);
  // An older frame (no wrap) is reordered and teaches nothing.
  EXPECT_FALSE(meter.MeasureDelay(7000, &delay, 1090));
  EXPECT_EQ(0, delay);
  EXPECT_TRUE(meter.MeasureDelay(12000, &delay, 1119));
  EXPECT_EQ(0, delay);
}

TEST(FrameDelayMeterTest, ForwardWrapOfTheTimestamp) {
  VCMFrameDelayMeter meter(0);
  int64_t delay = -1;
  EXPECT_TRUE(meter.MeasureDelay(0xFFFFFFFFu - 295, &delay, 500));
  // 496 ticks = 5.51 ms, 6 after rounding.
  EXPECT_TRUE(meter.MeasureDelay(200, &delay, 510));
  EXPECT_EQ(10 - 6, delay);
}

TEST(RoundTripFilterTest, IgnoresLeadingZerosAndCapsAt3000) {
  VCMRoundTripFilter filter;
  filter.AddSample(0);
  EXPECT_EQ(0, filter.FilteredRttMs());
  filter.AddSample(5000);
  EXPECT_EQ(3000, filter.FilteredRttMs());
  filter.AddSample(0);  // after a real sample a zero counts
  EXPECT_EQ(3000, filter.FilteredRttMs());
}

TEST(RoundTripFilterTest, FiveSamplesOfAJumpRecentreTheFilter) {
  VCMRoundTripFilter filter;
  for (int i = 0; i < 20; ++i)
    filter.AddSample(300);
  EXPECT_EQ(300, filter.FilteredRttMs());
  // Far below the settled average: four wait, the fifth moves the filter
  // onto their short statistics (the largest of them).
  for (int i = 0; i < 4; ++i) {
    filter.AddSample(100 + i);
    EXPECT_EQ(300, filter.FilteredRttMs()) << i;
  }
  filter.AddSample(104);
  EXPECT_EQ(104, filter.FilteredRttMs());
}

TEST(RoundTripFilterTest, FiveSamplesBelowAStaleMaximumRecentreIt) {
  VCMRoundTripFilter filter;
  for (int i = 0; i < 20; ++i)
    filter.AddSample(i % 2 ? 110 : 100);
  EXPECT_EQ(110, filter.FilteredRttMs());
  // A lone spike is held back by the jump check but leaves its maximum.
  filter.AddSample(300);
  EXPECT_EQ(300, filter.FilteredRttMs());
  // Ordinary samples now sit far below the maximum: after five of them the
  // maximum is theirs again.
  const int64_t normal[] = {104, 106, 103, 107, 105};
  for (int i = 0; i < 4; ++i) {
    filter.AddSample(normal[i]);
    EXPECT_EQ(300, filter.FilteredRttMs()) << i;
  }
  filter.AddSample(normal[4]);
  EXPECT_EQ(107, filter.FilteredRttMs());
}

class SwitchableEstimator : public VCMFrameJitterEstimator {
 public:
  explicit SwitchableEstimator(const Clock* clock)
      : VCMFrameJitterEstimator(clock) {}
  bool low_rate = false;

 protected:
  bool LowRateExperimentEnabled() override { return low_rate; }
};

TEST(FrameJitterEstimatorTest, StartupAverageFromTheFirstFiveSizes) {
  SimulatedClock clock(1000000);
  VCMFrameJitterEstimator estimator(&clock);
  for (uint32_t size : {1000u, 2000u, 3000u, 4000u, 5000u})
    estimator.AddFrameSample(0, size, false);
  estimator.AddFrameSample(0, 100, false);
  // Mean 3000, then the sixth sample filtered in with phi 0.97.
  EXPECT_NEAR(0.97 * 3000 + 0.03 * 100, estimator.average_frame_size(), 1e-9);
}

TEST(FrameJitterEstimatorTest, OneKalmanStep) {
  SimulatedClock clock(1000000);
  VCMFrameJitterEstimator estimator(&clock);
  estimator.AddFrameSample(0, 1000, false);  // only stored
  EXPECT_DOUBLE_EQ(1.0 / 64000, estimator.slope());
  estimator.AddFrameSample(10, 2000, false);
  // By hand: the first noise sample has weight 1 (variance = 9.984375^2);
  // gain from covariance [[1e-4 + 2.5e-10, 0], [0, 100 + 1e-10]],
  // deltaFS 1000, maximum frame size 2000.
  EXPECT_NEAR(99.687744140625, estimator.noise_variance(), 1e-9);
  EXPECT_NEAR(0.0005082600702729816, estimator.slope(), 1e-12);
  EXPECT_NEAR(0.49263383868887745, estimator.offset(), 1e-9);
}

TEST(FrameJitterEstimatorTest, RetransmissionsAddTheRoundTrip) {
  SimulatedClock clock(1000000);
  SwitchableEstimator estimator(&clock);
  estimator.SetRttMs(100);
  const int base = estimator.JitterMs(1.0);
  estimator.NoteRetransmittedFrame();
  estimator.NoteRetransmittedFrame();
  EXPECT_EQ(base, estimator.JitterMs(1.0));  // below the limit of 3
  estimator.NoteRetransmittedFrame();
  EXPECT_EQ(base + 100, estimator.JitterMs(1.0));
  EXPECT_EQ(base, estimator.JitterMs(0.0));
  estimator.ResetNackCount();
  EXPECT_EQ(base, estimator.JitterMs(1.0));
}


// Until a round trip is measured, retransmitted frames still get room for
// one: 100 ms, replaced by the first measurement and assumed again after a
// reset (which forgets the measurements).
TEST(FrameJitterEstimatorTest, RetransmissionsBeforeAMeasuredRoundTrip) {
  SimulatedClock clock(1000000);
  SwitchableEstimator estimator(&clock);
  const int base = estimator.JitterMs(1.0);
  for (int i = 0; i < 3; ++i)
    estimator.NoteRetransmittedFrame();
  EXPECT_EQ(base + 100, estimator.JitterMs(1.0));
  EXPECT_EQ(base, estimator.JitterMs(0.0));
  estimator.SetRttMs(0);  // "not known yet" is no measurement
  EXPECT_EQ(base + 100, estimator.JitterMs(1.0));
  estimator.SetRttMs(40);
  EXPECT_EQ(base + 40, estimator.JitterMs(1.0));
  estimator.Reset();
  for (int i = 0; i < 3; ++i)
    estimator.NoteRetransmittedFrame();
  EXPECT_EQ(estimator.JitterMs(1.0) - estimator.JitterMs(0.0), 100);
}
TEST(FrameJitterEstimatorTest, LowFrameRatesReduceTheJitter) {
  struct Case {
    int64_t interval_us;
    double share;  // of the full jitter
  } cases[] = {
      {250000, 0.0},   // 4 fps
      {133333, 0.5},   // 7.5 fps
      {33333, 1.0},    // 30 fps: untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval_us);
    SimulatedClock clock(1000000);
    SwitchableEstimator estimator(&clock);
    for (int i = 0; i < 40; ++i) {
      estimator.AddFrameSample((i % 3) * 15, 1000 + (i % 5) * 400, false);
      clock.AdvanceTimeMicroseconds(c.interval_us);
    }
    const int full = estimator.JitterMs(1.0);
    ASSERT_GT(full, 10);
    estimator.low_rate = true;
    EXPECT_NEAR(c.share * full, estimator.JitterMs(1.0), 1.0);
  }
}

TEST(FrameJitterEstimatorTest, LowRateFollowsTheFieldTrial) {
  struct Case {
    const char* trials;
    bool reduced;
  } cases[] = {
      {nullptr, true},
      {"WebRTC-ReducedJitterDelay/Enabled/", true},
      {"WebRTC-ReducedJitterDelay/Disabled/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trials ? c.trials : "none");
    field_trial::InitFieldTrialsFromString(c.trials);
    SimulatedClock clock(1000000);
    VCMFrameJitterEstimator estimator(&clock);
    for (int i = 0; i < 10; ++i) {
      estimator.AddFrameSample(i % 2 ? 30 : 0, 1000, false);
      clock.AdvanceTimeMilliseconds(250);  // 4 fps
    }
    EXPECT_EQ(c.reduced, estimator.JitterMs(1.0) == 0);
  }
  field_trial::InitFieldTrialsFromString(nullptr);
}

}  // namespace
}  // namespace webrtc
