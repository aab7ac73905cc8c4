#include "webrtc/modules/audio_coding/neteq/neteq_statistics.h"

#include <gtest/gtest.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/neteq/buffer_level_smoother.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"
#include "webrtc/modules/audio_coding/neteq/rtcp_receive_stats.h"

namespace webrtc {
namespace {

TEST(NetEqStatisticsTest, Q14Ratios) {
  const struct { uint32_t n, d; uint16_t q14; } cases[] = {
      {0, 0, 0}, {0, 100, 0}, {1, 4, 4096}, {1, 3, 5461},
      {100, 100, 16384}, {200, 100, 16384}, {5, 0, 16384},
      {0xFFFFFFF0u, 0xFFFFFFFFu, 16383}};
  for (const auto& c : cases)
    EXPECT_EQ(c.q14, NetEqStatistics::CalculateQ14Ratio(c.n, c.d)) << c.n << "/" << c.d;
}

class NetEqStatisticsFixture : public ::testing::Test {
 protected:
  NetEqStatisticsFixture()
      : queue_(50),
        dm_(50, &peaks_),
        decider_(PlayoutDecider::Create(8000, 80, kPlayoutOn, &registry_,
                                        &queue_, &dm_, &smoother_)) {}
  DecoderRegistry registry_;
  PacketQueue queue_;
  PeakDelayTracker peaks_;
  DelayManager dm_;
  BufferLevelSmoother smoother_;
  std::unique_ptr<PlayoutDecider> decider_;
  NetEqStatistics stats_;
};

TEST_F(NetEqStatisticsFixture, RatesAndTheirReset) {
  decider_->set_packet_length_samples(160);
  stats_.IncreaseCounter(8000, 8000);
  stats_.ExpandedVoiceSamples(800);
  stats_.ExpandedNoiseSamples(1200);
  stats_.AcceleratedSamples(400);
  stats_.PreemptiveExpandedSamples(80);
  stats_.LostSamples(1600);
  stats_.PacketsDiscarded(5);
  stats_.SecondaryDecodedSamples(160);
  stats_.AddZeros(33);
  NetEqNetworkStatistics s;
  stats_.GetNetworkStatistics(8000, 960, 160, dm_, *decider_, &s);
  EXPECT_EQ(120, s.current_buffer_size_ms);
  EXPECT_EQ(20 * 4, s.preferred_buffer_size_ms);  // 4 packets of 20 ms
  EXPECT_EQ((2000 << 14) / 8000, s.expand_rate);
  EXPECT_EQ((800 << 14) / 8000, s.speech_expand_rate);
  EXPECT_EQ((400 << 14) / 8000, s.accelerate_rate);
  EXPECT_EQ((80 << 14) / 8000, s.preemptive_rate);
  EXPECT_EQ((1600 << 14) / 8000, s.packet_loss_rate);
  EXPECT_EQ((800 << 14) / 8000, s.packet_discard_rate);
  EXPECT_EQ((160 << 14) / 8000, s.secondary_decoded_rate);
  EXPECT_EQ(33, s.added_zero_samples);
  EXPECT_EQ(0, s.jitter_peaks_found);
  stats_.IncreaseCounter(8000, 8000);
  NetEqNetworkStatistics again;
  stats_.GetNetworkStatistics(8000, 0, 160, dm_, *decider_, &again);
  EXPECT_EQ(0, again.expand_rate);
  EXPECT_EQ(0, again.packet_loss_rate);
  EXPECT_EQ(0, again.added_zero_samples);
  // A rate of 0 changes nothing.
  NetEqNetworkStatistics untouched;
  untouched.expand_rate = 77;
  stats_.GetNetworkStatistics(0, 0, 160, dm_, *decider_, &untouched);
  EXPECT_EQ(77, untouched.expand_rate);
}

TEST_F(NetEqStatisticsFixture, LossCountersRestartAfterAMinute) {
  stats_.LostSamples(800);
  stats_.IncreaseCounter(8000 * 60, 8000);  // exactly a minute: kept
  stats_.IncreaseCounter(80, 8000);         // beyond: restarted
  stats_.IncreaseCounter(800, 8000);
  NetEqNetworkStatistics s;
  stats_.GetNetworkStatistics(8000, 0, 160, dm_, *decider_, &s);
  EXPECT_EQ(0, s.packet_loss_rate);
}

TEST(NetEqStatisticsTest, WaitingTimesRing) {
  NetEqStatistics stats;
  std::vector<int> out;
  stats.WaitingTimes(&out);
  EXPECT_TRUE(out.empty());
  for (int i = 0; i < 150; ++i)
    stats.StoreWaitingTime(i);
  stats.WaitingTimes(&out);
  ASSERT_EQ(100u, out.size());
  EXPECT_EQ(100, out[0]);   // the 50 newest overwrote the oldest slots
  EXPECT_EQ(149, out[49]);
  EXPECT_EQ(50, out[50]);
  EXPECT_EQ(99, out[99]);
  stats.StoreWaitingTime(7);
  stats.WaitingTimes(&out);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(7, out[0]);
}

RTPHeader Header(uint16_t seq, uint32_t ts) {
  RTPHeader h;
  h.sequenceNumber = seq;
  h.timestamp = ts;
  return h;
}

TEST(RtcpReceiveStatsTest, ExtendedSequenceAcrossTheWrap) {
  RtcpReceiveStats rtcp;
  rtcp.Init(65534);
  const uint16_t seqs[] = {65534, 65535, 0, 1};
  for (int i = 0; i < 4; ++i)
    rtcp.Update(Header(seqs[i], 160u * i), 160u * i);
  RtcpReportStatistics s;
  rtcp.GetStatistics(false, &s);
  EXPECT_EQ(65537u, s.extended_max_sequence_number);
  EXPECT_EQ(0u, s.cumulative_lost);
  EXPECT_EQ(0, s.fraction_lost);
  EXPECT_EQ(0u, s.jitter);
}

TEST(RtcpReceiveStatsTest, LossFractionAndDuplicates) {
  RtcpReceiveStats rtcp;
  rtcp.Init(100);
  // 100..109 with 102, 103 and 107 missing: 7 of 10.
  for (uint16_t seq = 100; seq < 110; ++seq)
    if (seq != 102 && seq != 103 && seq != 107)
      rtcp.Update(Header(seq, seq * 160u), seq * 160u);
  RtcpReportStatistics s;
  rtcp.GetStatistics(true, &s);
  EXPECT_EQ(3u, s.cumulative_lost);
  EXPECT_EQ(3 * 256 / 10, s.fraction_lost);
  rtcp.GetStatistics(false, &s);
  EXPECT_EQ(3 * 256 / 10, s.fraction_lost);  // no_reset kept the interval
  // Next interval: 110..113 plus four duplicates: more received than expected.
  for (uint16_t seq = 110; seq < 114; ++seq) {
    rtcp.Update(Header(seq, seq * 160u), seq * 160u);
    rtcp.Update(Header(seq, seq * 160u), seq * 160u);
  }
  rtcp.GetStatistics(false, &s);
  EXPECT_EQ(0, s.fraction_lost);
  EXPECT_EQ(0u, s.cumulative_lost);  // 14 expected, 15 received
}

TEST(RtcpReceiveStatsTest, InterarrivalJitter) {
  RtcpReceiveStats rtcp;
  rtcp.Init(0);
  // Constant transit, then one packet 320 timestamps late: J = 320 / 16.
  for (uint16_t seq = 0; seq < 5; ++seq)
    rtcp.Update(Header(seq, seq * 160u), 1000 + seq * 160u);
  RtcpReportStatistics s;
  rtcp.GetStatistics(true, &s);
  EXPECT_EQ(0u, s.jitter);
  rtcp.Update(Header(5, 800), 1000 + 800 + 320);
  rtcp.GetStatistics(true, &s);
  EXPECT_EQ(20u, s.jitter);
  // The next on time sees the transit change back: 20 + (320 - 20) / 16.
  rtcp.Update(Header(6, 960), 1000 + 960);
  rtcp.GetStatistics(true, &s);
  EXPECT_EQ(38u, s.jitter);
}

}  // namespace
}  // namespace webrtc
