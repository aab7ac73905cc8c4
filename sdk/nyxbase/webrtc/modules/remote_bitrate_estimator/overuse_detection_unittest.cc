#include <math.h>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_threshold_detector.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

// Installs a trial string for one test.
class ScopedTrials {
 public:
  explicit ScopedTrials(const char* trials) {
    field_trial::InitFieldTrialsFromString(trials);
  }
  ~ScopedTrials() { field_trial::InitFieldTrialsFromString(nullptr); }
};

TEST(OveruseEstimatorTest, FirstUpdateFollowsTheKalmanGainWithoutSizeChange) {
  // With no size change (h = 0) the slope row drops out: the offset's gain
  // is E11 / (noise variance + E11), with E11 = 0.1 + 0.01 after the
  // process noise, and the noise first moves by one step of its filter.
  OveruseEstimator estimator((OveruseFilterOptions()));
  estimator.Update(15, 10.0, 0, kBwNormal);  // 5 ms later than sent
  const double residual = 5.0;
  const double beta = pow(0.99, 10.0 * 30 / 1000);
  const double avg = (1 - beta) * residual;
  const double var = beta * 50 + (1 - beta) * (avg - residual) * (avg - residual);
  const double e11 = 0.1 + 0.01;
  EXPECT_NEAR(var, estimator.noise_variance(), 1e-12);
  EXPECT_NEAR(e11 / (var + e11) * residual, estimator.offset(), 1e-12);
  EXPECT_DOUBLE_EQ(8.0 / 512.0, estimator.slope());
  EXPECT_EQ(1u, estimator.num_of_deltas());
}

TEST(OveruseEstimatorTest, OffsetFollowsAGrowingQueueAndNoiseOnlyMovesWhenStable) {
  OveruseEstimator rising((OveruseFilterOptions()));
  OveruseEstimator overusing((OveruseFilterOptions()));
  double offsets[4] = {0, 0, 0, 0};
  for (int i = 0; i < 400; ++i) {
    rising.Update(35, 33.0, 0, kBwNormal);
    overusing.Update(35, 33.0, 0, kBwOverusing);
    if (i % 100 == 99)
      offsets[i / 100] = rising.offset();
  }
  // Each group arrives 2 ms later than sent: the offset climbs towards 2
  // and does not overshoot.
  EXPECT_GT(offsets[0], 0.5);
  EXPECT_GT(offsets[1], offsets[0]);
  EXPECT_GT(offsets[3], 1.8);
  EXPECT_LT(offsets[3], 2.001);
  // Outside the normal state the noise estimate keeps its start value.
  EXPECT_DOUBLE_EQ(50.0, overusing.noise_variance());
  EXPECT_LT(rising.noise_variance(), 50.0);
}

TEST(OveruseEstimatorTest, NoiseNeverBelowOneAndDeltaCountStopsAtThousand) {
  OveruseEstimator estimator((OveruseFilterOptions()));
  for (int i = 0; i < 1500; ++i)
    estimator.Update(33, 33.0, 0, kBwNormal);
  EXPECT_EQ(1000u, estimator.num_of_deltas());
  EXPECT_DOUBLE_EQ(1.0, estimator.noise_variance());
  EXPECT_NEAR(0.0, estimator.offset(), 1e-6);
}

TEST(OveruseEstimatorTest, OutlierMovesTheNoiseOnlyByThreeDeviations) {
  OveruseEstimator spike((OveruseFilterOptions()));
  spike.Update(1033, 33.0, 0, kBwNormal);  // one group 1 s late
  const double limit = 3 * sqrt(50.0);
  const double beta = pow(0.99, 33.0 * 30 / 1000);
  const double avg = (1 - beta) * limit;
  EXPECT_NEAR(beta * 50 + (1 - beta) * (avg - limit) * (avg - limit),
              spike.noise_variance(), 1e-9);
}

TEST(OveruseThresholdDetectorTest, OveruseNeedsTimeTwoDeltasAndANonFallingOffset) {
  struct {
    const char* trials;
    int deltas_to_overuse;  // ts_delta 5 ms: time starts at 2.5, +5 per delta
  } cases[] = {
      {nullptr, 21},                             // > 100 ms after 21 deltas
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.00018/", 3},  // > 10 ms
  };
  for (const auto& c : cases) {
    ScopedTrials trials(c.trials);
    OveruseThresholdDetector detector((OveruseFilterOptions()));
    // offset 1 over 60 deltas: T = 60, far above the threshold (and more
    // than 15 above it, so the adaptive threshold stays put).
    int64_t now_ms = 1000;
    for (int i = 1; i < c.deltas_to_overuse; ++i) {
      EXPECT_EQ(kBwNormal, detector.Detect(1.0, 5.0, 60, now_ms += 5)) << i;
    }
    EXPECT_EQ(kBwOverusing, detector.Detect(1.0, 5.0, 60, now_ms += 5));
    EXPECT_EQ(kBwOverusing, detector.State());
  }

  // A falling offset holds the state back even when time has run out.
  OveruseThresholdDetector falling((OveruseFilterOptions()));
  double offset = 10.0;
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(kBwNormal, falling.Detect(offset -= 0.01, 5.0, 60, 1000 + i));
  EXPECT_EQ(kBwOverusing, falling.Detect(offset, 5.0, 60, 2000));
}

// One long delta above the threshold holds more than enough over-use time,
// but a single delta is no trend: only the second one in a row declares it.
TEST(OveruseThresholdDetectorTest, OneLongDeltaAloneIsNoOveruse) {
  for (const char* trials :
       {static_cast<const char*>(nullptr),
        "WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.00018/"}) {
    SCOPED_TRACE(trials ? trials : "no trial");
    ScopedTrials scoped(trials);
    OveruseThresholdDetector detector((OveruseFilterOptions()));
    // 300 ms: time over-using starts at 150, past either time threshold.
    EXPECT_EQ(kBwNormal, detector.Detect(1.0, 300.0, 60, 1000));
    EXPECT_EQ(kBwOverusing, detector.Detect(1.0, 5.0, 60, 1005));
    // A delta back under the threshold restarts the count.
    EXPECT_EQ(kBwNormal, detector.Detect(0.0, 5.0, 60, 1010));
    EXPECT_EQ(kBwNormal, detector.Detect(1.0, 300.0, 60, 1310));
  }
}

TEST(OveruseThresholdDetectorTest, StatesFollowTheScaledOffset) {
  OveruseThresholdDetector detector((OveruseFilterOptions()));
  // Fewer than two deltas: normal is answered, the stored state stays.
  EXPECT_EQ(kBwNormal, detector.Detect(-10.0, 5.0, 1, 0));
  // T = min(deltas, 60) x offset against 12.5.
  EXPECT_EQ(kBwUnderusing, detector.Detect(-0.5, 5.0, 30, 10));  // T = -15
  EXPECT_EQ(kBwNormal, detector.Detect(-10.0, 5.0, 1, 20));
  EXPECT_EQ(kBwUnderusing, detector.State());
  EXPECT_EQ(kBwNormal, detector.Detect(-0.2, 5.0, 60, 30));      // T = -12
  EXPECT_EQ(kBwNormal, detector.Detect(-0.1, 5.0, 200, 40));      // T = -6
  EXPECT_EQ(kBwUnderusing, detector.Detect(-0.25, 5.0, 200, 50)); // T = -15
  EXPECT_EQ(kBwNormal, detector.Detect(12.5 / 60, 5.0, 200, 60));  // T = 12.5
}

TEST(OveruseThresholdDetectorTest, AdaptiveThresholdMovesTowardsTheOffset) {
  {
    ScopedTrials trials(nullptr);
    OveruseThresholdDetector fixed((OveruseFilterOptions()));
    fixed.Detect(10.0, 5.0, 2, 0);
    fixed.Detect(10.0, 5.0, 2, 100);
    EXPECT_DOUBLE_EQ(12.5, fixed.threshold());
  }
  ScopedTrials trials("WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.00018/");
  {
    OveruseThresholdDetector up((OveruseFilterOptions()));
    up.Detect(10.0, 5.0, 2, 0);  // T = 20; first call only starts the clock
    EXPECT_DOUBLE_EQ(12.5, up.threshold());
    up.Detect(10.0, 5.0, 2, 100);
    EXPECT_NEAR(12.5 + 0.01 * 7.5 * 100, up.threshold(), 1e-9);
  }
  {
    // |T| = 30 is more than 15 above 12.5: no adaptation, but the clock
    // moves, so the next step only counts 100 ms.
    OveruseThresholdDetector spike((OveruseFilterOptions()));
    spike.Detect(15.0, 5.0, 2, 0);
    spike.Detect(15.0, 5.0, 2, 100);
    EXPECT_DOUBLE_EQ(12.5, spike.threshold());
    spike.Detect(10.0, 5.0, 2, 200);
    EXPECT_NEAR(20.0, spike.threshold(), 1e-9);
  }
  {
    // Down with k_down, and never below 6.
    OveruseThresholdDetector down((OveruseFilterOptions()));
    down.Detect(0.0, 5.0, 2, 0);
    down.Detect(0.0, 5.0, 2, 1000);
    EXPECT_NEAR(12.5 - 0.00018 * 12.5 * 1000, down.threshold(), 1e-9);
    down.Detect(0.0, 5.0, 2, 100000);
    EXPECT_DOUBLE_EQ(6.0, down.threshold());
  }
}

TEST(OveruseThresholdDetectorTest, TrialValueIsParsedStrictly) {
  struct {
    const char* trials;
    bool enabled;
    double k_up;  // seen through one adaptation step of 100 ms at T = 20
  } cases[] = {
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.00018/", true, 0.01},
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.02,0.001/", true, 0.02},
      {"WebRTC-AdaptiveBweThreshold/Enabled-0.05/", true, 0.01},  // one number
      {"WebRTC-AdaptiveBweThreshold/Enabled/", false, 0},  // too short
      {"WebRTC-AdaptiveBweThreshold/Disabled-0.5,0.1/", false, 0},
      {"Other/Enabled-0.5,0.1/", false, 0},
  };
  for (const auto& c : cases) {
    ScopedTrials trials(c.trials);
    EXPECT_EQ(c.enabled, IsAdaptiveThresholdTrialEnabled()) << c.trials;
    OveruseThresholdDetector detector((OveruseFilterOptions()));
    detector.Detect(10.0, 5.0, 2, 0);
    detector.Detect(10.0, 5.0, 2, 100);
    const double expected = c.enabled ? 12.5 + c.k_up * 7.5 * 100 : 12.5;
    EXPECT_NEAR(expected, detector.threshold(), 1e-9) << c.trials;
  }
}

}  // namespace
}  // namespace webrtc
