#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::AbsSendTime;
using testing::RecordingRateObserver;

class AbsSendTimeEstimatorTest : public ::testing::Test {
 protected:
  AbsSendTimeEstimatorTest()
      : clock_(100000000),  // 100 s
        estimator_(new RemoteBitrateEstimatorAbsSendTime(&observer_, &clock_, 10000)) {}

  // One packet sent at |send_ms| arriving now (the clock moved to
  // |arrival_ms| first).
  void Packet(uint32_t ssrc, int64_t send_ms, int64_t arrival_ms, size_t size,
              bool paced = true) {
    clock_.AdvanceTimeMilliseconds(arrival_ms - clock_.TimeInMilliseconds());
    RTPHeader header;
    header.ssrc = ssrc;
    header.extension.hasAbsoluteSendTime = true;
    header.extension.absoluteSendTime = AbsSendTime(send_ms);
    estimator_->IncomingPacket(arrival_ms, size, header, paced);
  }

  // |count| packets of |size| sent |send_gap| apart and arriving
  // |recv_gap| apart, from |send_ms| / |arrival_ms| on.
  void Train(int count, int64_t send_ms, int send_gap, int64_t arrival_ms,
             int recv_gap, size_t size) {
    for (int i = 0; i < count; ++i)
      Packet(1, send_ms + i * send_gap, arrival_ms + i * recv_gap, size);
  }

  int64_t Now() const { return clock_.TimeInMilliseconds(); }

  SimulatedClock clock_;
  RecordingRateObserver observer_;
  std::unique_ptr<RemoteBitrateEstimatorAbsSendTime> estimator_;
};

TEST_F(AbsSendTimeEstimatorTest, ProbeTrainGivesAnEstimateAtOnce) {
  rtc::LogCapture log(rtc::LS_INFO);
  const int64_t t0 = Now();
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  // Four packets make three deltas: no cluster yet.
  Train(4, 1000, 10, t0, 10, 1200);
  EXPECT_FALSE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  // The fifth makes four deltas of 10 ms: 1200 bytes per 10 ms is 960 kbit/s.
  Packet(1, 1040, t0 + 40, 1200);
  EXPECT_TRUE(log.Contains(
      "Probe successful, sent at 960000 bps, received at 960000 bps. Mean "
      "send delta: 10 ms, mean recv delta: 10 ms, num probes: 4"));
  EXPECT_TRUE(log.Contains("Probe packet received: send time=1000 ms, recv time=" +
                           std::to_string(t0) +
                           " ms, send delta=-1 ms, recv delta=-1 ms."));
  EXPECT_TRUE(log.Contains("send delta=10 ms, recv delta=10 ms."));
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  // Taking the estimate is a change of bitrate, which adds the smallest
  // increase of 1000 bps.
  EXPECT_EQ(961000u, bitrate);
  EXPECT_EQ(std::vector<uint32_t>{1}, ssrcs);
  // The observer hears at the next process time.
  EXPECT_FALSE(observer_.updated());
  estimator_->Process();
  ASSERT_TRUE(observer_.updated());
  EXPECT_EQ(961000u, observer_.latest_bitrate());
}

TEST_F(AbsSendTimeEstimatorTest, ProbeArrivingSlowerThanSentFailsAndEndsTheSearch) {
  rtc::LogCapture log(rtc::LS_INFO);
  const int64_t t0 = Now();
  // Received 13 ms apart against 10 ms sent: more than 2 ms slower.
  Train(5, 1000, 10, t0, 13, 1200);
  EXPECT_TRUE(log.Contains(
      "Probe failed, sent at 960000 bps, received at 738461 bps. Mean send "
      "delta: 10 ms, mean recv delta: 13 ms, num probes: 4"));
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  EXPECT_FALSE(estimator_->LatestEstimate(&ssrcs, &bitrate));

  // 2 ms slower is still accepted; 5 ms faster too, 6 ms not.
  struct {
    int recv_gap;
    bool accepted;
  } cases[] = {{12, true}, {5, true}, {4, false}};
  for (const auto& c : cases) {
    RecordingRateObserver observer;
    RemoteBitrateEstimatorAbsSendTime estimator(&observer, &clock_, 10000);
    const int64_t start = Now();
    for (int i = 0; i < 5; ++i) {
      clock_.AdvanceTimeMilliseconds(start + i * c.recv_gap - Now());
      RTPHeader header;
      header.ssrc = 1;
      header.extension.hasAbsoluteSendTime = true;
      header.extension.absoluteSendTime = AbsSendTime(1000 + i * 10);
      estimator.IncomingPacket(Now(), 1200, header, true);
    }
    EXPECT_EQ(c.accepted, estimator.LatestEstimate(&ssrcs, &bitrate)) << c.recv_gap;
    clock_.AdvanceTimeMilliseconds(100);
  }
}

TEST_F(AbsSendTimeEstimatorTest, ProbeBelowTheEstimateOrAfterTheProbingTimeIsIgnored) {
  const int64_t t0 = Now();
  Train(5, 1000, 10, t0, 10, 1200);
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  ASSERT_EQ(961000u, bitrate);
  // A slower train (480 kbit/s) would lower the estimate.
  Train(5, 1100, 20, t0 + 100, 20, 1200);
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(961000u, bitrate);
  // 2000 ms after the first packet with a valid estimate: paced packets are
  // no longer probes.
  const size_t kept = estimator_->ProbeCountForTesting();
  Train(5, 3000, 5, t0 + 2000, 5, 1200);
  EXPECT_EQ(kept, estimator_->ProbeCountForTesting());
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(961000u, bitrate);
}

TEST_F(AbsSendTimeEstimatorTest, ProbesThatNeverClusterAreKeptToFifteen) {
  rtc::LogCapture log(rtc::LS_INFO);
  const int64_t t0 = Now();
  int64_t send = 1000;
  int64_t recv = t0;
  for (int i = 0; i < 40; ++i) {
    // Gaps alternating 1 and 10 ms never stay within 2.5 ms of their mean.
    const int gap = (i % 2) ? 10 : 1;
    Packet(1, send += gap, recv += gap, 1200);
    EXPECT_LE(estimator_->ProbeCountForTesting(), 15u);
  }
  // The fifteenth probe without a cluster pushes the oldest out.
  EXPECT_EQ(14u, estimator_->ProbeCountForTesting());
  EXPECT_EQ(15u, log.Count("Probe packet received"));
  // Unpaced packets are never probes.
  RecordingRateObserver observer;
  RemoteBitrateEstimatorAbsSendTime unpaced(&observer, &clock_, 10000);
  RTPHeader header;
  header.extension.hasAbsoluteSendTime = true;
  unpaced.IncomingPacket(Now(), 1200, header, false);
  EXPECT_EQ(0u, unpaced.ProbeCountForTesting());
}

TEST_F(AbsSendTimeEstimatorTest, ClusterWithNonPositiveMeanIsSkippedNotFatal) {
  rtc::LogCapture log(rtc::LS_INFO);
  const int64_t t0 = Now();
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  // Send times running backwards (reordered or crafted): mean send delta
  // -10 ms.
  for (int i = 0; i < 6; ++i)
    Packet(1, 5000 - i * 10, t0 + i * 10, 1200);
  // All sent in the same millisecond: mean send delta 0.
  for (int i = 0; i < 6; ++i)
    Packet(2, 6000, t0 + 100 + i * 10, 1200);
  EXPECT_FALSE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_FALSE(log.Contains("Probe successful"));
  // A good train afterwards still works.
  Train(5, 7000, 10, t0 + 200, 10, 1200);
  EXPECT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
}

TEST_F(AbsSendTimeEstimatorTest, FeedbackVectorConvertsSendTimesToTheWireValue) {
  rtc::LogCapture log(rtc::LS_INFO);
  const int64_t t0 = Now();
  std::vector<PacketFeedback> feedback;
  for (int i = 0; i < 5; ++i)
    feedback.push_back(PacketFeedback(t0 + i * 10, 1000 + i * 10, i, 1200, true));
  estimator_->IncomingPacketFeedbackVector(feedback);
  EXPECT_TRUE(log.Contains("Probe packet received: send time=1000 ms"));
  // The conversion truncates: send times of 1009.998 ms count as 1009, so
  // the send spacing is a little uneven, but the train is accepted.
  EXPECT_TRUE(log.Contains("Probe successful, sent at "));
  EXPECT_TRUE(log.Contains("received at 960000 bps"));
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{0}, ssrcs);
}

TEST_F(AbsSendTimeEstimatorTest, MissingExtensionIsWarnedAndProcessedAsZero) {
  rtc::LogCapture log(rtc::LS_WARNING);
  RTPHeader header;
  header.ssrc = 7;
  estimator_->IncomingPacket(Now(), 100, header, false);
  EXPECT_EQ(1u, log.Count(
      "RemoteBitrateEstimatorAbsSendTimeImpl: Incoming packet is missing "
      "absolute send time extension!"));
}

TEST_F(AbsSendTimeEstimatorTest, ProcessIntervalIsHalfASecondThenTheFeedbackInterval) {
  EXPECT_EQ(0, estimator_->TimeUntilNextProcess());
  EXPECT_EQ(0, estimator_->NextProcessDelayMs());
  estimator_->Process();
  EXPECT_EQ(500, estimator_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(100);
  EXPECT_EQ(400, estimator_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(500);
  EXPECT_EQ(-100, estimator_->TimeUntilNextProcess());
  // A valid estimate of 961 kbit/s makes the interval 200 ms.
  Train(5, 1000, 10, Now(), 10, 1200);
  estimator_->Process();
  EXPECT_EQ(200, estimator_->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(50);
  EXPECT_EQ(150, estimator_->TimeUntilNextProcess());
}

TEST_F(AbsSendTimeEstimatorTest, SilentStreamTimesOutAndTheGroupingRestarts) {
  const int64_t t0 = Now();
  Train(5, 1000, 10, t0, 10, 1200);
  Packet(2, 1050, t0 + 50, 1200);
  estimator_->Process();
  ASSERT_TRUE(observer_.updated());
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), observer_.reports().back().ssrcs);
  // Only SSRC 2 goes on; SSRC 1 is dropped once 2000 ms silent.
  for (int i = 1; i <= 25; ++i)
    Packet(2, 1050 + i * 100, t0 + 50 + i * 100, 1200, false);
  observer_.Reset();
  clock_.AdvanceTimeMilliseconds(1000);
  estimator_->Process();
  ASSERT_TRUE(observer_.updated());
  EXPECT_EQ(std::vector<uint32_t>{2}, observer_.reports().back().ssrcs);
  // Both silent: nothing is reported any more, the estimate stays valid
  // with an empty list.
  observer_.Reset();
  clock_.AdvanceTimeMilliseconds(3000);
  estimator_->Process();
  clock_.AdvanceTimeMilliseconds(3000);
  estimator_->Process();
  EXPECT_FALSE(observer_.updated());
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 1;
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_TRUE(ssrcs.empty());
  EXPECT_EQ(0u, bitrate);
  // RemoveStream takes a stream out at once.
  Packet(3, 20000, Now(), 100, false);
  estimator_->RemoveStream(3);
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_TRUE(ssrcs.empty());
}

TEST_F(AbsSendTimeEstimatorTest, GrowingDelayIsOveruseReportedAtOnce) {
  const int64_t t0 = Now();
  Train(5, 1000, 10, t0, 10, 1200);  // valid estimate
  estimator_->Process();
  observer_.Reset();
  // 30 frames a second of 4000 bytes, each arriving 3 ms later than the
  // one before would: a queue filling up.
  int64_t send = 2000;
  int64_t recv = t0 + 1000;
  bool reported = false;
  std::vector<int64_t> arrivals;
  for (int frame = 0; frame < 100 && !reported; ++frame) {
    send += 33;
    recv += 36;
    Packet(1, send, recv, 4000, false);
    arrivals.push_back(recv);
    reported = observer_.updated();
  }
  ASSERT_TRUE(reported);
  // Cut at once to 85 % of the incoming rate: the frames of the last second.
  int in_window = 0;
  for (int64_t t : arrivals)
    in_window += (t > Now() - 1001) ? 1 : 0;
  const uint32_t cut = observer_.latest_bitrate();
  EXPECT_NEAR(0.85 * in_window * 4000 * 8, cut, 1.0);
  EXPECT_EQ(1u, observer_.reports().size());
  ReceiveBandwidthStats stats;
  EXPECT_TRUE(estimator_->GetStats(&stats));
  ASSERT_FALSE(stats.recent_propagation_time_delta_ms.empty());
  EXPECT_EQ(stats.recent_propagation_time_delta_ms.size(),
            stats.recent_arrival_time_ms.size());
  EXPECT_NEAR(3, stats.recent_propagation_time_delta_ms.back(), 1);
  EXPECT_GT(stats.total_propagation_time_delta_ms, 0);
}

TEST_F(AbsSendTimeEstimatorTest, StatsLeaveOutEntriesOlderThanOneSecond) {
  int64_t send = 1000;
  for (int i = 0; i < 20; ++i)
    Packet(1, send += 100, Now() + 100, 100, false);
  ReceiveBandwidthStats stats;
  ASSERT_TRUE(estimator_->GetStats(&stats));
  const size_t before = stats.recent_arrival_time_ms.size();
  ASSERT_GT(before, 5u);
  EXPECT_GT(stats.recent_arrival_time_ms.front(), Now() - 1000);
  clock_.AdvanceTimeMilliseconds(500);
  ASSERT_TRUE(estimator_->GetStats(&stats));
  EXPECT_LT(stats.recent_arrival_time_ms.size(), before);
  for (int64_t t : stats.recent_arrival_time_ms)
    EXPECT_GT(t, Now() - 1000);
  clock_.AdvanceTimeMilliseconds(1000);
  ASSERT_TRUE(estimator_->GetStats(&stats));
  EXPECT_TRUE(stats.recent_arrival_time_ms.empty());
}

}  // namespace
}  // namespace webrtc
