#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/bitrate_controller/testing/recording_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::RecordingBitrateObserver;

RtcpReportBlock Block(uint32_t source_ssrc, uint32_t ext_seq, uint8_t fraction) {
  RtcpReportBlock block;
  block.sourceSSRC = source_ssrc;
  block.extendedHighSeqNum = ext_seq;
  block.fractionLost = fraction;
  return block;
}

class SendBitrateControllerTest : public ::testing::Test {
 protected:
  SendBitrateControllerTest()
      : clock_(1000000000),
        controller_(new SendBitrateController(&clock_, &observer_)),
        listener_(controller_->CreateRtcpBandwidthListener()) {}

  // The observer's notes since the last reset, as (ssrc, bitrate) pairs.
  std::vector<std::pair<uint32_t, uint32_t>> Notes() const {
    std::vector<std::pair<uint32_t, uint32_t>> notes;
    for (const auto& n : observer_.notes())
      notes.push_back(std::make_pair(n.ssrc, n.bitrate));
    return notes;
  }

  int64_t Now() const { return clock_.TimeInMilliseconds(); }

  SimulatedClock clock_;
  RecordingBitrateObserver observer_;
  std::unique_ptr<SendBitrateController> controller_;
  std::unique_ptr<RtcpBandwidthListener> listener_;
};

TEST_F(SendBitrateControllerTest, NotifiesActiveSsrcsInOrderThenTheTotal) {
  EXPECT_TRUE(observer_.notes().empty());  // nothing configured yet
  controller_->SetStartBitrate(30, 300000);
  controller_->SetStartBitrate(10, 200000);
  observer_.Reset();
  controller_->SetStartBitrate(20, 100000);
  typedef std::vector<std::pair<uint32_t, uint32_t>> Pairs;
  EXPECT_EQ((Pairs{{10, 200000}, {20, 100000}, {30, 300000}, {0, 600000}}), Notes());
  for (const auto& n : observer_.notes())
    EXPECT_TRUE(n.per_ssrc);
  // Nothing changed: no notification. SetStartBitrate always notifies.
  observer_.Reset();
  controller_->SetMinMaxBitrate(20, 0, 0);
  EXPECT_TRUE(Notes().empty());
  controller_->SetStartBitrate(20, 100000);
  EXPECT_EQ(4u, Notes().size());
  // An estimator for SSRC 0 is never listed nor summed.
  observer_.Reset();
  controller_->SetStartBitrate(0, 5000000);
  EXPECT_EQ((Pairs{{10, 200000}, {20, 100000}, {30, 300000}, {0, 600000}}), Notes());
}

TEST_F(SendBitrateControllerTest, RembForANewSsrcCreatesItsEstimator) {
  controller_->SetStartBitrate(1, 300000);
  observer_.Reset();
  listener_->OnEstimatedBitrateForSsrc(2, 250000);
  typedef std::vector<std::pair<uint32_t, uint32_t>> Pairs;
  // The new estimator starts at 0 and is capped to at least its minimum.
  EXPECT_EQ((Pairs{{1, 300000}, {2, 10000}, {0, 310000}}), Notes());
  // TMMBR never moves anything.
  observer_.Reset();
  listener_->OnEstimatedBitrate(1000);
  EXPECT_TRUE(Notes().empty());
  // The REMB caps SSRC 1 at once.
  listener_->OnEstimatedBitrateForSsrc(1, 200000);
  EXPECT_EQ((Pairs{{1, 200000}, {2, 10000}, {0, 210000}}), Notes());
}

TEST_F(SendBitrateControllerTest, ReportLossIsAggregatedOverNewPacketsForTheLastBlock) {
  controller_->SetStartBitrate(0xB, 300000);
  // The first report sets the bases: no packets, loss 0.
  listener_->OnReceiverReports({Block(0xA, 100, 0), Block(0xB, 100, 0)}, 50, Now());
  observer_.Reset();
  // A: 10 new packets at 25/256, B: 30 at 0 → (250 + 20) / 40 = 6.
  listener_->OnReceiverReports({Block(0xA, 110, 25), Block(0xB, 130, 0)}, 60, Now());
  ASSERT_FALSE(observer_.notes().empty());
  const auto& b = observer_.notes().front();
  EXPECT_EQ(0xBu, b.ssrc);
  EXPECT_EQ(6, b.loss);
  EXPECT_EQ(60, b.rtt);
  // Only B's estimator exists: A was never given one.
  uint32_t bw = 0;
  EXPECT_FALSE(controller_->AvailableBandwidth(0xA, &bw));
  // Empty lists do nothing.
  observer_.Reset();
  listener_->OnReceiverReports({}, 70, Now());
  EXPECT_TRUE(observer_.notes().empty());
}

TEST_F(SendBitrateControllerTest, AggregateOutsideZeroTo255IsIgnored) {
  controller_->SetStartBitrate(0xB, 300000);
  controller_->SetStartBitrate(0xC, 300000);
  listener_->OnReceiverReports({Block(0xA, 100, 0), Block(0xB, 100, 0)}, 50, Now());
  listener_->OnReceiverReports({Block(0xA, 100, 0), Block(0xC, 100, 0)}, 50, Now());
  observer_.Reset();
  // A runs back 10 packets: (0 + 255 x 20 + 5) / 10 = 510.
  listener_->OnReceiverReports({Block(0xA, 90, 0), Block(0xB, 120, 255)}, 80, Now());
  // A runs back 10 more at 255: (-2550 + 0 + 5) / 10 = -254.
  listener_->OnReceiverReports({Block(0xA, 80, 255), Block(0xC, 120, 0)}, 80, Now());
  EXPECT_TRUE(observer_.notes().empty());
  // The sequence numbers were stored all the same: the next report counts
  // from them.
  listener_->OnReceiverReports({Block(0xA, 100, 0), Block(0xC, 140, 0)}, 90, Now());
  bool c_told = false;
  for (const auto& n : observer_.notes()) {
    if (n.ssrc == 0xC) {
      c_told = true;
      EXPECT_EQ(90, n.rtt);
    }
  }
  EXPECT_TRUE(c_told);
}

TEST_F(SendBitrateControllerTest, DeactivatedSsrcLeavesTheTotalsUntilItsNextRemb) {
  controller_->SetStartBitrate(1, 300000);
  controller_->SetStartBitrate(2, 200000);
  controller_->DeactivateSsrc(2);
  observer_.Reset();
  uint32_t bw = 0;
  ASSERT_TRUE(controller_->AvailableBandwidth(&bw));
  EXPECT_EQ(300000u, bw);
  // Per SSRC the active flag does not matter.
  ASSERT_TRUE(controller_->AvailableBandwidth(2, &bw));
  EXPECT_EQ(200000u, bw);
  clock_.AdvanceTimeMilliseconds(25);
  controller_->Process();
  typedef std::vector<std::pair<uint32_t, uint32_t>> Pairs;
  ASSERT_FALSE(Notes().empty());
  EXPECT_EQ(1u, Notes().front().first);
  EXPECT_EQ(0u, Notes().back().first);
  for (const auto& n : Notes())
    EXPECT_NE(2u, n.first);
  observer_.Reset();
  listener_->OnEstimatedBitrateForSsrc(2, 150000);
  EXPECT_EQ((Pairs{{1, 300000}, {2, 150000}, {0, 450000}}), Notes());
}

TEST_F(SendBitrateControllerTest, ReserveIsTakenFromTheAvailableBandwidthOnly) {
  controller_->SetStartBitrate(1, 300000);
  controller_->SetMinMaxBitrate(1, 50000, 0);
  controller_->SetReservedBitrate(1, 100000);
  uint32_t bw = 0;
  ASSERT_TRUE(controller_->AvailableBandwidth(&bw));
  EXPECT_EQ(200000u, bw);
  // Notified values keep the reserve in.
  EXPECT_EQ(300000u, observer_.LastBitrate());
  controller_->SetReservedBitrate(1, 1000000);
  ASSERT_TRUE(controller_->AvailableBandwidth(&bw));
  EXPECT_EQ(0u, bw);
  // Per SSRC never below the estimator's minimum.
  ASSERT_TRUE(controller_->AvailableBandwidth(1, &bw));
  EXPECT_EQ(50000u, bw);
  EXPECT_FALSE(controller_->AvailableBandwidth(77, &bw));
  SendBitrateController empty(&clock_, &observer_);
  EXPECT_FALSE(empty.AvailableBandwidth(&bw));
}

TEST_F(SendBitrateControllerTest, TotalsAreSummedIn64Bits) {
  // Three streams at 1 Gbit/s overflow a signed 32-bit sum; five overflow
  // an unsigned one and are reported saturated.
  for (uint32_t ssrc = 1; ssrc <= 3; ++ssrc)
    controller_->SetStartBitrate(ssrc, 1000000000);
  uint32_t bw = 0;
  ASSERT_TRUE(controller_->AvailableBandwidth(&bw));
  EXPECT_EQ(3000000000u, bw);
  EXPECT_EQ(3000000000u, observer_.LastBitrate());
  for (uint32_t ssrc = 4; ssrc <= 5; ++ssrc)
    controller_->SetStartBitrate(ssrc, 1000000000);
  ASSERT_TRUE(controller_->AvailableBandwidth(&bw));
  EXPECT_EQ(0xFFFFFFFFu, bw);
  EXPECT_EQ(0xFFFFFFFFu, observer_.LastBitrate());
  EXPECT_EQ(0u, observer_.notes().back().ssrc);
}

TEST_F(SendBitrateControllerTest, ProcessUpdatesEveryTwentyFiveMs) {
  EXPECT_EQ(25, controller_->TimeUntilNextProcess());
  controller_->SetStartBitrate(1, 100000);
  listener_->OnEstimatedBitrateForSsrc(1, 500000);  // start phase: taken at the update
  clock_.AdvanceTimeMilliseconds(10);
  EXPECT_EQ(15, controller_->NextProcessDelayMs());
  controller_->Process();  // not due
  EXPECT_EQ(100000u, observer_.notes().front().bitrate);
  clock_.AdvanceTimeMilliseconds(15);
  EXPECT_EQ(0, controller_->TimeUntilNextProcess());
  controller_->Process();
  EXPECT_EQ(500000u, observer_.notes()[observer_.notes().size() - 2].bitrate);
  listener_->OnEstimatedBitrateForSsrc(1, 600000);
  clock_.AdvanceTimeMilliseconds(10);
  controller_->Process();  // within 25 ms: no update
  uint32_t bw = 0;
  ASSERT_TRUE(controller_->AvailableBandwidth(1, &bw));
  EXPECT_EQ(500000u, bw);
  clock_.AdvanceTimeMilliseconds(15);
  controller_->Process();
  ASSERT_TRUE(controller_->AvailableBandwidth(1, &bw));
  EXPECT_EQ(600000u, bw);
  // Long overdue: 0, never negative.
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(0, controller_->TimeUntilNextProcess());
}

}  // namespace
}  // namespace webrtc
