/*
 * Drives an RTCPSender on a simulated clock and a fake transport, then parses the captured
 * datagrams back into items, so packet checks look at the bytes sent. A test picks an RTCP mode
 * before it expects output, because a new sender starts with RTCP off. Send state, CNAME, flags
 * and feedback set by one step stay for later steps, which makes the order within a test matter.
 * Report timing is checked separately on senders whose random jitter is seeded and predicted by a
 * second generator.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"
#include "webrtc/modules/rtp_rtcp/testing/trace_event_recorder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::ParseRtcpItems;
using testing::ParseRtcpKinds;
typedef std::vector<RtcpItemKind> Kinds;

const uint32_t kSsrc = 0x11111111;
const uint32_t kRemoteSsrc = 0x22222222;

// The C runtime generator, written out again so that expected intervals do
// not come from the code under test.
class ReferenceRand {
 public:
  // The seed must equal the one given to MsvcSrand, and both generators must then be drawn from
  // equally often, or every later expectation is off.
  explicit ReferenceRand(uint32_t seed) : state_(seed) {}
  int Next() {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 7 gives 7 *
    // 214013 + 2531011 = 4029102, and its upper half is 61, the first number returned.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

class RtcpSenderTest : public ::testing::Test {
 protected:
  // Video is the default, and the mode is left untouched so that each test chooses it. SetSSRC is
  // called once here, so a further call in a test counts as a change of SSRC.
  explicit RtcpSenderTest(bool audio = false)
      : clock_(1335900000000),
        statistics_(ReceiveStatistics::Create(&clock_)),
        sender_(new RTCPSender(0, audio, &clock_, statistics_.get(),
                               nullptr)) {
    sender_->RegisterSendTransport(&transport_);
    sender_->SetSSRC(kSsrc);
    sender_->SetRemoteSSRC(kRemoteSsrc);
  }

  // Makes |ssrc| known to the receive statistics with a single packet, which is enough for the
  // next report to carry a block about it.
  void ReceiveFrom(uint32_t ssrc, uint16_t seq = 1) {
    RTPHeader h;
    h.ssrc = ssrc;
    h.sequenceNumber = seq;
    h.headerLength = 12;
    h.payload_type_frequency = 90000;
    statistics_->IncomingPacket(h, 100, false);
  }

  // Sends one kind and returns the item kinds of the datagram. Clearing first keeps earlier
  // packets out of the count. Unless exactly one datagram came out the result is empty, so a
  // comparison with expected kinds fails instead of reading a missing packet.
  Kinds SendAndParse(RtcpPacketKind kind) {
    transport_.Clear();
    EXPECT_EQ(0, sender_->SendRTCP(feedback_, kind));
    if (transport_.rtcp_count() != 1)
      return Kinds();
    const auto packet = transport_.rtcp_packets()[0].data;
    return ParseRtcpKinds(packet.data(), packet.size());
  }

  // Parses the newest datagram without clearing, so it works after several sends. At least one
  // packet must have been captured, as back() on an empty vector is undefined.
  std::vector<testing::ParsedRtcpItem> LastItems() {
    const auto packet = transport_.rtcp_packets().back().data;
    return ParseRtcpItems(packet.data(), packet.size());
  }

  // Members are destroyed in reverse order, so the sender goes before the statistics, transport
  // and clock it holds pointers to. Keep it declared after them.
  SimulatedClock clock_;
  testing::FakeTransport transport_;
  std::unique_ptr<ReceiveStatistics> statistics_;
  std::unique_ptr<RTCPSender> sender_;
  RtcpFeedbackState feedback_;
};

TEST_F(RtcpSenderTest, CompoundReportsAreRrOrSrWithSdes) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  EXPECT_EQ(Kinds{kRtcpItemRr}, SendAndParse(kRtcpKindReport));
  ASSERT_EQ(0, sender_->SetCNAME("me@host"));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments;
  // a list of one kind needs none.
  EXPECT_EQ((Kinds{kRtcpItemRr, kRtcpItemSdes, kRtcpItemSdesCname}),
            SendAndParse(kRtcpKindReport));
  // Only the sending state changes here, and that alone turns the leading RR into an SR.
  sender_->SetSendingStatus(feedback_, true);
  EXPECT_EQ((Kinds{kRtcpItemSr, kRtcpItemSdes, kRtcpItemSdesCname}),
            SendAndParse(kRtcpKindReport));
  // In compound mode feedback comes with a report too.
  EXPECT_EQ((Kinds{kRtcpItemSr, kRtcpItemSdes, kRtcpItemSdesCname,
                   kRtcpItemPli}),
            SendAndParse(kRtcpKindPli));
}

// Here a PLI travels without the report that compound mode would put in front of it. A report goes
// out only when it is asked for.
TEST_F(RtcpSenderTest, ReducedSizeSendsFeedbackAlone) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  EXPECT_EQ(Kinds{kRtcpItemPli}, SendAndParse(kRtcpKindPli));
  EXPECT_EQ(Kinds{kRtcpItemRr}, SendAndParse(kRtcpKindReport));
}

TEST_F(RtcpSenderTest, KindsWithoutWriterWriteNothing) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  transport_.Clear();
  // Asking for a report and for an RR together must still give one RR, not two.
  EXPECT_EQ(0, sender_->SendCompoundRTCP(feedback_,
                                         kRtcpKindReport | kRtcpKindRr));
  ASSERT_EQ(1u, transport_.rtcp_count());
  EXPECT_EQ(Kinds{kRtcpItemRr}, ParseRtcpKinds(
      transport_.rtcp_packets()[0].data.data(),
      transport_.rtcp_packets()[0].data.size()));
  // Nothing at all to write: no datagram.
  transport_.Clear();
  // A kind that yields no bytes is reported as a failure.
  EXPECT_EQ(-1, sender_->SendRTCP(feedback_, kRtcpKindSrRequest));
  EXPECT_EQ(0u, transport_.rtcp_count());
}

TEST_F(RtcpSenderTest, ModeOffSendsNothing) {
  rtc::LogCapture log;
  EXPECT_EQ(-1, sender_->SendRTCP(feedback_, kRtcpKindPli));
  EXPECT_TRUE(log.Contains("Can't send rtcp if it is disabled."));
  EXPECT_FALSE(sender_->TimeToSendRTCPReport());
  // With RTCP off, leaving the sending state still succeeds but produces no BYE.
  sender_->SetSendingStatus(feedback_, true);
  EXPECT_EQ(0, sender_->SetSendingStatus(feedback_, false));
  EXPECT_EQ(0u, transport_.rtcp_count());
}

TEST_F(RtcpSenderTest, LeavingSendingSendsBye) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  sender_->SetSendingStatus(feedback_, true);
  EXPECT_EQ(0, sender_->SetSendingStatus(feedback_, false));
  // The transport was not cleared after sending was switched on, so a count of one also shows that
  // entering the sending state emits nothing.
  ASSERT_EQ(1u, transport_.rtcp_count());
  auto items = LastItems();
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(kRtcpItemBye, items[0].kind);
  EXPECT_EQ(kSsrc, items[0].item.bye.ssrc);
}

TEST_F(RtcpSenderTest, TransportFailureIsMinusOne) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  transport_.set_fail(true);
  EXPECT_EQ(-1, sender_->SendRTCP(feedback_, kRtcpKindPli));
  // The second way to fail is having no transport registered at all. This sender also runs without
  // receive statistics.
  RTCPSender no_transport(0, false, &clock_, nullptr, nullptr);
  no_transport.SetRTCPStatus(kRtcpModeReducedSize);
  EXPECT_EQ(-1, no_transport.SendRTCP(feedback_, kRtcpKindPli));
}

// Expected report delay in milliseconds: at least |base| and less than |base| + |span|. The base
// is half the nominal interval and the span is all of it, so audio's 5000 ms gives 2500 to 7500.
struct IntervalCase {
  bool audio;
  bool sending;
  uint32_t send_bitrate;
  int64_t base;
  int64_t span;
};

// googletest finds this by argument-dependent lookup and prints it for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const IntervalCase& c, std::ostream* os) {
  *os << (c.audio ? "audio" : "video") << " " << c.send_bitrate;
}

class RtcpIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(RtcpIntervalTest, NextReportWithSeededRand) {
  const IntervalCase c = GetParam();
  SimulatedClock clock(1000000000);
  testing::FakeTransport transport;
  RTCPSender sender(0, c.audio, &clock, nullptr, nullptr);
  sender.RegisterSendTransport(&transport);
  sender.SetSSRC(kSsrc);
  sender.SetRTCPStatus(kRtcpModeCompound);
  RtcpFeedbackState feedback;
  feedback.send_bitrate = c.send_bitrate;
  sender.SetSendingStatus(feedback, c.sending);
  // Seeded after the mode and sending state are set, so random numbers drawn during that setup
  // cannot put the sender and the reference out of step.
  MsvcSrand(7);
  ReferenceRand reference(7);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0, sender.SendRTCP(feedback, kRtcpKindReport));
    // One draw per report. For audio the first draw of 61 gives 2500 + 5000 * 61 / 1000 = 2805 ms;
    // the largest remainder, 999, gives 7495, still below the upper bound.
    const int64_t r = reference.Next() % 1000;
    const int64_t delay = sender.NextReportTimeMs() - clock.TimeInMilliseconds();
    EXPECT_EQ(c.base + c.span * r / 1000, delay);
    EXPECT_GE(delay, c.base);
    EXPECT_LT(delay, c.base + c.span);
    // Stops one millisecond short of the due time, then steps onto it, to pin down that a report
    // is due at exactly that moment. The next round measures its delay from there.
    clock.AdvanceTimeMilliseconds(delay - 1);
    EXPECT_FALSE(sender.TimeToSendRTCPReport());
    clock.AdvanceTimeMilliseconds(1);
    EXPECT_TRUE(sender.TimeToSendRTCPReport());
  }
}

// The bitrate matters only while sending: at 720000 a video sender halves its interval to 500 ms,
// while a receiver keeps 1000 ms. The lower rate of 100000 does not stretch the interval beyond
// 1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Intervals, RtcpIntervalTest,
    ::testing::Values(IntervalCase{true, false, 0, 2500, 5000},
                      IntervalCase{false, true, 720000, 250, 500},
                      IntervalCase{false, false, 720000, 500, 1000},
                      // Below 1 kbit/s the interval stays 1 s.
                      IntervalCase{false, true, 999, 500, 1000},
                      IntervalCase{false, true, 100000, 500, 1000}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) {
      // Test names must be unique and made of letters and digits. Direction is part of the name
      // because two video cases share the bitrate 720000.
      return std::string(info.param.audio ? "Audio" : "Video") +
             (info.param.sending ? "Sending" : "Receiving") +
             std::to_string(info.param.send_bitrate);
    });

TEST_F(RtcpSenderTest, VideoKeyFrameBringsTheReport100msForward) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  // Turning RTCP on schedules the first video report 500 ms ahead. With a key frame pending the
  // check looks 100 ms further: 399 + 100 misses 500, and 400 + 100 reaches it.
  const int64_t due = sender_->NextReportTimeMs();
  EXPECT_EQ(clock_.TimeInMilliseconds() + 500, due);
  clock_.AdvanceTimeMilliseconds(399);
  EXPECT_FALSE(sender_->TimeToSendRTCPReport(true));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(sender_->TimeToSendRTCPReport(true));
  EXPECT_FALSE(sender_->TimeToSendRTCPReport(false));
}

TEST_F(RtcpSenderTest, SecondSsrcMakesReportDueWithin100ms) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  // The fixture has already set an SSRC, so this one is a change, and it pulls the report in from
  // 500 ms to 100 ms. The mode has to be on first for there to be a report to move.
  sender_->SetSSRC(0x3333);
  clock_.AdvanceTimeMilliseconds(99);
  EXPECT_FALSE(sender_->TimeToSendRTCPReport());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(sender_->TimeToSendRTCPReport());
}

TEST_F(RtcpSenderTest, RembIsStickyUntilTheDataChanges) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  sender_->SetREMBStatus(true);
  sender_->SetREMBData(500000, {kRemoteSsrc});
  // New REMB data makes a report due at once instead of at the scheduled time.
  EXPECT_EQ(clock_.TimeInMilliseconds(), sender_->NextReportTimeMs());
  for (int i = 0; i < 3; ++i) {
    const Kinds kinds = SendAndParse(kRtcpKindReport);
    EXPECT_EQ((Kinds{kRtcpItemRr, kRtcpItemPsfbApp, kRtcpItemRemb,
                     kRtcpItemRembEntry}),
              kinds);
  }
  // Switching REMB off does not withdraw data already set: the next report still ends with the
  // same entry and bitrate.
  sender_->SetREMBStatus(false);
  EXPECT_EQ(kRtcpItemRembEntry, SendAndParse(kRtcpKindReport).back());
  EXPECT_EQ(500000u, LastItems().back().item.remb.bitrate_bps);
}

TEST_F(RtcpSenderTest, TmmbrIsStickyAndNeedsTheModule) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  sender_->SetTargetBitrate(300000);
  sender_->SetTMMBRStatus(true);
  EXPECT_TRUE(sender_->TMMBR());
  // Without a module to read the received bounding set the packet fails.
  transport_.Clear();
  EXPECT_EQ(-1, sender_->SendRTCP(feedback_, kRtcpKindPli));

  // Answers that no bounding set was received. The TMMBR is then written with the sender's own
  // target, 300000 bit/s, carried as 300 kbit/s.
  class NoBoundingSet : public RtcpBoundingSetSource {
   public:
    int32_t BoundingSet(bool*, TmmbrSet*) override { return -1; }
  } module;
  // Points to a local object, so |feedback_| must not be used for a send once the test body has
  // ended.
  feedback_.module = &module;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ((Kinds{kRtcpItemPli, kRtcpItemTmmbr, kRtcpItemTmmbrEntry}),
              SendAndParse(kRtcpKindPli));
  }
  EXPECT_EQ(300u, LastItems().back().item.tmmb.max_total_media_bitrate_kbps);
  // Unlike REMB, switching TMMBR off takes the pending request away, and the PLI is alone again.
  sender_->SetTMMBRStatus(false);
  EXPECT_EQ(Kinds{kRtcpItemPli}, SendAndParse(kRtcpKindPli));
}

TEST_F(RtcpSenderTest, AtMost31ReportBlocks) {
  // One source more than a report can hold, since the block count in the RTCP header has five
  // bits. The surplus source is dropped with a single warning and the report still goes out.
  for (uint32_t ssrc = 1; ssrc <= 32; ++ssrc)
    ReceiveFrom(ssrc);
  sender_->SetRTCPStatus(kRtcpModeCompound);
  rtc::LogCapture log;
  transport_.Clear();
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindReport));
  EXPECT_EQ(1, log.Count("Too many report blocks."));
  auto items = LastItems();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(kRtcpItemRr, items[0].kind);
  EXPECT_EQ(31, items[0].item.rr.number_of_report_blocks);
}

TEST_F(RtcpSenderTest, ReportBlockCarriesLastSrAndDelay) {
  ReceiveFrom(kRemoteSsrc, 77);
  sender_->SetRTCPStatus(kRtcpModeCompound);
  uint32_t secs, frac;
  clock_.CurrentNtp(secs, frac);
  // Pretends the remote SR arrived now, so advancing the clock by 1500 ms becomes the delay in the
  // block. |remote_sr| must come back unchanged as the last SR.
  feedback_.last_rr_ntp_secs = secs;
  feedback_.last_rr_ntp_frac = frac;
  feedback_.remote_sr = 0xABCDEF01;
  clock_.AdvanceTimeMilliseconds(1500);
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindReport));
  auto items = LastItems();
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(kRtcpItemReportBlock, items[1].kind);
  EXPECT_EQ(kRemoteSsrc, items[1].item.report_block.ssrc);
  // No sequence number wrap has happened, so the extended number is just the 77 received.
  EXPECT_EQ(77u, items[1].item.report_block.extended_highest_sequence_number);
  EXPECT_EQ(0xABCDEF01u, items[1].item.report_block.last_sr);
  // 1.5 s in 1/65536 s, give or take the NTP fraction's rounding.
  EXPECT_NEAR(98304, items[1].item.report_block.delay_last_sr, 1);
}

TEST_F(RtcpSenderTest, SrHistoryOf60) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  sender_->SetSendingStatus(feedback_, true);
  std::vector<uint32_t> sent;
  std::vector<int64_t> times;
  // One report more than the history of 60 holds, so the first must have been pushed out by the
  // end.
  for (int i = 0; i < 61; ++i) {
    ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindReport));
    auto items = LastItems();
    ASSERT_EQ(kRtcpItemSr, items[0].kind);
    // A report is identified by the middle 32 bits of its NTP time: the low 16 bits of the seconds
    // and the high 16 of the fraction. Moving the clock a second each round keeps these distinct.
    sent.push_back((items[0].item.sr.ntp_most_significant << 16) |
                   (items[0].item.sr.ntp_least_significant >> 16));
    times.push_back(clock_.CurrentNtpInMilliseconds());
    clock_.AdvanceTimeMilliseconds(1000);
  }
  // The newest is sent[60]; 59 reports before it is sent[1].
  EXPECT_EQ(times[1], sender_->SendTimeOfSendReport(sent[1]));
  // Zero means the report is not in the history, so callers must not take it for a time.
  EXPECT_EQ(0, sender_->SendTimeOfSendReport(sent[0]));
  EXPECT_EQ(times[60], sender_->SendTimeOfSendReport(sent[60]));
  EXPECT_EQ(0, sender_->SendTimeOfSendReport(0));
}

TEST_F(RtcpSenderTest, SrRtpTimestampFollowsTheLastFrame) {
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  sender_->SetSendingStatus(feedback_, true);
  sender_->SetStartTimestamp(1000);
  sender_->SetLastRtpTime(90000, clock_.TimeInMilliseconds());
  feedback_.frequency_hz = 90000;
  feedback_.packets_sent = 12;
  feedback_.media_bytes_sent = 3456;
  clock_.AdvanceTimeMilliseconds(20);
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindSr));
  auto items = LastItems();
  // The RTP time is carried forward from the last frame to the moment of sending: 20 ms at 90
  // ticks each is 1800, giving 1000 + 90000 + 1800 = 92800.
  EXPECT_EQ(1000u + 90000 + 20 * 90, items[0].item.sr.rtp_timestamp);
  EXPECT_EQ(12u, items[0].item.sr.sender_packet_count);
  EXPECT_EQ(3456u, items[0].item.sr.sender_octet_count);
}

TEST_F(RtcpSenderTest, CnameLimits) {
  EXPECT_EQ(-1, sender_->SetCNAME(nullptr));
  // An SDES item stores its length in one byte, so 255 characters is the longest name that fits.
  EXPECT_EQ(-1, sender_->SetCNAME(std::string(256, 'a').c_str()));
  EXPECT_EQ(0, sender_->SetCNAME(std::string(255, 'a').c_str()));
  for (uint32_t i = 0; i < 15; ++i)
    EXPECT_EQ(0, sender_->AddMixedCNAME(i, "mixed"));
  EXPECT_EQ(-1, sender_->AddMixedCNAME(99, "one too many"));
  // Replacing an existing entry is allowed even when the table is full, as it does not grow.
  EXPECT_EQ(0, sender_->AddMixedCNAME(3, "replaced"));
  EXPECT_EQ(0, sender_->RemoveMixedCNAME(3));
  EXPECT_EQ(-1, sender_->RemoveMixedCNAME(3));
  sender_->SetRTCPStatus(kRtcpModeCompound);
  transport_.Clear();
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindReport));
  int cnames = 0;
  for (const auto& item : LastItems())
    cnames += item.kind == kRtcpItemSdesCname;
  // Fifteen mixed names less the removed one leaves 14, and the sender's own CNAME makes 15.
  EXPECT_EQ(15, cnames);
}

TEST_F(RtcpSenderTest, FirSequenceNumberAndRepeat) {
  testing::TraceEventRecorder trace;
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  struct Step {
    bool repeat;
    uint8_t seq;
  } steps[] = {{false, 1}, {true, 1}, {false, 2}};
  for (const Step& s : steps) {
    ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindFir, 0, nullptr,
                                   s.repeat));
    auto items = LastItems();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(kRemoteSsrc, items[1].item.fir.ssrc);
    EXPECT_EQ(s.seq, items[1].item.fir.command_sequence_number);
  }
  EXPECT_EQ(3u, sender_->packet_counters().fir_packets);
  EXPECT_EQ(3u, trace.Named("RTCPSender::FIR").size());
  ASSERT_EQ(3u, trace.Named("RTCP_FIRCount").size());
  EXPECT_EQ("3", trace.Named("RTCP_FIRCount")[2].Arg("value"));
}

TEST_F(RtcpSenderTest, NackCountsAndTrace) {
  testing::TraceEventRecorder trace;
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  const uint16_t list[] = {100, 101, 102, 117, 118};
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindNack, 5, list));
  // Asks again for 100 and 101. Total requests become 5 + 2 = 7, while the unique count stays at
  // 5.
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindNack, 2, list));
  const RtcpPacketCounters counters = sender_->packet_counters();
  EXPECT_EQ(2u, counters.nack_packets);
  EXPECT_EQ(7u, counters.nack_requests);
  EXPECT_EQ(5u, counters.unique_nack_requests);
  auto nacks = trace.Named("RTCPSender::NACK");
  ASSERT_EQ(2u, nacks.size());
  EXPECT_EQ("100-102,117-118", nacks[0].Arg("nacks"));
}

TEST_F(RtcpSenderTest, ApplicationDataMustBeWholeWords) {
  rtc::LogCapture log;
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Application data is carried in 32-bit words, so 6 bytes are refused and 8 accepted.
  EXPECT_EQ(-1, sender_->SetApplicationSpecificData(1, 0x41424344, data, 6));
  EXPECT_TRUE(log.Contains("Failed to SetApplicationSpecificData."));
  EXPECT_EQ(0, sender_->SetApplicationSpecificData(1, 0x41424344, data, 8));
  sender_->SetRTCPStatus(kRtcpModeReducedSize);
  EXPECT_EQ((Kinds{kRtcpItemPli, kRtcpItemApp, kRtcpItemAppData}),
            SendAndParse(kRtcpKindPli));
  // Volatile: once only.
  EXPECT_EQ(Kinds{kRtcpItemPli}, SendAndParse(kRtcpKindPli));
}

TEST_F(RtcpSenderTest, ReceiverReferenceTimeWhenNotSending) {
  sender_->SetRTCPStatus(kRtcpModeCompound);
  sender_->SendRtcpXrReceiverReferenceTime(true);
  transport_.Clear();
  ASSERT_EQ(0, sender_->SendRTCP(feedback_, kRtcpKindReport));
  auto items = LastItems();
  // The RR, the XR header and the reference time block. The block appears here because the sender
  // is not in the sending state.
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(kRtcpItemXrReferenceTime, items[2].kind);
  const uint32_t mid = (items[2].item.xr_reference_time.ntp_most_significant
                        << 16) |
                       (items[2].item.xr_reference_time.ntp_least_significant >>
                        16);
  int64_t time_ms = 0;
  EXPECT_TRUE(sender_->SendTimeOfXrRrReport(mid, &time_ms));
  // The clock has not moved since the send, so the current time is the recorded one. An identifier
  // off by one finds nothing, which shows the lookup is exact.
  EXPECT_EQ(clock_.CurrentNtpInMilliseconds(), time_ms);
  EXPECT_FALSE(sender_->SendTimeOfXrRrReport(mid + 1, &time_ms));
}

}  // namespace
}  // namespace webrtc
