#include "webrtc/modules/rtp_rtcp/source/receive_statistics_impl.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const uint32_t kSsrc = 0x1234;

class RecordingStatsListener : public RtcpStatsListener,
                               public StreamDataCountersListener {
 public:
  void OnStatisticsUpdated(const RtcpStreamStats& s, uint32_t ssrc) override {
    stats.push_back(s);
    stats_ssrc = ssrc;
  }
  void OnCnameChanged(const char*, uint32_t) override {}
  void OnDataCountersUpdated(const StreamDataCounters& c,
                             uint32_t ssrc) override {
    counters.push_back(c);
    counters_ssrc = ssrc;
  }
  std::vector<RtcpStreamStats> stats;
  std::vector<StreamDataCounters> counters;
  uint32_t stats_ssrc = 0;
  uint32_t counters_ssrc = 0;
};

// The clock starts on a whole second so that NTP fractions of whole-second
// steps are exact.
class ReceiveStatisticsTest : public ::testing::Test {
 protected:
  ReceiveStatisticsTest()
      : clock_(1000000000), statistics_(ReceiveStatistics::Create(&clock_)) {}

  void Receive(uint16_t seq, uint32_t ts = 0, bool retransmitted = false,
               uint32_t ssrc = kSsrc, size_t length = 112) {
    RTPHeader h;
    h.ssrc = ssrc;
    h.sequenceNumber = seq;
    h.timestamp = ts;
    h.headerLength = 12;
    h.payload_type_frequency = 90000;
    statistics_->IncomingPacket(h, length, retransmitted);
  }

  RtcpStreamStats Report() {
    RtcpStreamStats s;
    EXPECT_TRUE(statistics_->GetStatistician(kSsrc)->GetStatistics(&s, true));
    return s;
  }

  SimulatedClock clock_;
  std::unique_ptr<ReceiveStatistics> statistics_;
};

TEST_F(ReceiveStatisticsTest, FirstPacket) {
  EXPECT_EQ(nullptr, statistics_->GetStatistician(kSsrc));
  Receive(1000);
  StreamStatistician* s = statistics_->GetStatistician(kSsrc);
  ASSERT_NE(nullptr, s);
  RtcpStreamStats stats;
  EXPECT_FALSE(s->GetStatistics(&stats, false));
  ASSERT_TRUE(s->GetStatistics(&stats, true));
  EXPECT_EQ(0, stats.fraction_lost);
  EXPECT_EQ(0u, stats.cumulative_lost);
  EXPECT_EQ(1000u, stats.extended_max_sequence_number);
  EXPECT_EQ(0u, stats.jitter);
  // Now there is a report to repeat.
  EXPECT_TRUE(s->GetStatistics(&stats, false));
  StreamDataCounters counters;
  s->GetReceiveStreamDataCounters(&counters);
  EXPECT_EQ(1000000, counters.first_packet_time_ms);
  EXPECT_EQ(100u, counters.transmitted.payload_bytes);
  EXPECT_EQ(12u, counters.transmitted.header_bytes);
  size_t bytes = 0;
  uint32_t packets = 0;
  s->GetDataCounters(&bytes, &packets);
  EXPECT_EQ(112u, bytes);
  EXPECT_EQ(1u, packets);
}

// Packets of two streams in turn, and each looked up after the other: every
// packet lands with its own stream's statistician.
TEST_F(ReceiveStatisticsTest, InterleavedStreamsKeepTheirOwnCounts) {
  const uint32_t kOther = 0x5678;
  Receive(10, 0, false, kSsrc);
  Receive(500, 0, false, kOther);
  Receive(11, 0, false, kSsrc);
  Receive(12, 0, false, kSsrc);
  Receive(501, 0, false, kOther);
  EXPECT_EQ(nullptr, statistics_->GetStatistician(0x9999));
  StreamStatistician* mine = statistics_->GetStatistician(kSsrc);
  StreamStatistician* other = statistics_->GetStatistician(kOther);
  ASSERT_NE(nullptr, mine);
  ASSERT_NE(nullptr, other);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, statistics_->GetStatistician(kSsrc));
  uint32_t packets = 0;
  mine->GetDataCounters(nullptr, &packets);
  EXPECT_EQ(3u, packets);
  other->GetDataCounters(nullptr, &packets);
  EXPECT_EQ(2u, packets);
  RtcpStreamStats stats;
  ASSERT_TRUE(other->GetStatistics(&stats, true));
  EXPECT_EQ(501u, stats.extended_max_sequence_number);
  EXPECT_EQ(12u, Report().extended_max_sequence_number);
  EXPECT_EQ(2u, statistics_->GetActiveStatisticians().size());
}

TEST_F(ReceiveStatisticsTest, ExtendedSequenceNumberAcrossWrap) {
  for (uint16_t seq : {65534, 65535, 0, 1})
    Receive(seq);
  EXPECT_EQ(65536u + 1, Report().extended_max_sequence_number);
}

TEST_F(ReceiveStatisticsTest, FractionAndCumulativeLoss) {
  Receive(100);
  EXPECT_EQ(0, Report().fraction_lost);
  // 101..200 expected, 10 of them missing.
  for (uint16_t seq = 101; seq <= 200; ++seq) {
    if (seq % 10 != 5)
      Receive(seq);
  }
  RtcpStreamStats stats = Report();
  EXPECT_EQ(10 * 255 / 100, stats.fraction_lost);
  EXPECT_EQ(10u, stats.cumulative_lost);
  // No loss in the next interval; the cumulative count stays.
  for (uint16_t seq = 201; seq <= 250; ++seq)
    Receive(seq);
  stats = Report();
  EXPECT_EQ(0, stats.fraction_lost);
  EXPECT_EQ(10u, stats.cumulative_lost);
}

TEST_F(ReceiveStatisticsTest, RetransmissionsCountAsReceived) {
  Receive(1);
  Report();
  for (uint16_t seq = 2; seq <= 11; ++seq) {
    if (seq != 5 && seq != 6)
      Receive(seq);
  }
  // 5 comes back as a retransmission before the report.
  Receive(5, 0, true);
  RtcpStreamStats stats = Report();
  EXPECT_EQ(1u, stats.cumulative_lost);
  EXPECT_EQ(255 * 1 / 10, stats.fraction_lost);
  StreamDataCounters counters;
  statistics_->GetStatistician(kSsrc)->GetReceiveStreamDataCounters(&counters);
  EXPECT_EQ(1u, counters.retransmitted.packets);
  EXPECT_EQ(10u, counters.transmitted.packets);
}

TEST_F(ReceiveStatisticsTest, ReorderThresholdTellsLateFromRestart) {
  Receive(1000);
  StreamStatistician* s = statistics_->GetStatistician(kSsrc);
  struct Case {
    uint16_t seq;
    bool in_order;
  } cases[] = {{1001, true}, {990, false}, {951, false}, {950, true},
               {940, true}};
  for (const Case& c : cases)
    EXPECT_EQ(c.in_order, s->IsPacketInOrder(c.seq)) << c.seq;
  Receive(990);  // late
  EXPECT_EQ(1000u, Report().extended_max_sequence_number);
  Receive(940);  // restart: below the old highest, so one more wrap
  EXPECT_EQ(65536u + 940, Report().extended_max_sequence_number);
  statistics_->SetMaxReorderingThreshold(100);
  EXPECT_FALSE(s->IsPacketInOrder(850));
}

// The threshold is set (with NACK) before any packet: streams that appear
// afterwards take it, so a retransmission 100 packets late is neither a
// restart nor a new highest number, and no loss is invented.
TEST_F(ReceiveStatisticsTest, ThresholdSetBeforeFirstPacketReachesNewStreams) {
  statistics_->SetMaxReorderingThreshold(450);
  for (uint16_t seq = 1000; seq <= 1200; ++seq) {
    if (seq != 1050)
      Receive(seq);
  }
  EXPECT_FALSE(statistics_->GetStatistician(kSsrc)->IsPacketInOrder(1050));
  Receive(1050, 0, true);  // the retransmission
  RtcpStreamStats stats = Report();
  EXPECT_EQ(1200u, stats.extended_max_sequence_number);
  EXPECT_EQ(0u, stats.cumulative_lost);
  EXPECT_EQ(0, stats.fraction_lost);
  Receive(1201);
  EXPECT_EQ(1201u, Report().extended_max_sequence_number);
}

TEST_F(ReceiveStatisticsTest, JitterInQ4) {
  // Whole seconds apart, timestamps 90000 apart: no jitter.
  Receive(1, 0);
  clock_.AdvanceTimeMilliseconds(1000);
  Receive(2, 90000);
  EXPECT_EQ(0u, Report().jitter);
  // A 3000-tick mismatch: +(3000 x 16 + 8) >> 4 = 3000 in Q4, 187 reported.
  clock_.AdvanceTimeMilliseconds(1000);
  Receive(3, 180000 + 3000);
  EXPECT_EQ(3000u >> 4, Report().jitter);
  // A jump of 450000 ticks or more leaves it alone.
  clock_.AdvanceTimeMilliseconds(1000);
  Receive(4, 183000 + 90000 + 450000);
  EXPECT_EQ(187u, Report().jitter);
  // The same timestamp again does not update it either.
  clock_.AdvanceTimeMilliseconds(1000);
  Receive(5, 183000 + 90000 + 450000);
  EXPECT_EQ(187u, Report().jitter);
}

TEST_F(ReceiveStatisticsTest, RetransmitOfOldPacket) {
  Receive(100, 9000);
  StreamStatistician* s = statistics_->GetStatistician(kSsrc);
  RTPHeader late;
  late.ssrc = kSsrc;
  late.sequenceNumber = 99;
  late.timestamp = 9000;
  late.payload_type_frequency = 90000;
  // Minimum RTT 90: the maximum delay is 90 / 3 + 1 = 31 ms.
  clock_.AdvanceTimeMilliseconds(31);
  EXPECT_FALSE(s->IsRetransmitOfOldPacket(late, 90));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(s->IsRetransmitOfOldPacket(late, 90));
  // Without an RTT and without jitter, the delay is at least 1 ms.
  EXPECT_TRUE(s->IsRetransmitOfOldPacket(late, 0));
  // In-order packets are never retransmissions.
  late.sequenceNumber = 101;
  EXPECT_FALSE(s->IsRetransmitOfOldPacket(late, 90));
  // No clock rate: not a retransmission (and no division by zero).
  late.sequenceNumber = 99;
  late.payload_type_frequency = 0;
  EXPECT_FALSE(s->IsRetransmitOfOldPacket(late, 90));
  late.payload_type_frequency = 500;
  EXPECT_FALSE(s->IsRetransmitOfOldPacket(late, 90));
}

TEST_F(ReceiveStatisticsTest, RetransmitDetectionAtTimestampWrap) {
  // The last in-order packet has a timestamp just after the wrap; the late
  // one was captured 200 ticks before it, just before the wrap.
  Receive(100, 100);
  StreamStatistician* s = statistics_->GetStatistician(kSsrc);
  RTPHeader late;
  late.ssrc = kSsrc;
  late.sequenceNumber = 99;
  late.timestamp = 0xFFFFFFFFu - 99;
  late.payload_type_frequency = 90000;
  clock_.AdvanceTimeMilliseconds(40);
  EXPECT_TRUE(s->IsRetransmitOfOldPacket(late, 90));
  // One captured 90 ms after the last in-order one is not late yet.
  late.timestamp = 100 + 90 * 90;
  EXPECT_FALSE(s->IsRetransmitOfOldPacket(late, 90));
}

TEST_F(ReceiveStatisticsTest, ActiveWindowIsEightSeconds) {
  Receive(1, 0, false, 1);
  clock_.AdvanceTimeMilliseconds(1000);
  Receive(1, 0, false, 2);
  clock_.AdvanceTimeMilliseconds(6999);
  EXPECT_EQ(2u, statistics_->GetActiveStatisticians().size());
  clock_.AdvanceTimeMilliseconds(1);
  StatisticianMap active = statistics_->GetActiveStatisticians();
  ASSERT_EQ(1u, active.size());
  EXPECT_EQ(2u, active.begin()->first);
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_TRUE(statistics_->GetActiveStatisticians().empty());
}

TEST_F(ReceiveStatisticsTest, ProcessInterval) {
  ReceiveStatisticsImpl* impl =
      static_cast<ReceiveStatisticsImpl*>(statistics_.get());
  EXPECT_EQ(0, impl->TimeUntilNextProcess());
  EXPECT_EQ(0, statistics_->Process());
  EXPECT_EQ(1000, impl->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(400);
  EXPECT_EQ(600, impl->TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(2000);
  EXPECT_EQ(0, impl->TimeUntilNextProcess());
}

TEST_F(ReceiveStatisticsTest, BitrateAfterProcess) {
  // The first pass after a statistician appears starts its meter.
  Receive(1, 0, false, kSsrc, 1000);
  statistics_->Process();
  for (int i = 0; i < 10; ++i) {
    clock_.AdvanceTimeMilliseconds(100);
    Receive(static_cast<uint16_t>(i + 2), 0, false, kSsrc, 1000);
  }
  statistics_->Process();
  // 10 000 bytes in one second.
  EXPECT_EQ(80000u, statistics_->GetStatistician(kSsrc)->BitrateReceived());
}

TEST_F(ReceiveStatisticsTest, FecCountsOnlyKnownStreams) {
  RTPHeader fec;
  fec.ssrc = 77;
  fec.headerLength = 12;
  statistics_->FecPacketReceived(fec, 50);
  EXPECT_EQ(nullptr, statistics_->GetStatistician(77));
  Receive(1, 0, false, 77);
  statistics_->FecPacketReceived(fec, 50);
  StreamDataCounters counters;
  statistics_->GetStatistician(77)->GetReceiveStreamDataCounters(&counters);
  EXPECT_EQ(1u, counters.fec.packets);
  EXPECT_EQ(38u, counters.fec.payload_bytes);
  EXPECT_EQ(1u, counters.transmitted.packets);
}

TEST_F(ReceiveStatisticsTest, ListenersHearReportsAndCounters) {
  RecordingStatsListener listener;
  statistics_->RegisterRtcpStatisticsCallback(&listener);
  statistics_->RegisterRtpStatisticsCallback(&listener);
  Receive(5);
  Receive(6);
  ASSERT_EQ(2u, listener.counters.size());
  EXPECT_EQ(2u, listener.counters.back().transmitted.packets);
  EXPECT_EQ(kSsrc, listener.counters_ssrc);
  RTPHeader fec;
  fec.ssrc = kSsrc;
  statistics_->FecPacketReceived(fec, 20);
  EXPECT_EQ(3u, listener.counters.size());
  Report();
  ASSERT_EQ(1u, listener.stats.size());
  EXPECT_EQ(6u, listener.stats[0].extended_max_sequence_number);
  EXPECT_EQ(kSsrc, listener.stats_ssrc);
  statistics_->RegisterRtcpStatisticsCallback(nullptr);
  Report();
  EXPECT_EQ(1u, listener.stats.size());
  statistics_->RegisterRtpStatisticsCallback(nullptr);
  Receive(7);
  EXPECT_EQ(3u, listener.counters.size());
  // A listener that comes while the stream runs hears its next packet.
  RecordingStatsListener late;
  statistics_->RegisterRtpStatisticsCallback(&late);
  Receive(8);
  ASSERT_EQ(1u, late.counters.size());
  EXPECT_EQ(4u, late.counters[0].transmitted.packets);
}

TEST(RtpTimeTest, ConvertNtpTimeToRtp) {
  EXPECT_EQ(90000u * 2, ConvertNtpTimeToRtp(2, 0, 90000));
  // Half a second.
  EXPECT_EQ(8000u * 3 + 4000, ConvertNtpTimeToRtp(3, 0x80000000u, 8000));
  // Wraps modulo 2^32.
  EXPECT_EQ(static_cast<uint32_t>(3000000000ull * 90000),
            ConvertNtpTimeToRtp(3000000000u, 0, 90000));
  SimulatedClock clock(5000000);
  EXPECT_EQ(static_cast<uint32_t>((kNtpJan1970 + 5ull) * 48000),
            CurrentRtp(clock, 48000));
}

TEST(NullReceiveStatisticsTest, CountsNothing) {
  ReceiveStatistics* null = NullReceiveStatistics();
  RTPHeader h;
  null->IncomingPacket(h, 100, false);
  EXPECT_TRUE(null->GetActiveStatisticians().empty());
  EXPECT_EQ(nullptr, null->GetStatistician(0));
  EXPECT_EQ(0, null->NextProcessDelayMs());
}

}  // namespace
}  // namespace webrtc
