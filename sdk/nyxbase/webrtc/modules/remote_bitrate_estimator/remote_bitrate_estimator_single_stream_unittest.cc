#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

#include <map>
#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::RecordingRateObserver;

// Streams of 30 frames a second, one 1000-byte packet a frame, with
// 90 kHz timestamps; each stream's arrival may drift by |extra_ms| a frame
// and carry a transmission offset growing by |toffset_step| a frame.
class SingleStreamEstimatorTest : public ::testing::Test {
 protected:
  struct Stream {
    uint32_t timestamp;
    int64_t arrival_ms;
    int extra_ms;
    int32_t toffset;
    int32_t toffset_step;
  };

  SingleStreamEstimatorTest()
      : clock_(100000000),
        estimator_(new RemoteBitrateEstimatorSingleStream(&observer_, &clock_, 10000)) {}

  void AddStream(uint32_t ssrc, int extra_ms = 0, int32_t toffset_step = 0) {
    streams_[ssrc] = Stream{1000, clock_.TimeInMilliseconds(), extra_ms, 0, toffset_step};
  }

  // Runs all streams for |ms|, calling Process whenever it is due.
  void Run(int64_t ms) {
    const int64_t end = clock_.TimeInMilliseconds() + ms;
    while (clock_.TimeInMilliseconds() < end) {
      clock_.AdvanceTimeMilliseconds(1);
      const int64_t now = clock_.TimeInMilliseconds();
      for (auto& entry : streams_) {
        Stream& s = entry.second;
        if (now < s.arrival_ms)
          continue;
        RTPHeader header;
        header.ssrc = entry.first;
        header.timestamp = s.timestamp;
        header.extension.hasTransmissionTimeOffset = s.toffset != 0;
        header.extension.transmissionTimeOffset = s.toffset;
        estimator_->IncomingPacket(now, 1000, header, false);
        s.timestamp += 3000;
        s.toffset += s.toffset_step;
        s.arrival_ms += 33 + s.extra_ms;
      }
      if (estimator_->TimeUntilNextProcess() <= 0)
        estimator_->Process();
    }
  }

  SimulatedClock clock_;
  RecordingRateObserver observer_;
  std::unique_ptr<RemoteBitrateEstimatorSingleStream> estimator_;
  std::map<uint32_t, Stream> streams_;
};

TEST_F(SingleStreamEstimatorTest, EstimateIsValidAfterFiveSecondsOfData) {
  AddStream(2);
  AddStream(1);
  Run(5000);
  EXPECT_FALSE(observer_.updated());
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  EXPECT_FALSE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  Run(1000);
  ASSERT_TRUE(observer_.updated());
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), observer_.reports().back().ssrcs);
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  // Two streams of 30 x 8000 bits a second.
  EXPECT_NEAR(480000, bitrate, 40000);
  ReceiveBandwidthStats stats;
  EXPECT_FALSE(estimator_->GetStats(&stats));
}

TEST_F(SingleStreamEstimatorTest, OneOverusingStreamCutsTheCommonEstimate) {
  AddStream(1);
  AddStream(2);
  Run(7000);
  ASSERT_TRUE(observer_.updated());
  // Stream 2 starts arriving 3 ms later every frame; stream 1 stays normal.
  streams_[2].extra_ms = 3;
  observer_.Reset();
  const int64_t start = clock_.TimeInMilliseconds();
  int64_t cut_at = -1;
  uint32_t cut = 0;
  for (int i = 0; i < 3000 && cut_at < 0; ++i) {
    const size_t before = observer_.reports().size();
    Run(1);
    for (size_t r = before; r < observer_.reports().size(); ++r) {
      if (observer_.reports()[r].bitrate_bps < 400000) {
        cut_at = clock_.TimeInMilliseconds();
        cut = observer_.reports()[r].bitrate_bps;
        break;
      }
    }
  }
  ASSERT_GE(cut_at, 0);
  EXPECT_LT(cut_at - start, 3000);
  // 85 % of the two streams' incoming rate (a little under 480 kbit/s).
  EXPECT_NEAR(0.85 * 470000, cut, 20000);
}

TEST_F(SingleStreamEstimatorTest, RateControlGetsTheWorstStateAndTheMeanNoise) {
  // One packet per stream: no deltas, so every stream's noise variance is
  // still its start value of 50, and the mean of any number of them is 50
  // (a sum would grow with the streams).
  for (uint32_t streams : {1u, 2u, 3u}) {
    RecordingRateObserver observer;
    RemoteBitrateEstimatorSingleStream estimator(&observer, &clock_, 10000);
    for (uint32_t ssrc = 1; ssrc <= streams; ++ssrc) {
      RTPHeader header;
      header.ssrc = ssrc;
      estimator.IncomingPacket(clock_.TimeInMilliseconds(), 1000, header, false);
    }
    estimator.Process();
    const RateControlSignal signal = estimator.LastSignalForTesting();
    EXPECT_DOUBLE_EQ(50.0, signal.noise_var) << streams;
    EXPECT_EQ(kBwNormal, signal.bw_state);
    EXPECT_EQ(streams * 8000u, signal.incoming_bitrate);
  }
  // One stream over-using, one normal: the rate control hears over-use.
  AddStream(1);
  AddStream(2, 3);
  Run(8000);
  EXPECT_EQ(kBwOverusing, estimator_->LastSignalForTesting().bw_state);
}

TEST_F(SingleStreamEstimatorTest, TransmissionOffsetCorrectsTheTimestamps) {
  // Both streams arrive 3 ms later each frame; stream 2 says so in its
  // transmission offset (270 ticks = 3 ms more each frame), so only
  // stream 1 looks like a growing queue.
  struct {
    int32_t toffset_step;
    bool overuse;
  } cases[] = {{0, true}, {270, false}};
  for (const auto& c : cases) {
    RecordingRateObserver observer;
    estimator_.reset(new RemoteBitrateEstimatorSingleStream(&observer, &clock_, 10000));
    streams_.clear();
    AddStream(7);
    Run(6000);
    streams_[7].extra_ms = 3;
    streams_[7].toffset_step = c.toffset_step;
    const size_t before = observer.reports().size();
    Run(4000);
    bool cut = false;
    for (size_t r = before; r < observer.reports().size(); ++r)
      cut |= observer.reports()[r].bitrate_bps < 200000;
    EXPECT_EQ(c.overuse, cut) << c.toffset_step;
  }
}

TEST_F(SingleStreamEstimatorTest, AllStreamsSilentReplacesTheRateControl) {
  AddStream(1);
  Run(6000);
  ASSERT_TRUE(estimator_->ValidEstimateForTesting());
  estimator_->SetMinMaxBitrate(10000, 100000);
  streams_.clear();
  Run(2500);  // silent for more than 2000 ms at a process run
  EXPECT_FALSE(estimator_->ValidEstimateForTesting());
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  EXPECT_FALSE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  // A new stream needs five seconds again, and the maximum set before is
  // gone with the old rate control.
  AddStream(3);
  Run(5000);
  EXPECT_FALSE(estimator_->ValidEstimateForTesting());
  Run(1000);
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{3}, ssrcs);
  EXPECT_GT(bitrate, 200000u);
}

TEST_F(SingleStreamEstimatorTest, RemoveStreamDropsItAndUnknownIsIgnored) {
  AddStream(1);
  AddStream(2);
  Run(6000);
  estimator_->RemoveStream(99);
  estimator_->RemoveStream(2);
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate = 0;
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{1}, ssrcs);
  estimator_->IncomingPacketFeedbackVector(
      std::vector<PacketFeedback>{PacketFeedback(1, 1, 1, 1000, true)});
  ASSERT_TRUE(estimator_->LatestEstimate(&ssrcs, &bitrate));
  EXPECT_EQ(std::vector<uint32_t>{1}, ssrcs);  // the vector did nothing
}

TEST_F(SingleStreamEstimatorTest, LogsItsCreation) {
  rtc::LogCapture log(rtc::LS_INFO);
  RecordingRateObserver observer;
  RemoteBitrateEstimatorSingleStream estimator(&observer, &clock_, 10000);
  EXPECT_TRUE(log.Contains("RemoteBitrateEstimatorSingleStream: Instantiating."));
}

}  // namespace
}  // namespace webrtc
