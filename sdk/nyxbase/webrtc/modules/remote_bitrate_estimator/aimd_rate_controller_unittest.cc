#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_controller.h"

#include <math.h>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

RateControlSignal Signal(UsageState state, uint32_t incoming_bps) {
  return RateControlSignal(state, incoming_bps, 1.0);
}

// A controller whose estimate became valid at |bitrate_bps| through five
// seconds of that incoming rate, at time 5002.
void InitializeAt(AimdRateController* control, uint32_t bitrate_bps) {
  control->Update(Signal(kBwNormal, bitrate_bps), 1);
  control->Update(Signal(kBwNormal, bitrate_bps), 5002);
  ASSERT_TRUE(control->ValidEstimate());
  ASSERT_EQ(bitrate_bps, control->LatestEstimate());
}

TEST(AimdRateControllerTest, EstimateBecomesValidAfterFiveSecondsOfIncomingData) {
  AimdRateController control(10000);
  EXPECT_EQ(30000000u, control.UpdateBandwidthEstimate(0));  // no signal yet
  // An incoming rate of 0 never starts the timer.
  control.Update(Signal(kBwNormal, 0), 0);
  control.Update(Signal(kBwNormal, 0), 20000);
  EXPECT_FALSE(control.ValidEstimate());
  // Before the estimate is valid a normal signal changes nothing.
  EXPECT_EQ(30000000u, control.UpdateBandwidthEstimate(20000));

  control.Update(Signal(kBwNormal, 500000), 21000);
  control.Update(Signal(kBwNormal, 500000), 26000);  // 5000 ms: not yet
  EXPECT_FALSE(control.ValidEstimate());
  control.Update(Signal(kBwNormal, 500000), 26001);
  EXPECT_TRUE(control.ValidEstimate());
  EXPECT_EQ(500000u, control.LatestEstimate());
}

TEST(AimdRateControllerTest, OveruseCutsToEightyFivePercentOfIncoming) {
  AimdRateController control(10000);
  control.Update(Signal(kBwOverusing, 1000000), 1000);
  EXPECT_EQ(850000u, control.UpdateBandwidthEstimate(1000));
  EXPECT_TRUE(control.near_max());
  EXPECT_FLOAT_EQ(1000.0f, control.avg_max_bitrate_kbps());
  // A cut does not make the estimate valid.
  EXPECT_FALSE(control.ValidEstimate());

  // Below the minimum the estimate is the minimum; the average stays.
  AimdRateController low(50000);
  low.Update(Signal(kBwOverusing, 30000), 1000);
  EXPECT_EQ(50000u, low.UpdateBandwidthEstimate(1000));
  EXPECT_FLOAT_EQ(-1.0f, low.avg_max_bitrate_kbps());
  EXPECT_FALSE(low.near_max());
}

TEST(AimdRateControllerTest, PendingOveruseIsKeptUntilActedOn) {
  AimdRateController control(10000);
  control.Update(Signal(kBwOverusing, 1000000), 1000);
  // A later normal signal only refreshes the incoming rate.
  control.Update(Signal(kBwNormal, 800000), 1010);
  EXPECT_EQ(680000u, control.UpdateBandwidthEstimate(1010));
}

TEST(AimdRateControllerTest, IncreaseIsAdditiveNearTheMaximumAndMultiplicativeFarFromIt) {
  struct {
    const char* trials;
    uint32_t additive;
    uint32_t half;
  } cases[] = {{nullptr, 8333, 4166},
               {"WebRTC-AdaptiveBweThreshold/Enabled-0.01,0.00018/", 4166, 2083}};
  for (const auto& c : cases) {
    field_trial::InitFieldTrialsFromString(c.trials);
    AimdRateController control(10000);
    InitializeAt(&control, 1000000);
    // 33333 bits per frame in 4 packets; rtt 200 + 100 ms response time.
    EXPECT_EQ(c.additive, control.AdditiveRateIncrease(10300, 10000, 300));
    // Half the response time, half the step.
    EXPECT_EQ(c.half, control.AdditiveRateIncrease(10150, 10000, 300));
    // Never below 1000 bps: no time passed, or no change recorded yet.
    EXPECT_EQ(1000u, control.AdditiveRateIncrease(10000, 10000, 300));
    EXPECT_EQ(1000u, control.AdditiveRateIncrease(10000, 0, 300));
    // 8 % per second, at most one second counted.
    EXPECT_EQ(80000u, control.MultiplicativeRateIncrease(11000, 10000, 1000000));
    EXPECT_EQ(80000u, control.MultiplicativeRateIncrease(15000, 10000, 1000000));
    EXPECT_EQ(1000u, control.MultiplicativeRateIncrease(10000, 10000, 1000000));
    field_trial::InitFieldTrialsFromString(nullptr);
  }
}

TEST(AimdRateControllerTest, EstimateFarAboveIncomingIsHeld) {
  AimdRateController control(10000);
  control.Update(Signal(kBwNormal, 300000), 1000);
  // The first change adds the smallest increase.
  control.SetEstimate(600000, 2000);
  EXPECT_EQ(601000u, control.LatestEstimate());
  // 8 % more would exceed 1.5 x 300000: the estimate stays and the change
  // time moves to now.
  control.Update(Signal(kBwNormal, 300000), 3000);
  EXPECT_EQ(601000u, control.UpdateBandwidthEstimate(3000));
  EXPECT_FALSE(control.TimeToReduceFurther(3199, 600000));
  EXPECT_TRUE(control.TimeToReduceFurther(3200, 600000));
}

TEST(AimdRateControllerTest, FeedbackIntervalKeepsReportsNearFivePercent) {
  struct {
    uint32_t bitrate;
    int64_t interval;
  } cases[] = {{5000, 1000}, {10000, 1000}, {20000, 640}, {32000, 400},
               {64000, 200}, {1000000, 200}};
  for (const auto& c : cases) {
    AimdRateController control(1000);
    InitializeAt(&control, c.bitrate);
    EXPECT_EQ(c.interval, control.GetFeedbackInterval()) << c.bitrate;
  }
}

TEST(AimdRateControllerTest, ReductionIntervalIsTheRttWithinTenAndTwoHundredMs) {
  struct {
    int64_t rtt;
    int64_t interval;
  } cases[] = {{500, 200}, {5, 10}, {50, 50}};
  for (const auto& c : cases) {
    AimdRateController control(10000);
    control.SetRtt(c.rtt);
    control.Update(Signal(kBwOverusing, 1000000), 1000);
    control.UpdateBandwidthEstimate(1000);  // a change at 1000
    EXPECT_FALSE(control.TimeToReduceFurther(1000 + c.interval - 1, 1000000));
    EXPECT_TRUE(control.TimeToReduceFurther(1000 + c.interval, 1000000));
  }
  // Once valid, an estimate more than twice the incoming rate may be cut at
  // once.
  AimdRateController valid(10000);
  InitializeAt(&valid, 1000000);
  valid.Update(Signal(kBwOverusing, 1000000), 6000);
  valid.UpdateBandwidthEstimate(6000);  // 850000
  EXPECT_TRUE(valid.TimeToReduceFurther(6001, 400000));   // 450000 > 420000
  EXPECT_FALSE(valid.TimeToReduceFurther(6001, 420000));  // 430000 < 441000
}

TEST(AimdRateControllerTest, UnderuseHoldsAndNormalIncreasesAgain) {
  AimdRateController control(10000);
  InitializeAt(&control, 1000000);
  control.Update(Signal(kBwUnderusing, 1000000), 6000);
  EXPECT_EQ(1000000u, control.UpdateBandwidthEstimate(6000));
  // Hold → increase takes the change time now; multiplicative while the
  // maximum is unknown.
  control.Update(Signal(kBwNormal, 1000000), 7000);
  EXPECT_EQ(1001000u, control.UpdateBandwidthEstimate(7000));
  control.Update(Signal(kBwNormal, 1000000), 7500);
  const uint32_t expected = 1001000u + static_cast<uint32_t>(1001000 * (pow(1.08, 0.5) - 1));
  EXPECT_EQ(expected, control.UpdateBandwidthEstimate(7500));
  // Without a new signal the estimate does not move.
  EXPECT_EQ(expected, control.UpdateBandwidthEstimate(8000));
}

TEST(AimdRateControllerTest, IncomingFarAboveTheAverageMaximumForgetsIt) {
  AimdRateController control(10000);
  InitializeAt(&control, 1000000);
  control.Update(Signal(kBwOverusing, 1000000), 6000);
  EXPECT_EQ(850000u, control.UpdateBandwidthEstimate(6000));
  ASSERT_TRUE(control.near_max());
  // Average 1000 kbps, deviation sqrt(0.4 x 1000) = 20: 1100 kbps is
  // beyond three deviations.
  control.Update(Signal(kBwNormal, 1100000), 7000);
  control.UpdateBandwidthEstimate(7000);
  EXPECT_FALSE(control.near_max());
  EXPECT_FLOAT_EQ(-1.0f, control.avg_max_bitrate_kbps());
}

}  // namespace
}  // namespace webrtc
