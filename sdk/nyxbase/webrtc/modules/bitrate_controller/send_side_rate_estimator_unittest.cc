#include "webrtc/modules/bitrate_controller/send_side_rate_estimator.h"

#include <math.h>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

struct Estimate {
  uint32_t bitrate;
  uint8_t loss;
  int64_t rtt;
};

Estimate Current(const SendSideRateEstimator& e) {
  Estimate r;
  e.CurrentEstimate(&r.bitrate, &r.loss, &r.rtt);
  return r;
}

// An estimator past its 2 s start phase at |bitrate|, with one loss-free
// report of 20 packets at 1000 ms and time now at 4000 ms.
void PastStartPhase(SendSideRateEstimator* e, uint32_t bitrate) {
  e->UpdateReceiverBlock(0, 50, 20, 1000);
  e->SetSendBitrate(bitrate);
}

TEST(SendSideRateEstimatorTest, LossFractionWaitsForTwentyPackets) {
  SendSideRateEstimator e;
  e.SetSendBitrate(300000);
  e.UpdateReceiverBlock(0, 100, 10, 1000);
  e.UpdateReceiverBlock(0, 100, 9, 1100);
  EXPECT_EQ(0, Current(e).loss);
  EXPECT_EQ(100, Current(e).rtt);
  // The twentieth packet folds all three reports: 255 x 1 / 20.
  e.UpdateReceiverBlock(255, 120, 1, 1200);
  EXPECT_EQ(12, Current(e).loss);
  EXPECT_EQ(120, Current(e).rtt);
  // A report of 0 packets keeps the fraction and still updates.
  e.UpdateReceiverBlock(0, 130, 0, 1300);
  EXPECT_EQ(12, Current(e).loss);
  EXPECT_EQ(130, Current(e).rtt);
}

TEST(SendSideRateEstimatorTest, StartPhaseTrustsTheReceiverEstimate) {
  SendSideRateEstimator e;
  e.SetSendBitrate(300000);
  e.UpdateReceiverEstimate(1500000);
  // Capping only lowers: 300000 stays until the next update.
  EXPECT_EQ(300000u, Current(e).bitrate);
  e.UpdateEstimate(500);  // no report yet: still the start phase
  EXPECT_EQ(1500000u, Current(e).bitrate);
  // Bounded by the configured maximum.
  SendSideRateEstimator limited;
  limited.SetMinMaxBitrate(10000, 1000000);
  limited.SetSendBitrate(300000);
  limited.UpdateReceiverEstimate(1500000);
  limited.UpdateEstimate(500);
  EXPECT_EQ(1000000u, Current(limited).bitrate);
  // After the start phase the receiver estimate only caps the slow ramp.
  SendSideRateEstimator late;
  PastStartPhase(&late, 300000);
  late.UpdateReceiverEstimate(1500000);
  late.UpdateEstimate(4000);
  EXPECT_EQ(static_cast<uint32_t>(300000 * 1.08 + 0.5) + 1000, Current(late).bitrate);
}

TEST(SendSideRateEstimatorTest, LossDecidesBetweenIncreaseHoldAndDecrease) {
  struct {
    uint8_t loss;
    uint32_t expected;
  } cases[] = {
      {0, 109000},   // 100000 x 1.08 + 1000
      {5, 109000},
      {6, 100000},
      {26, 100000},
      {27, static_cast<uint32_t>(100000.0 * (512 - 27) / 512)},
      {128, 75000},  // 3/4
  };
  for (const auto& c : cases) {
    SendSideRateEstimator e;
    e.UpdateReceiverBlock(0, 0, 20, 1000);
    e.SetSendBitrate(100000);
    // A 20-packet report with this loss, past the start phase; rtt 0 so
    // TFRC gives no floor.
    e.UpdateReceiverBlock(c.loss, 0, 20, 4000);
    EXPECT_EQ(c.expected, Current(e).bitrate) << int(c.loss);
  }
}

TEST(SendSideRateEstimatorTest, IncreaseStartsFromTheSmallestRateOfTheLastSecond) {
  SendSideRateEstimator e;
  PastStartPhase(&e, 100000);
  e.UpdateEstimate(4000);
  const uint32_t first = Current(e).bitrate;
  EXPECT_EQ(109000u, first);
  // Within the second the base stays 100000: updates do not compound.
  e.UpdateEstimate(4500);
  EXPECT_EQ(109000u, Current(e).bitrate);
  e.UpdateEstimate(4999);
  EXPECT_EQ(109000u, Current(e).bitrate);
  // 100000 entered at 4000 leaves the window at 5000.
  e.UpdateEstimate(5000);
  EXPECT_EQ(static_cast<uint32_t>(109000 * 1.08 + 0.5) + 1000, Current(e).bitrate);
}

TEST(SendSideRateEstimatorTest, DecreasesAreSpacedByThreeHundredMsPlusRtt) {
  SendSideRateEstimator e;
  e.UpdateReceiverBlock(0, 100, 20, 1000);
  e.SetSendBitrate(1000000);
  e.UpdateReceiverBlock(128, 100, 20, 4000);
  const uint32_t once = Current(e).bitrate;
  EXPECT_EQ(750000u, once);
  e.UpdateReceiverBlock(128, 100, 20, 4399);  // 399 < 400 ms
  EXPECT_EQ(once, Current(e).bitrate);
  e.UpdateReceiverBlock(128, 100, 20, 4400);
  EXPECT_EQ(562500u, Current(e).bitrate);
}

TEST(SendSideRateEstimatorTest, DecreaseStopsAtTheTcpFriendlyRate) {
  // RFC 5348 with s = 1000 bytes, b = 1, t_RTO = 4 R, computed here from the
  // equation itself: rtt 10 ms at loss 27/256 allows about 1.3 Mbit/s.
  const double R = 0.01;
  const double p = 27.0 / 255;
  const double X = 1000 / (R * sqrt(2 * p / 3) +
                           4 * R * 3 * sqrt(3 * p / 8) * p * (1 + 32 * p * p));
  const uint32_t tfrc = static_cast<uint32_t>(X * 8);
  EXPECT_EQ(tfrc, SendSideRateEstimator::TfrcRate(10, 27));
  EXPECT_GT(tfrc, 1200000u);
  EXPECT_EQ(0u, SendSideRateEstimator::TfrcRate(0, 128));
  EXPECT_EQ(0u, SendSideRateEstimator::TfrcRate(100, 0));

  // 485/512 of tfrc + 1000 would fall below it.
  SendSideRateEstimator e;
  e.UpdateReceiverBlock(0, 10, 20, 1000);
  e.SetSendBitrate(tfrc + 1000);
  e.UpdateReceiverBlock(27, 10, 20, 4000);
  EXPECT_EQ(tfrc, Current(e).bitrate);
}

TEST(SendSideRateEstimatorTest, LimitsAndReceiverEstimateBoundTheBitrate) {
  struct {
    int min;
    int max;
    uint32_t bitrate_after;  // from a send bitrate of 5000000
    uint32_t start_from;
  } cases[] = {
      {5000, 0, 5000000, 5000000},   // 10000 .. 1000000000
      {50000, 30000, 50000, 5000000},  // max raised to the minimum
      {0, 2000000, 2000000, 5000000},
      {100000, 0, 100000, 1000},     // below the minimum
  };
  for (const auto& c : cases) {
    SendSideRateEstimator e;
    e.SetMinMaxBitrate(c.min, c.max);
    e.SetSendBitrate(c.start_from);
    e.UpdateReceiverEstimate(0);  // 0 does not cap
    EXPECT_EQ(c.bitrate_after, Current(e).bitrate) << c.min << " " << c.max;
  }
  SendSideRateEstimator e;
  e.SetMinMaxBitrate(5000, 0);
  EXPECT_EQ(10000u, e.GetMinBitrate());
  // Never set: the first update lifts 0 to the minimum.
  SendSideRateEstimator fresh;
  fresh.UpdateEstimate(0);
  EXPECT_EQ(10000u, Current(fresh).bitrate);
  // The REMB caps at once, and the estimate becomes active again.
  SendSideRateEstimator capped;
  capped.SetSendBitrate(800000);
  capped.SetActive(false);
  capped.UpdateReceiverEstimate(500000);
  EXPECT_EQ(500000u, Current(capped).bitrate);
  EXPECT_TRUE(capped.IsActive());
}

}  // namespace
}  // namespace webrtc
