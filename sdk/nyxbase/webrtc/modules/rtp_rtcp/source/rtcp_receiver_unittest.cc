/*
 * Drives an RTCPReceiver with hand-built RTCP datagrams and checks both what it stores and what it
 * asks of its listeners and owner module. Each test builds bytes, and the fixture parses them,
 * feeds them to the receiver and then runs the reactions, so one call covers both phases. The
 * outcome is read from the returned packet info, from the receiver's getters or from the recording
 * fakes. Time comes from a simulated clock that moves only when a test advances it, which makes
 * round-trip times and timeouts exact to the millisecond.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtcp_listeners.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/rtp_rtcp/testing/trace_event_recorder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::RtcpPacketBytes;

// The receiver is told of these three SSRCs only. Other values in the tests, such as 0x7777 or
// 0x5555, stand for streams that are not ours.
const uint32_t kMainSsrc = 0x1000;
const uint32_t kOtherLocalSsrc = 0x1001;
const uint32_t kRemoteSsrc = 0x2000;

// Records each callback in order as a pair with the SSRC second. The CNAME is copied into a
// std::string, so the record does not depend on how long the caller's pointer stays valid.
class StatsListener : public RtcpStatsListener {
 public:
  void OnStatisticsUpdated(const RtcpStreamStats& s, uint32_t ssrc) override {
    stats.push_back({s, ssrc});
  }
  void OnCnameChanged(const char* cname, uint32_t ssrc) override {
    cnames.push_back({cname, ssrc});
  }
  std::vector<std::pair<RtcpStreamStats, uint32_t>> stats;
  std::vector<std::pair<std::string, uint32_t>> cnames;
};

// Owns the receiver and everything it points to. A test that needs a receive-only receiver derives
// from this class and passes true.
class RtcpReceiverTest : public ::testing::Test {
 protected:
  explicit RtcpReceiverTest(bool receive_only = false)
      : clock_(1335900000000),
        receiver_(new RTCPReceiver(0, &clock_, receive_only, &counters_,
                                   &bandwidth_, &key_frames_, &module_)) {
    // This first SSRC setting already reaches the key frame listener, so each test starts with one
    // recorded SSRC change.
    receiver_->SetSsrcs(kMainSsrc, {kMainSsrc, kOtherLocalSsrc});
    receiver_->SetRemoteSSRC(kRemoteSsrc);
    receiver_->RegisterRtcpStatisticsCallback(&stats_);
  }

  // Takes one datagram through parsing, storing and reactions, in that order: the reactions work
  // from the info that the walk over the items has filled. The info is moved out to the caller, as
  // its unique_ptr member rules out a copy.
  RtcpPacketInfo Deliver(const RtcpPacketBytes& bytes) {
    RtcpPacketInfo info;
    RtcpCompoundParser parser(bytes.data().data(), bytes.data().size(), true);
    EXPECT_TRUE(parser.Valid());
    EXPECT_EQ(0, receiver_->IncomingRTCPPacket(info, &parser));
    receiver_->TriggerCallbacksFromRTCPPacket(info);
    return info;
  }

  // Middle NTP bits of an SR we "sent" |ago_ms| ago, registered with the
  // module.
  uint32_t SentSrAgo(int64_t ago_ms, uint32_t mid_ntp) {
    // The fake module looks up send times by these middle bits, so a report block must carry the
    // same value as its LSR to give a round-trip time. Returning the key lets the call stand
    // directly in the block's arguments.
    module_.sr_send_times[mid_ntp] = clock_.CurrentNtpInMilliseconds() - ago_ms;
    return mid_ntp;
  }

  SimulatedClock clock_;
  testing::RecordingPacketCountListener counters_;
  testing::RecordingBandwidthListener bandwidth_;
  testing::RecordingKeyFrameListener key_frames_;
  testing::FakeRtcpReceiverModule module_;
  StatsListener stats_;
  // Declared last so that it is destroyed first, while the clock, listeners and module it holds
  // raw pointers to still exist.
  std::unique_ptr<RTCPReceiver> receiver_;
};

TEST_F(RtcpReceiverTest, SrFromRemoteSsrcGivesSenderInfo) {
  uint32_t secs, frac, rtp, packets, octets;
  // Before any SR the call returns -1 and the out values are not looked at.
  EXPECT_EQ(-1, receiver_->SenderInfoReceived(&secs, &frac, &rtp, &packets,
                                              &octets));
  RtcpPacketBytes p;
  p.Sr(kRemoteSsrc, 10, 20, 30, 40, 50).Done();
  RtcpPacketInfo info = Deliver(p);
  EXPECT_TRUE(info.rtcpPacketTypeFlags & kRtcpKindSr);
  EXPECT_EQ(kRemoteSsrc, info.remoteSSRC);
  ASSERT_EQ(0, receiver_->SenderInfoReceived(&secs, &frac, &rtp, &packets,
                                             &octets));
  EXPECT_EQ(10u, secs);
  EXPECT_EQ(20u, frac);
  EXPECT_EQ(30u, rtp);
  EXPECT_EQ(40u, packets);
  EXPECT_EQ(50u, octets);
  uint32_t arrival_secs = 0;
  receiver_->NTP(nullptr, nullptr, &arrival_secs, nullptr, nullptr);
  uint32_t now_secs, now_frac;
  clock_.CurrentNtp(now_secs, now_frac);
  // The clock has not moved since delivery, so the arrival time must equal the present NTP time.
  EXPECT_EQ(now_secs, arrival_secs);
  // An SR also refreshes the time that this getter reports, although its name speaks of receiver
  // reports only.
  EXPECT_EQ(clock_.TimeInMilliseconds(), receiver_->LastReceivedReceiverReport());
}

TEST_F(RtcpReceiverTest, SrFromAnotherSsrcCountsAsRrButBlocksAreTaken) {
  RtcpPacketBytes p;
  // 0x3000 is not the SSRC given to SetRemoteSSRC, so its sender info must not replace that of the
  // followed stream, while its block about our main SSRC still counts.
  p.Sr(0x3000, 10, 20, 30).Block(kMainSsrc, 5, 6, 7, 8, 0, 0).Done();
  RtcpPacketInfo info = Deliver(p);
  EXPECT_FALSE(info.rtcpPacketTypeFlags & kRtcpKindSr);
  EXPECT_TRUE(info.rtcpPacketTypeFlags & kRtcpKindRr);
  uint32_t secs, frac, rtp, packets, octets;
  EXPECT_EQ(-1, receiver_->SenderInfoReceived(&secs, &frac, &rtp, &packets,
                                              &octets));
  ASSERT_EQ(1u, info.report_blocks.size());
  EXPECT_EQ(0x3000u, info.report_blocks[0].remoteSSRC);
  EXPECT_EQ(kMainSsrc, info.report_blocks[0].sourceSSRC);
  EXPECT_EQ(5, info.report_blocks[0].fractionLost);
  ASSERT_EQ(1u, bandwidth_.reports.size());
  ASSERT_EQ(1u, stats_.stats.size());
  EXPECT_EQ(kMainSsrc, stats_.stats[0].second);
  // 7 is the block's extended highest sequence number, passed on unchanged to the statistics
  // listener.
  EXPECT_EQ(7u, stats_.stats[0].first.extended_max_sequence_number);
}

// Checks RTT = arrival time - send time of the SR named by LSR - DLSR, where DLSR counts units of
// 1/65536 s. Last, average, minimum and maximum are then kept over the successive reports.
TEST_F(RtcpReceiverTest, RttFromLastSrAndDelaySinceLastSr) {
  testing::TraceEventRecorder trace;
  // DLSR 98304 = 1.5 s; the SR went out 1600 ms ago: RTT 100 ms.
  struct Step {
    int64_t sent_ago_ms;
    int64_t rtt;
    int64_t avg;
  } steps[] = {{1600, 100, 100}, {1700, 200, 150}, {1800, 300, 200}};
  // Raised before each use, so every step registers its SR under a key of its own.
  uint32_t lsr = 0x10000;
  for (const Step& s : steps) {
    RtcpPacketBytes p;
    p.Rr(kRemoteSsrc)
        .Block(kMainSsrc, 0, 0, 1, 0, SentSrAgo(s.sent_ago_ms, ++lsr), 98304)
        .Done();
    RtcpPacketInfo info = Deliver(p);
    EXPECT_EQ(s.rtt, info.rtt);
    int64_t last, avg, min, max;
    ASSERT_EQ(0, receiver_->RTT(kRemoteSsrc, &last, &avg, &min, &max));
    EXPECT_EQ(s.rtt, last);
    // The average is over all samples so far: (100 + 200) / 2 = 150, then (100 + 200 + 300) / 3 =
    // 200.
    EXPECT_EQ(s.avg, avg);
    // The samples only rise, so the minimum stays at the first one and the maximum is always the
    // newest.
    EXPECT_EQ(100, min);
    EXPECT_EQ(s.rtt, max);
  }
  auto rtts = trace.Named("RR_RTT");
  ASSERT_EQ(3u, rtts.size());
  EXPECT_EQ('C', rtts[0].phase);
  EXPECT_EQ(uint64_t{kMainSsrc}, rtts[0].id);
  EXPECT_EQ("300", rtts[2].Arg("value"));

  // An LSR that names no SR we sent: no RTT; the info keeps the last one.
  RtcpPacketBytes unknown;
  unknown.Rr(kRemoteSsrc).Block(kMainSsrc, 0, 0, 2, 0, 0x999, 98304).Done();
  RtcpPacketInfo info = Deliver(unknown);
  EXPECT_EQ(300, info.rtt);
  // The trace shows 0 for a report without a usable LSR, whereas the packet info above still
  // carries the earlier 300.
  EXPECT_EQ("0", trace.Named("RR_RTT").back().Arg("value"));

  // A computed RTT below 1 ms is 1 ms.
  RtcpPacketBytes fast;
  // 1400 ms since sending less a 1500 ms delay gives -100 ms, which must be raised to 1.
  fast.Rr(kRemoteSsrc)
      .Block(kMainSsrc, 0, 0, 3, 0, SentSrAgo(1400, 0x777), 98304)
      .Done();
  EXPECT_EQ(1, Deliver(fast).rtt);
}

// A block is accepted when its source is any registered SSRC, not just the main one; 0x5555 is not
// registered and leaves no trace in the info or the stored statistics.
TEST_F(RtcpReceiverTest, BlocksAboutOtherStreamsAreIgnored) {
  RtcpPacketBytes p;
  p.Rr(kRemoteSsrc)
      .Block(0x5555, 0, 0, 1, 0, 0, 0)
      .Block(kOtherLocalSsrc, 0, 0, 1, 0, 0, 0)
      .Done();
  RtcpPacketInfo info = Deliver(p);
  ASSERT_EQ(1u, info.report_blocks.size());
  EXPECT_EQ(kOtherLocalSsrc, info.report_blocks[0].sourceSSRC);
  std::vector<RtcpReportBlock> blocks;
  receiver_->StatisticsReceived(&blocks);
  EXPECT_EQ(1u, blocks.size());
  // The one accepted block is about the other local SSRC and has a zero LSR, so there is no RTT to
  // return.
  EXPECT_EQ(-1, receiver_->RTT(kRemoteSsrc, nullptr, nullptr, nullptr,
                               nullptr));
}

TEST_F(RtcpReceiverTest, NackExpansion) {
  RtcpPacketBytes p;
  // Each entry is a first number and a mask in which bit i asks for first + i + 1. 65535 with bit
  // 0 wraps to 0 in 16 bits; 10 with bits 1 and 15 gives 12 and 26.
  p.Nack(kRemoteSsrc, kMainSsrc).NackEntry(65535, 0x0001).NackEntry(10, 0x8002)
      .Done();
  RtcpPacketInfo info = Deliver(p);
  ASSERT_EQ(1u, module_.nacks.size());
  EXPECT_EQ((std::vector<uint16_t>{65535, 0, 10, 12, 26}), module_.nacks[0]);
  EXPECT_EQ(1u, counters_.last.nack_packets);
  // Requests count the single expanded numbers, while nack_packets counts the message once.
  EXPECT_EQ(5u, counters_.last.nack_requests);
  EXPECT_EQ(kMainSsrc, counters_.last_ssrc);
  // NACKs for another media SSRC are not ours.
  RtcpPacketBytes other;
  other.Nack(kRemoteSsrc, 0x7777).NackEntry(1, 0).Done();
  Deliver(other);
  EXPECT_EQ(1u, module_.nacks.size());
}

// Entry i covers i * 17 to i * 17 + 16, so the entries together run without gaps from 0 to 20399
// and the last number kept shows where the cut fell. 1176 whole entries give 19992 numbers, so the
// limit is reached inside an entry, after 8 more.
TEST_F(RtcpReceiverTest, NackListStopsAt20000) {
  RtcpPacketBytes p;
  p.Nack(kRemoteSsrc, kMainSsrc);
  // 1200 entries of 17 numbers each would be 20400.
  for (int i = 0; i < 1200; ++i)
    p.NackEntry(static_cast<uint16_t>(i * 17), 0xFFFF);
  p.Done();
  Deliver(p);
  ASSERT_EQ(1u, module_.nacks.size());
  EXPECT_EQ(20000u, module_.nacks[0].size());
  EXPECT_EQ(19999, module_.nacks[0].back());
}

// A FIR asks for a key frame only if its number is new and enough time has passed since the last
// accepted one. The steps fall at 0, 100, 110, 120 and 128 ms, and those at 0, 110 and 128 ms are
// accepted.
TEST_F(RtcpReceiverTest, FirDeDuplication) {
  RtcpPacketBytes rr;
  // The RR creates the per-sender state in which the last FIR number and time are kept.
  rr.Rr(kRemoteSsrc).Done();
  Deliver(rr);
  struct Step {
    int64_t advance_ms;
    uint8_t seq;
    size_t requests;
  } steps[] = {
      {0, 1, 1},
      {100, 1, 1},  // same sequence number
      {10, 2, 2},   // 110 ms after the accepted one
      {10, 3, 2},   // 10 ms after the accepted one
      {8, 4, 3},    // 18 ms after
  };
  for (const Step& s : steps) {
    clock_.AdvanceTimeMilliseconds(s.advance_ms);
    RtcpPacketBytes fir;
    fir.Fir(kRemoteSsrc, kMainSsrc, s.seq);
    Deliver(fir);
    EXPECT_EQ(s.requests, key_frames_.key_frame_requests.size())
        << int(s.seq);
  }
  // The counter includes the two FIRs that led to no request.
  EXPECT_EQ(5u, counters_.last.fir_packets);
}

TEST_F(RtcpReceiverTest, PliAndFirInOneDatagramGiveOneRequest) {
  // The capture must exist before delivery, as the log lines are written while the datagram is
  // handled.
  rtc::LogCapture log(rtc::LS_VERBOSE);
  RtcpPacketBytes p;
  p.Rr(kRemoteSsrc).Done().Pli(kRemoteSsrc, kMainSsrc).Fir(kRemoteSsrc,
                                                          kMainSsrc, 9);
  Deliver(p);
  EXPECT_EQ(std::vector<uint32_t>{kMainSsrc}, key_frames_.key_frame_requests);
  EXPECT_TRUE(log.Contains("Incoming PLI from SSRC " +
                           std::to_string(kRemoteSsrc)));
  // With both kinds in one datagram, the single request is logged as a PLI.
  EXPECT_FALSE(log.Contains("Incoming FIR"));
  // A PLI for another SSRC asks nothing of us.
  RtcpPacketBytes other;
  other.Pli(kRemoteSsrc, 0x7777);
  Deliver(other);
  EXPECT_EQ(1u, key_frames_.key_frame_requests.size());
}

TEST_F(RtcpReceiverTest, SliOnlyForTheMainSsrc) {
  RtcpPacketBytes other;
  other.Sli(kRemoteSsrc, 0x7777, 5);
  Deliver(other);
  EXPECT_TRUE(key_frames_.slice_losses.empty());
  RtcpPacketBytes ours;
  ours.Sli(kRemoteSsrc, kMainSsrc, 33);
  Deliver(ours);
  ASSERT_EQ(1u, key_frames_.slice_losses.size());
  EXPECT_EQ(33, key_frames_.slice_losses[0].second);
}

// An estimate is passed on under a local SSRC that it lists, or under the main SSRC when its list
// is empty. A list with only foreign SSRCs is dropped.
TEST_F(RtcpReceiverTest, Remb) {
  struct Case {
    std::vector<uint32_t> ssrcs;
    bool passed;
    uint32_t ssrc;
  } cases[] = {
      {{kOtherLocalSsrc, 0x9}, true, kOtherLocalSsrc},
      {{}, true, kMainSsrc},
      {{kMainSsrc}, true, kMainSsrc},
      // Someone else's estimate does not steer our send rate.
      {{0x4444}, false, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the size checks below see this case's estimate alone.
    bandwidth_.remb.clear();
    RtcpPacketBytes p;
    p.Remb(kRemoteSsrc, 200000, c.ssrcs);
    Deliver(p);
    if (c.passed) {
      ASSERT_EQ(1u, bandwidth_.remb.size());
      EXPECT_EQ(c.ssrc, bandwidth_.remb[0].first);
      EXPECT_EQ(200000u, bandwidth_.remb[0].second);
    } else {
      EXPECT_TRUE(bandwidth_.remb.empty());
    }
  }
}

TEST_F(RtcpReceiverTest, RrTimeoutFiresOnce) {
  // Without a first report block the timer is not running, so there is nothing to time out.
  EXPECT_FALSE(receiver_->RtcpRrTimeout(1000));
  RtcpPacketBytes p;
  p.Rr(kRemoteSsrc).Block(kMainSsrc, 0, 0, 1, 0, 0, 0).Done();
  Deliver(p);
  clock_.AdvanceTimeMilliseconds(3000);
  // Three intervals of 1000 ms must be exceeded, not just reached: 3000 ms is still in time, 3001
  // ms is not.
  EXPECT_FALSE(receiver_->RtcpRrTimeout(1000));
  EXPECT_FALSE(receiver_->RtcpRrSequenceNumberTimeout(1000));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(receiver_->RtcpRrTimeout(1000));
  EXPECT_FALSE(receiver_->RtcpRrTimeout(1000));
  EXPECT_TRUE(receiver_->RtcpRrSequenceNumberTimeout(1000));
  // The same datagram again restarts the report block timer, but its highest sequence number is
  // still 1.
  Deliver(p);
  clock_.AdvanceTimeMilliseconds(3001);
  EXPECT_TRUE(receiver_->RtcpRrTimeout(1000));
  // The sequence number did not grow: no new start for that timer.
  EXPECT_FALSE(receiver_->RtcpRrSequenceNumberTimeout(1000));
}

// A BYE drops the CNAME and report blocks at once, but the sender's entry stays until the timers
// have run. The first run after 25 s expires it and returns true so that a new TMMBN is worked
// out; the next run removes it.
TEST_F(RtcpReceiverTest, ByeThenTimersRemoveTheSender) {
  RtcpPacketBytes p;
  p.Rr(kRemoteSsrc).Block(kMainSsrc, 0, 0, 1, 0, 0, 0).Done();
  p.Cname(kRemoteSsrc, "peer@host");
  Deliver(p);
  std::string cname;
  EXPECT_TRUE(receiver_->CNAME(kRemoteSsrc, &cname));
  EXPECT_EQ("peer@host", cname);
  ASSERT_EQ(1u, stats_.cnames.size());
  RtcpPacketBytes bye;
  bye.Bye(kRemoteSsrc);
  Deliver(bye);
  EXPECT_FALSE(receiver_->CNAME(kRemoteSsrc, &cname));
  EXPECT_EQ(-1, receiver_->RTT(kRemoteSsrc, nullptr, nullptr, nullptr,
                               nullptr));
  // Anything but -1 here shows that the sender's entry outlived the BYE.
  EXPECT_NE(-1, receiver_->LastReceivedReceiverReport());
  clock_.AdvanceTimeMilliseconds(25000);
  EXPECT_FALSE(receiver_->UpdateRTCPReceiveInformationTimers());
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(receiver_->UpdateRTCPReceiveInformationTimers());
  // 0 means the entry is there but expired; the -1 below means no sender is left.
  EXPECT_EQ(0, receiver_->LastReceivedReceiverReport());
  EXPECT_FALSE(receiver_->UpdateRTCPReceiveInformationTimers());
  EXPECT_EQ(-1, receiver_->LastReceivedReceiverReport());
}

TEST_F(RtcpReceiverTest, TmmbrGivesBoundingSetAndExpiresAfter25s) {
  // TMMBR from a sender without receive state is ignored.
  RtcpPacketBytes early;
  early.Tmmbr(kRemoteSsrc, 0, kMainSsrc, 300, 40);
  Deliver(early);
  // No RR or SR came before, so the request must not lead to a TMMBN.
  EXPECT_EQ(0, module_.tmmbn_calls);

  RtcpPacketBytes p;
  // The RR stands first in the datagram, so the receive state exists by the time the TMMBR behind
  // it is handled.
  p.Rr(kRemoteSsrc).Done().Tmmbr(kRemoteSsrc, 0, kMainSsrc, 300, 40);
  RtcpPacketInfo info = Deliver(p);
  EXPECT_TRUE(info.rtcpPacketTypeFlags & kRtcpKindTmmbr);
  EXPECT_EQ(1, module_.tmmbn_calls);
  EXPECT_EQ(1u, module_.tmmbn_length);
  EXPECT_EQ(300u, module_.tmmbn_first_kbps);
  // The message and the module count in kbps, the bandwidth listener in bps: 300 becomes 300000.
  EXPECT_EQ(std::vector<uint32_t>{300000}, bandwidth_.tmmbr_bitrates);

  clock_.AdvanceTimeMilliseconds(25001);
  ASSERT_TRUE(receiver_->UpdateRTCPReceiveInformationTimers());
  // With null for the set, the call only returns how many candidates there are.
  EXPECT_EQ(0, receiver_->TMMBRReceived(0, 0, nullptr));
  EXPECT_EQ(0, receiver_->UpdateTMMBR());
  EXPECT_EQ(2, module_.tmmbn_calls);
  // The second TMMBN has an empty set, which announces that the limit is gone.
  EXPECT_EQ(0u, module_.tmmbn_length);
}

TEST_F(RtcpReceiverTest, TmmbnIsTheBoundingSetWeOwn) {
  RtcpPacketBytes p;
  // The last argument makes this a TMMBN instead of a TMMBR. Its entry names our main SSRC, which
  // is what makes us an owner of the bounding set.
  p.Rr(kRemoteSsrc).Done().Tmmbr(kRemoteSsrc, 0, kMainSsrc, 500, 40, true);
  RtcpPacketInfo info = Deliver(p);
  EXPECT_TRUE(info.rtcpPacketTypeFlags & kRtcpKindTmmbn);
  TmmbrSet set;
  bool owner = false;
  ASSERT_EQ(1, receiver_->BoundingSet(&owner, &set));
  EXPECT_TRUE(owner);
  EXPECT_EQ(500u, set.Bitrate(0));
  EXPECT_EQ(40u, set.Overhead(0));
}

TEST_F(RtcpReceiverTest, XrReferenceTimeAndDlrr) {
  XrReceiveTimeInfo xr;
  EXPECT_FALSE(receiver_->LastReceivedXrReferenceTimeInfo(&xr));
  RtcpPacketBytes rrtr;
  rrtr.XrReferenceTime(kRemoteSsrc, 0x00010002, 0x00030004);
  Deliver(rrtr);
  // The delay is worked out when it is asked for, so the clock has to move before the getter is
  // called.
  clock_.AdvanceTimeMilliseconds(1000);
  ASSERT_TRUE(receiver_->LastReceivedXrReferenceTimeInfo(&xr));
  EXPECT_EQ(kRemoteSsrc, xr.sourceSSRC);
  // The middle 32 bits of the NTP time: the low half of the seconds, 0x0002, followed by the high
  // half of the fraction, 0x0003.
  EXPECT_EQ(0x00020003u, xr.lastRR);
  // One second is 65536 units of 1/65536 s; the margin of 2 leaves room for rounding in the NTP
  // conversion.
  EXPECT_NEAR(65536, static_cast<double>(xr.delaySinceLastRR), 2);

  module_.xr_send_times[0xABCD] = clock_.CurrentNtpInMilliseconds() - 1600;
  RtcpPacketBytes dlrr;
  dlrr.XrDlrr(kRemoteSsrc, kMainSsrc, 0xABCD, 98304);
  RtcpPacketInfo info = Deliver(dlrr);
  EXPECT_TRUE(info.xr_dlrr_item);
  EXPECT_TRUE(info.rtcpPacketTypeFlags & kRtcpKindXrDlrr);
  int64_t rtt = 0;
  ASSERT_TRUE(receiver_->GetAndResetXrRrRtt(&rtt));
  // 1600 ms since sending less 98304 / 65536 = 1.5 s of delay at the remote side leaves 100 ms.
  EXPECT_EQ(100, rtt);
  // Reading consumes the value, so a second call without a new DLRR fails.
  EXPECT_FALSE(receiver_->GetAndResetXrRrRtt(&rtt));
}

TEST_F(RtcpReceiverTest, SsrcChangeIsReportedToTheKeyFrameListener) {
  // The one entry comes from the fixture's own SetSsrcs call.
  ASSERT_EQ(1u, key_frames_.ssrc_changes.size());
  receiver_->SetSsrcs(0x4242, {0x4242});
  ASSERT_EQ(2u, key_frames_.ssrc_changes.size());
  // The listener gets the old main SSRC first, then the new one.
  EXPECT_EQ(kMainSsrc, key_frames_.ssrc_changes[1].first);
  EXPECT_EQ(0x4242u, key_frames_.ssrc_changes[1].second);
}

class ReceiveOnlyRtcpReceiverTest : public RtcpReceiverTest {
 protected:
  ReceiveOnlyRtcpReceiverTest() : RtcpReceiverTest(true) {}
};

// A receive-only receiver has no media of its own to resend or describe, so NACKs, SR requests and
// send statistics lead to nothing. Key frame requests, REMB and report blocks still reach their
// listeners.
TEST_F(ReceiveOnlyRtcpReceiverTest, SuppressesSenderReactions) {
  RtcpPacketBytes p;
  p.Rr(kRemoteSsrc).Block(kMainSsrc, 1, 2, 3, 4, 0, 0).Done();
  p.Nack(kRemoteSsrc, kMainSsrc).NackEntry(5, 0).Done();
  p.SrRequest(kRemoteSsrc, kMainSsrc);
  p.Pli(kRemoteSsrc, kMainSsrc);
  p.Remb(kRemoteSsrc, 100000, {});
  Deliver(p);
  EXPECT_TRUE(module_.nacks.empty());
  EXPECT_EQ(0, module_.sr_requests);
  EXPECT_TRUE(stats_.stats.empty());
  EXPECT_EQ(1u, key_frames_.key_frame_requests.size());
  EXPECT_EQ(1u, bandwidth_.remb.size());
  EXPECT_EQ(1u, bandwidth_.reports.size());
}

// The counterpart of the receive-only case: a receiver that also sends passes the request on to
// its module once.
TEST_F(RtcpReceiverTest, SrRequestAsksTheModule) {
  RtcpPacketBytes p;
  p.SrRequest(kRemoteSsrc, kMainSsrc);
  Deliver(p);
  EXPECT_EQ(1, module_.sr_requests);
}

}  // namespace
}  // namespace webrtc
