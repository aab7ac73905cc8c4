#include "webrtc/video_engine/receive_statistics_collector.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

RtcpReportBlock Block(uint32_t source, uint32_t ext_seq, uint32_t lost,
                      uint32_t jitter) {
  RtcpReportBlock block;
  block.sourceSSRC = source;
  block.extendedHighSeqNum = ext_seq;
  block.cumulativeLost = lost;
  block.jitter = jitter;
  return block;
}

TEST(ReportBlockLossStatsTest, AggregatesSeveralBlocksIntoCountedLossAndMeanJitter) {
  ReportBlockLossStats stats;
  EXPECT_EQ(-1, stats.FractionLostInPercent());
  // No blocks: all zero.
  RtcpReportBlock none = stats.AggregateBlocks({});
  EXPECT_EQ(0u, none.jitter);
  EXPECT_EQ(0u, none.cumulativeLost);

  // First blocks of each source only set the base line.
  stats.AggregateBlocks({Block(1, 100, 0, 10), Block(2, 100, 0, 21)});
  EXPECT_EQ(-1, stats.FractionLostInPercent());

  // 1000 counted (600 + 400) and 10 lost: (10 x 255 + 500) / 1000 = 3 of
  // 255, and 3 x 100 / 255 = 1 percent; jitter (10 + 21 + 1) / 2 = 16.
  RtcpReportBlock agg =
      stats.AggregateBlocks({Block(1, 700, 6, 10), Block(2, 500, 4, 21)});
  EXPECT_EQ(3, agg.fractionLost);
  EXPECT_EQ(10u, agg.cumulativeLost);
  EXPECT_EQ(16u, agg.jitter);
  EXPECT_EQ(0u, agg.extendedHighSeqNum);
  EXPECT_EQ(0u, agg.sourceSSRC);
  EXPECT_EQ(1, stats.FractionLostInPercent());
}

TEST(ReportBlockLossStatsTest, OneBlockComesBackUnchangedAndResetSenderAddsNothing) {
  ReportBlockLossStats stats;
  stats.AggregateBlocks({Block(7, 1000, 0, 5)});
  RtcpReportBlock one = Block(7, 2000, 50, 9);
  one.fractionLost = 77;
  RtcpReportBlock back = stats.AggregateBlocks({one});
  EXPECT_EQ(77, back.fractionLost);
  EXPECT_EQ(2000u, back.extendedHighSeqNum);
  EXPECT_EQ(7u, back.sourceSSRC);
  // 50 of 1000: (50 x 255 + 500) / 1000 = 13, x 100 / 255 = 5 percent.
  EXPECT_EQ(5, stats.FractionLostInPercent());

  // The sender restarted: the sequence number went down. Stored, not
  // counted; the next block counts from it.
  stats.AggregateBlocks({Block(7, 10, 0, 9)});
  EXPECT_EQ(5, stats.FractionLostInPercent());
  stats.AggregateBlocks({Block(7, 1010, 950, 9)});
  // 1000 lost of 2000 counted in all: 128 of 255, 50 percent.
  EXPECT_EQ(50, stats.FractionLostInPercent());
}

class ReceiveStatisticsCollectorTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSsrc = 0x1234;
  ReceiveStatisticsCollectorTest() : clock_(1000000), collector_(kSsrc, &clock_) {}
  SimulatedClock clock_;
  ReceiveStatisticsCollector collector_;
};

TEST_F(ReceiveStatisticsCollectorTest, RenderDelayReadsTenUntilTheFirstTiming) {
  EXPECT_EQ(10, collector_.GetStats().render_delay_ms);
  EXPECT_EQ(kSsrc, collector_.GetStats().ssrc);
  EXPECT_EQ(-1, collector_.GetStats().rtcp_packet_type_counts.first_packet_time_ms);
  collector_.DecoderTiming(1, 2, 3, 4, 5, 6, 7);
  VideoReceiveStats stats = collector_.GetStats();
  EXPECT_EQ(1, stats.decode_ms);
  EXPECT_EQ(2, stats.max_decode_ms);
  EXPECT_EQ(3, stats.current_delay_ms);
  EXPECT_EQ(4, stats.target_delay_ms);
  EXPECT_EQ(5, stats.jitter_buffer_ms);
  EXPECT_EQ(6, stats.min_playout_delay_ms);
  EXPECT_EQ(7, stats.render_delay_ms);
}

TEST_F(ReceiveStatisticsCollectorTest, RtcpValuesOfAnotherSsrcLeaveTheRecordAlone) {
  RtcpStreamStats rtcp;
  rtcp.jitter = 33;
  rtcp.cumulative_lost = 4;
  RtcpPacketCounters counters;
  counters.pli_packets = 3;
  StreamDataCounters data;
  data.transmitted.packets = 9;

  collector_.OnStatisticsUpdated(rtcp, kSsrc + 1);
  collector_.OnCnameChanged("other", kSsrc + 1);
  collector_.CountersUpdated(kSsrc + 1, counters);
  collector_.OnDataCountersUpdated(data, kSsrc + 1);
  VideoReceiveStats stats = collector_.GetStats();
  EXPECT_EQ(0u, stats.rtcp_stats.jitter);
  EXPECT_EQ("", stats.c_name);
  EXPECT_EQ(0u, stats.rtcp_packet_type_counts.pli_packets);
  EXPECT_EQ(0u, stats.rtp_stats.transmitted.packets);

  collector_.OnStatisticsUpdated(rtcp, kSsrc);
  collector_.OnCnameChanged("mine", kSsrc);
  collector_.CountersUpdated(kSsrc, counters);
  collector_.OnDataCountersUpdated(data, kSsrc);
  stats = collector_.GetStats();
  EXPECT_EQ(33u, stats.rtcp_stats.jitter);
  EXPECT_EQ(4u, stats.rtcp_stats.cumulative_lost);
  EXPECT_EQ("mine", stats.c_name);
  EXPECT_EQ(3u, stats.rtcp_packet_type_counts.pli_packets);
  EXPECT_EQ(9u, stats.rtp_stats.transmitted.packets);
}

TEST_F(ReceiveStatisticsCollectorTest, ChannelValuesAndFrameRates) {
  collector_.IncomingRate(0, 25, 800000);
  collector_.OnDiscardedPackets(12);
  FrameCounts counts;
  counts.key_frames = 2;
  counts.delta_frames = 40;
  collector_.OnFrameCounts(counts);
  collector_.OnReceiveRates(1, 1);  // no effect
  for (int i = 0; i < 30; ++i) {
    collector_.OnDecodedFrame();
    if (i % 2 == 0)
      collector_.OnRenderedFrame();
    clock_.AdvanceTimeMilliseconds(33);
  }
  VideoReceiveStats stats = collector_.GetStats();
  EXPECT_EQ(25, stats.network_frame_rate);
  EXPECT_EQ(800000, stats.total_bitrate_bps);
  EXPECT_EQ(12, stats.discarded_packets);
  EXPECT_EQ(2, stats.frame_counts.key_frames);
  EXPECT_EQ(40, stats.frame_counts.delta_frames);
  // Thirty frames 33 ms apart: the last second holds 30 decoded frames and
  // 15 rendered ones.
  EXPECT_NEAR(30, stats.decode_frame_rate, 1);
  EXPECT_NEAR(15, stats.render_frame_rate, 1);
}

}  // namespace
}  // namespace webrtc
