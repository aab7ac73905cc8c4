#include "webrtc/modules/pacing/paced_sender.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace {

const uint32_t kSsrc = 12345;

struct SentPacket {
  uint32_t ssrc;
  uint16_t sequence_number;
  int64_t capture_time_ms;
  bool retransmission;
  int64_t send_time_ms;
};

// Records what the pacer releases; can refuse packets and pad.
class RecordingCallback : public PacedSenderCallback {
 public:
  explicit RecordingCallback(Clock* clock) : clock_(clock) {}

  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number,
                        int64_t capture_time_ms, bool retransmission) override {
    ++packet_calls;
    if (refuse)
      return false;
    sent.push_back(SentPacket{ssrc, sequence_number, capture_time_ms,
                              retransmission, clock_->TimeInMilliseconds()});
    return true;
  }
  size_t TimeToSendPadding(size_t bytes) override {
    padding_requests.push_back(bytes);
    return pad ? bytes : 0;
  }

  std::vector<uint16_t> Sequence() const {
    std::vector<uint16_t> seqs;
    for (const SentPacket& p : sent)
      seqs.push_back(p.sequence_number);
    return seqs;
  }

  Clock* clock_;
  bool refuse = false;
  bool pad = false;
  int packet_calls = 0;
  std::vector<SentPacket> sent;
  std::vector<size_t> padding_requests;
};

// A pacer on a simulated clock whose initial probe is already over (start
// rate 0 makes an empty probe list that ends at the first due-time query),
// so that the budget rules can be watched alone.
class PacedSenderTest : public ::testing::Test {
 protected:
  PacedSenderTest()
      : clock_(123456000), callback_(&clock_),
        pacer_(&clock_, &callback_, 0, 750, 0) {}

  void EndProbing() {
    pacer_.InsertPacket(PacedSender::kNormalPriority, 1, 0, 1, 1, false);
    pacer_.TimeUntilNextProcess();
    callback_.sent.clear();
  }

  void Run(int64_t advance_ms) {
    clock_.AdvanceTimeMilliseconds(advance_ms);
    pacer_.Process();
  }

  SimulatedClock clock_;
  RecordingCallback callback_;
  PacedSender pacer_;
};

TEST_F(PacedSenderTest, ReleasesByPriorityThenRetransmissionThenCaptureTimeThenOrder) {
  EndProbing();
  Run(10);  // the 1-byte packet of EndProbing
  callback_.sent.clear();
  pacer_.UpdateBitrate(0, 100000, 0);  // room for everything in one run
  struct Insert {
    int priority;
    uint16_t seq;
    int64_t capture_ms;
    bool rtx;
  } inserts[] = {
      {2, 1, 100, false}, {2, 2, 100, false},  // video, insertion order
      {2, 3, 200, true},                       // later capture, but RTX
      {2, 4, 50, false},                       // older frame
      {0, 5, 300, false},                      // audio
      {3, 6, 10, true},                        // low priority
      {0, 7, 300, false},                      // audio, after 5
  };
  for (const Insert& i : inserts)
    EXPECT_FALSE(pacer_.InsertPacket(i.priority, kSsrc, i.seq, i.capture_ms, 100, i.rtx));
  Run(10);
  EXPECT_EQ((std::vector<uint16_t>{5, 7, 3, 4, 1, 2, 6}), callback_.Sequence());
  EXPECT_EQ(0u, pacer_.QueueSizePackets());
}

TEST_F(PacedSenderTest, DropsDuplicatesPerSsrcUntilSent) {
  EndProbing();
  Run(10);
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc, 65535, 1, 100, false));
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc, 65535, 1, 100, true));
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc + 1, 65535, 1, 100, false));
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc, 0, 1, 100, false));  // wrapped
  EXPECT_EQ(3u, pacer_.QueueSizePackets());
  EXPECT_EQ(8 * 300 / 750, pacer_.ExpectedQueueTimeMs());
  callback_.sent.clear();
  Run(10);
  ASSERT_EQ(3u, callback_.sent.size());
  EXPECT_FALSE(callback_.sent[0].retransmission);  // the first of the pair stayed
  // Once sent, the pair may be queued again.
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc, 65535, 1, 100, true));
  EXPECT_EQ(1u, pacer_.QueueSizePackets());
}

TEST_F(PacedSenderTest, BudgetDropsRemainderPaysOverdraftAndCreditsAtMost30Ms) {
  // The constructor credits 5 ms: 750 * 5 / 8.
  EXPECT_EQ(468, pacer_.MediaBudgetBalance());
  EndProbing();
  Run(10);  // sends the 1-byte packet: 937 - 1
  EXPECT_EQ(936, pacer_.MediaBudgetBalance());
  Run(10);  // the positive remainder is not carried
  EXPECT_EQ(937, pacer_.MediaBudgetBalance());

  pacer_.InsertPacket(2, kSsrc, 1, 1, 1200, false);
  pacer_.InsertPacket(2, kSsrc, 2, 1, 1200, false);
  Run(10);
  EXPECT_EQ(-263, pacer_.MediaBudgetBalance());
  EXPECT_EQ((std::vector<uint16_t>{0, 1}), callback_.Sequence());
  Run(10);  // the overdraft is paid back
  EXPECT_EQ(674 - 1200, pacer_.MediaBudgetBalance());
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), callback_.Sequence());

  Run(200);  // only 30 ms are credited, paying back the overdraft
  EXPECT_EQ(674 - 1200 + 2812, pacer_.MediaBudgetBalance());
  Run(200);
  EXPECT_EQ(2812, pacer_.MediaBudgetBalance());
  // The overdraft stops at 500 ms of the target rate.
  pacer_.InsertPacket(2, kSsrc, 3, 1, 100000, false);
  Run(10);
  EXPECT_EQ(-46875, pacer_.MediaBudgetBalance());
}

TEST_F(PacedSenderTest, AudioUsesBothBudgetsAndPaddingFillsAnEmptyQueue) {
  pacer_.UpdateBitrate(0, 800, 400);
  EndProbing();
  callback_.pad = true;
  Run(10);  // 1-byte packet sent, then padding of what is left: 500 - 1
  ASSERT_EQ(1u, callback_.padding_requests.size());
  EXPECT_EQ(499u, callback_.padding_requests[0]);
  EXPECT_EQ(1000 - 1 - 499, pacer_.MediaBudgetBalance());
  EXPECT_EQ(0, pacer_.PaddingBudgetBalance());

  pacer_.InsertPacket(PacedSender::kHighPriority, kSsrc, 9, 1, 300, false);
  Run(10);
  EXPECT_EQ(1000 - 300, pacer_.MediaBudgetBalance() + 200);  // padding took 200
  EXPECT_EQ(2u, callback_.padding_requests.size());
  EXPECT_EQ(200u, callback_.padding_requests[1]);
}

TEST_F(PacedSenderTest, CaptureTimeBelowZeroBecomesNowAndZeroIsKept) {
  EndProbing();
  pacer_.InsertPacket(2, kSsrc, 1, -1, 10, false);
  pacer_.InsertPacket(2, kSsrc, 2, 0, 10, false);
  Run(10);
  ASSERT_EQ(3u, callback_.sent.size());
  // Capture time 0 is the oldest: it goes first.
  EXPECT_EQ(2, callback_.sent[0].sequence_number);
  EXPECT_EQ(0, callback_.sent[0].capture_time_ms);
  EXPECT_EQ(clock_.TimeInMilliseconds() - 10, callback_.sent[2].capture_time_ms);
}

TEST_F(PacedSenderTest, RefusedPacketStaysAtTheHeadAndEndsTheRun) {
  EndProbing();
  Run(10);
  callback_.sent.clear();
  pacer_.InsertPacket(2, kSsrc, 1, 1, 10, false);
  pacer_.InsertPacket(2, kSsrc, 2, 1, 10, false);
  callback_.refuse = true;
  Run(10);
  EXPECT_EQ(1, callback_.packet_calls - 1);  // one try after EndProbing's send
  EXPECT_EQ(2u, pacer_.QueueSizePackets());
  // Still in the duplicate map while refused.
  pacer_.InsertPacket(2, kSsrc, 1, 1, 10, false);
  EXPECT_EQ(2u, pacer_.QueueSizePackets());
  callback_.refuse = false;
  Run(10);
  EXPECT_EQ((std::vector<uint16_t>{1, 2}), callback_.Sequence());
}

TEST_F(PacedSenderTest, TimeUntilNextProcessCountsFromTheLastRun) {
  EndProbing();
  Run(0);
  EXPECT_EQ(5, pacer_.TimeUntilNextProcess());
  clock_.AdvanceTimeMicroseconds(2400);
  EXPECT_EQ(3, pacer_.TimeUntilNextProcess());  // 2.4 ms rounds to 2
  clock_.AdvanceTimeMicroseconds(200);
  EXPECT_EQ(2, pacer_.TimeUntilNextProcess());  // 2.6 ms rounds to 3
  clock_.AdvanceTimeMilliseconds(3);
  EXPECT_EQ(0, pacer_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(100);
  EXPECT_EQ(0, pacer_.TimeUntilNextProcess());
}

TEST_F(PacedSenderTest, DisabledSendsDirectlyAndPausedHoldsEverything) {
  EndProbing();
  pacer_.SetEnabled(false);
  EXPECT_TRUE(pacer_.InsertPacket(2, kSsrc, 1, 1, 10, false));
  Run(10);
  EXPECT_TRUE(callback_.sent.empty());  // the queued packet 0 waits
  pacer_.SetEnabled(true);

  pacer_.UpdateBitrate(0, 750, 100);
  callback_.pad = true;
  pacer_.Pause();
  EXPECT_FALSE(pacer_.InsertPacket(2, kSsrc, 2, 1, 10, false));
  Run(100);
  EXPECT_TRUE(callback_.sent.empty());
  EXPECT_TRUE(callback_.padding_requests.empty());
  EXPECT_EQ(110, pacer_.QueueInMs());  // packet 0 came 110 ms ago
  pacer_.Resume();
  // The paused time is dropped: only the 10 ms since the last run count,
  // 125 bytes at 100 kbit/s, less the 11 bytes of media.
  Run(10);
  EXPECT_EQ((std::vector<uint16_t>{0, 2}), callback_.Sequence());
  ASSERT_EQ(1u, callback_.padding_requests.size());
  EXPECT_EQ(125u - 11u, callback_.padding_requests[0]);
  EXPECT_EQ(0, pacer_.QueueInMs());
}

TEST_F(PacedSenderTest, ExpectedQueueTimeAndItsZeroDivide) {
  pacer_.UpdateBitrate(0, 600, 0);
  pacer_.InsertPacket(2, kSsrc, 1, 1, 1000, false);
  pacer_.InsertPacket(2, kSsrc, 2, 1, 2000, false);
  EXPECT_EQ(40, pacer_.ExpectedQueueTimeMs());
  clock_.AdvanceTimeMilliseconds(7);
  pacer_.InsertPacket(2, kSsrc, 3, 1, 2000, false);
  EXPECT_EQ(7, pacer_.QueueInMs());

  rtc::LogCapture log(rtc::LS_WARNING);
  pacer_.UpdateBitrate(0, 0, 0);
  EXPECT_EQ(0, pacer_.ExpectedQueueTimeMs());
  EXPECT_EQ(1u, log.Count(": webrtc::PacedSender::ExpectedQueueTimeMs: zero divide"));
}

// The first frame of a stream, when the burst is on: it leaves without
// waiting for budget (down to the overdraft limit); later frames and
// retransmissions wait for the budget as before.
TEST_F(PacedSenderTest, FirstFrameBurstSendsEachStreamsFirstFrameAtOnce) {
  struct Packet {
    uint32_t ssrc;
    uint16_t seq;
    int64_t capture_ms;
    bool rtx;
  };
  struct Case {
    const char* name;
    bool burst;
    // Each entry: the packets inserted (1200 bytes each), then a 10 ms run.
    std::vector<std::vector<Packet>> runs;
    std::vector<std::pair<uint32_t, uint16_t>> sent;
    size_t left;
  } cases[] = {
      {"off: the first frame is paced",
       false,
       {{{kSsrc, 1, 100, false}, {kSsrc, 2, 100, false}, {kSsrc, 3, 100, false}}},
       {{kSsrc, 1}},
       2},
      {"on: the first frame leaves in one run",
       true,
       {{{kSsrc, 1, 100, false}, {kSsrc, 2, 100, false}, {kSsrc, 3, 100, false}}},
       {{kSsrc, 1}, {kSsrc, 2}, {kSsrc, 3}},
       0},
      {"on: the next frame waits for the budget",
       true,
       {{{kSsrc, 1, 100, false}, {kSsrc, 2, 100, false}, {kSsrc, 3, 166, false},
         {kSsrc, 4, 166, false}}},
       {{kSsrc, 1}, {kSsrc, 2}},
       2},
      {"on: a retransmission of the first frame waits for the budget",
       true,
       {{{kSsrc, 1, 100, false}, {kSsrc, 2, 100, false}},
        {{kSsrc, 1, 100, true}}},
       {{kSsrc, 1}, {kSsrc, 2}},
       1},
      {"on: each stream has a first frame of its own",
       true,
       {{{kSsrc, 1, 100, false}, {kSsrc, 2, 100, false},
         {kSsrc + 1, 1, 200, false}, {kSsrc + 1, 2, 200, false}}},
       {{kSsrc, 1}, {kSsrc, 2}, {kSsrc + 1, 1}, {kSsrc + 1, 2}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedClock clock(123456000);
    RecordingCallback callback(&clock);
    PacedSender pacer(&clock, &callback, 0, 750, 0);
    pacer.SetFirstFrameBurst(c.burst);
    // As EndProbing: start rate 0 makes an empty probe that ends at the
    // first due-time query; the next run leaves a full 10 ms of budget
    // (937 bytes) to the case.
    pacer.InsertPacket(2, 1, 0, 1, 1, false);
    pacer.TimeUntilNextProcess();
    clock.AdvanceTimeMilliseconds(10);
    pacer.Process();
    callback.sent.clear();
    for (const std::vector<Packet>& run : c.runs) {
      for (const Packet& p : run)
        pacer.InsertPacket(2, p.ssrc, p.seq, p.capture_ms, 1200, p.rtx);
      clock.AdvanceTimeMilliseconds(10);
      pacer.Process();
    }
    std::vector<std::pair<uint32_t, uint16_t>> sent;
    for (const SentPacket& p : callback.sent)
      sent.emplace_back(p.ssrc, p.sequence_number);
    EXPECT_EQ(c.sent, sent);
    EXPECT_EQ(c.left, pacer.QueueSizePackets());
  }
}

TEST_F(PacedSenderTest, FirstFrameBurstStopsAtTheOverdraftLimit) {
  pacer_.SetFirstFrameBurst(true);
  EndProbing();
  Run(10);
  callback_.sent.clear();
  for (uint16_t seq = 1; seq <= 50; ++seq)
    pacer_.InsertPacket(2, kSsrc, seq, 100, 1200, false);
  Run(10);
  // 937 bytes to start with, and 500 ms at 750 kbit/s (46875 bytes) of
  // overdraft: the 40th packet reaches the limit.
  EXPECT_EQ(40u, callback_.sent.size());
  EXPECT_EQ(-46875, pacer_.MediaBudgetBalance());
  // From the limit on, the rest goes at the media rate: each run's credit
  // lifts the balance off the limit for one more packet.
  Run(10);
  EXPECT_EQ(41u, callback_.sent.size());
  EXPECT_EQ(-46875, pacer_.MediaBudgetBalance());
  EXPECT_EQ(9u, pacer_.QueueSizePackets());
}

// The initial probe on the process stepper: one packet per run, released
// at the probe rates' spacing, then paced at the media rate.
TEST(PacedSenderProbeTest, ReleasesProbePacketsAtTheProbeSpacing) {
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  RecordingCallback callback(clocks.clock());
  PacedSender pacer(clocks.clock(), &callback, 300, 750, 0);
  stepper.RegisterModule(&pacer);
  for (uint16_t seq = 0; seq < 20; ++seq)
    pacer.InsertPacket(2, kSsrc, seq, clocks.TimeInMilliseconds(), 1200, false);
  stepper.AdvanceTimeMilliseconds(300);
  ASSERT_EQ(20u, callback.sent.size());
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < callback.sent.size(); ++i)
    gaps.push_back(callback.sent[i].send_time_ms - callback.sent[i - 1].send_time_ms);
  // 1200 bytes: 10 ms at 900 kbit/s for the first six, 5 ms at 1800 kbit/s
  // for the next five. Then one packet per 5 ms run at 750 kbit/s while the
  // budget is above 0 (468 + 468 ... every 5 ms, each 1200-byte packet
  // leaves an overdraft that takes three runs to pay back).
  const std::vector<int64_t> probe_gaps(gaps.begin(), gaps.begin() + 10);
  EXPECT_EQ((std::vector<int64_t>{10, 10, 10, 10, 10, 5, 5, 5, 5, 5}), probe_gaps);
  for (size_t i = 10; i < gaps.size(); ++i)
    EXPECT_GE(gaps[i], 10) << i;
}

// With the first frame burst on, the probe still spaces the first packets
// of the first frame; the rest of the frame follows in the next run.
TEST(PacedSenderProbeTest, FirstFrameBurstKeepsTheProbeSpacing) {
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  RecordingCallback callback(clocks.clock());
  PacedSender pacer(clocks.clock(), &callback, 300, 750, 0);
  pacer.SetFirstFrameBurst(true);
  stepper.RegisterModule(&pacer);
  for (uint16_t seq = 0; seq < 20; ++seq)
    pacer.InsertPacket(2, kSsrc, seq, clocks.TimeInMilliseconds(), 1200, false);
  stepper.AdvanceTimeMilliseconds(300);
  ASSERT_EQ(20u, callback.sent.size());
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < callback.sent.size(); ++i)
    gaps.push_back(callback.sent[i].send_time_ms - callback.sent[i - 1].send_time_ms);
  const std::vector<int64_t> probe_gaps(gaps.begin(), gaps.begin() + 10);
  EXPECT_EQ((std::vector<int64_t>{10, 10, 10, 10, 10, 5, 5, 5, 5, 5}), probe_gaps);
  // The eleventh probe packet ends the probe; the next run sends the other
  // nine at once.
  EXPECT_LE(gaps[10], 5);
  for (size_t i = 11; i < gaps.size(); ++i)
    EXPECT_EQ(0, gaps[i]) << i;
}

TEST(PacedSenderProbeTest, ProbingTrialPadsWithTheLastPacketSize) {
  struct Case {
    const char* trials;
    bool pads;
  } cases[] = {
      {"WebRTC-BitrateProbing/Enabled/", true},
      {"WebRTC-BitrateProbing/Enabledx/", false},
      {"WebRTC-BitrateProbing/Disabled/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trials);
    field_trial::InitFieldTrialsFromString(c.trials);
    SimulatedClock clock(1000000);
    RecordingCallback callback(&clock);
    callback.pad = true;
    PacedSender pacer(&clock, &callback, 300, 750, 0);
    EXPECT_EQ(c.pads, pacer.IsProbingTrialEnabled());
    pacer.InsertPacket(2, kSsrc, 1, 1, 700, false);
    pacer.Process();  // the probe packet
    clock.AdvanceTimeMilliseconds(pacer.TimeUntilNextProcess());
    pacer.Process();  // empty queue: padding while probing
    if (c.pads) {
      ASSERT_EQ(1u, callback.padding_requests.size());
      EXPECT_EQ(700u, callback.padding_requests[0]);
    } else {
      EXPECT_TRUE(callback.padding_requests.empty());
    }
  }
  field_trial::InitFieldTrialsFromString(nullptr);
}

class FakeModule : public PacedRtpModule {
 public:
  FakeModule(uint32_t ssrc, bool sending) : ssrc_(ssrc), sending_(sending) {}
  uint32_t SSRC() const override { return ssrc_; }
  bool SendingMedia() const override { return sending_; }
  bool TimeToSendPacket(uint32_t, uint16_t sequence_number, int64_t, bool) override {
    packets.push_back(sequence_number);
    return answer;
  }
  size_t TimeToSendPadding(size_t bytes) override {
    padding += bytes;
    return bytes / 2;
  }
  uint32_t ssrc_;
  bool sending_;
  bool answer = false;
  std::vector<uint16_t> packets;
  size_t padding = 0;
};

TEST(PacedPacketRouterTest, RoutesToTheFirstSendingModuleOfTheSsrc) {
  PacedPacketRouter router;
  FakeModule idle(1, false), first(1, true), second(1, true), other(2, true);
  router.AddRtpModule(&idle);
  router.AddRtpModule(&first);
  router.AddRtpModule(&second);
  router.AddRtpModule(&other);
  EXPECT_FALSE(router.TimeToSendPacket(1, 7, 0, false));  // first's answer
  EXPECT_EQ(std::vector<uint16_t>{7}, first.packets);
  EXPECT_TRUE(second.packets.empty());
  EXPECT_TRUE(idle.packets.empty());
  // Nobody claims SSRC 3: the packet counts as sent.
  EXPECT_TRUE(router.TimeToSendPacket(3, 8, 0, false));
  EXPECT_EQ(50u, router.TimeToSendPadding(100));
  EXPECT_EQ(100u, first.padding);

  router.AddRtpModule(&first);
  router.RemoveRtpModule(&first);  // every occurrence
  router.RemoveRtpModule(&idle);
  router.TimeToSendPacket(1, 9, 0, false);
  EXPECT_EQ(std::vector<uint16_t>{9}, second.packets);
  router.RemoveRtpModule(&second);
  router.RemoveRtpModule(&other);
  EXPECT_EQ(0u, router.TimeToSendPadding(100));
}

}  // namespace
}  // namespace webrtc
