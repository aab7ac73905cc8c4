/*
 * Drives the receiver with hand-built RTP and RTCP packets and judges it by its return codes and
 * by what comes out: payloads in the fake coding module, arrivals at the recording estimator, the
 * receive statistics and the trace. The packet helpers and the fixture share one set of SSRCs and
 * payload types, so a packet from a helper is recognised without more setup. RTX is the exception
 * and is switched on by the tests that need it. Payloads and log lines pile up within a test, so
 * later checks are written against running totals.
 */
#include "webrtc/video_engine/vie_receiver.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/modules/video_coding/testing/fake_video_coding_module.h"

namespace webrtc {
namespace {

using testing::RtpPacketBuilder;

// In decimal 286331153, the form in which the packet log test expects it.
constexpr uint32_t kSsrc = 0x11111111;
constexpr uint32_t kRtxSsrc = 0x22222222;
// Payload types stay below 128: they share their byte with the marker bit in an RTP header and
// with the F bit in a RED block header.
constexpr uint8_t kVp8Pt = 100;
constexpr uint8_t kRtxPt = 98;
constexpr uint8_t kRedPt = 116;
constexpr uint8_t kUlpfecPt = 117;

// Keeps what the estimator is fed.
class RecordingEstimator : public RemoteBitrateEstimator {
 public:
  // The tests look at nothing but IncomingPacket, so the other overrides do nothing and the two
  // queries return false to say that there is no estimate.
  void OnRttUpdate(int64_t) override {}
  void IncomingPacketFeedbackVector(const std::vector<PacketFeedback>&) override {}
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size,
                      const RTPHeader&, bool) override {
    arrivals.push_back(arrival_time_ms);
    sizes.push_back(payload_size);
  }
  void RemoveStream(uint32_t) override {}
  bool LatestEstimate(std::vector<uint32_t>*, uint32_t*) const override {
    return false;
  }
  bool GetStats(ReceiveBandwidthStats*) const override { return false; }
  void SetMinMaxBitrate(uint32_t, uint32_t) override {}

  // Both vectors grow by one entry per call, so the same index in each belongs to the same packet.
  std::vector<int64_t> arrivals;
  std::vector<size_t> sizes;
};

VideoCodecSettings Codec(const char* name, uint8_t pt, VideoCodecType type) {
  VideoCodecSettings codec;
  // strncpy fills the rest of the copied range with zeros, which ends short names such as
  // "ulpfec". The array's last byte is not written here, so a name that filled the array would
  // depend on that byte's initial value.
  strncpy(codec.plName, name, sizeof(codec.plName) - 1);
  codec.plType = pt;
  codec.codecType = type;
  return codec;
}

// A one-packet VP8 key frame: descriptor with S set, then the payload.
std::vector<uint8_t> Vp8Packet(uint16_t seq, uint32_t ssrc = kSsrc,
                               size_t payload = 20) {
  // The timestamp follows from the sequence number: 3000 ticks of the 90 kHz clock are 33 ms, so
  // consecutive numbers look like 30 frames a second.
  std::vector<uint8_t> p = RtpPacketBuilder()
                               .PayloadType(kVp8Pt)
                               .Ssrc(ssrc)
                               .Seq(seq)
                               .Timestamp(seq * 3000u)
                               .Marker(true)
                               .Payload(payload, 0x00)
                               .Build();
  // Byte 12 is the first after the fixed RTP header, so |payload| must be at least 1. With the
  // extension bit clear the descriptor is this one byte, and 20 payload bytes leave 19 of VP8
  // data.
  p[12] = 0x10;
  return p;
}

// An RTX packet repeating |media| (its header rewritten to the RTX stream).
std::vector<uint8_t> RtxOf(const std::vector<uint8_t>& media, uint16_t rtx_seq,
                           uint32_t rtx_ssrc = kRtxSsrc) {
  // Copies the fixed header alone, so |media| must have no CSRCs and no header extension. The
  // timestamp in bytes 4 to 7 stays that of the media packet.
  std::vector<uint8_t> p(media.begin(), media.begin() + 12);
  // The top bit is the marker and has to survive, as the restored packet gets it from here.
  p[1] = static_cast<uint8_t>((p[1] & 0x80) | kRtxPt);
  p[2] = static_cast<uint8_t>(rtx_seq >> 8);
  p[3] = static_cast<uint8_t>(rtx_seq);
  p[8] = static_cast<uint8_t>(rtx_ssrc >> 24);
  p[9] = static_cast<uint8_t>(rtx_ssrc >> 16);
  p[10] = static_cast<uint8_t>(rtx_ssrc >> 8);
  p[11] = static_cast<uint8_t>(rtx_ssrc);
  // The original sequence number goes in front of the payload, high byte first, which makes the
  // RTX packet two bytes longer than |media|.
  p.push_back(media[2]);
  p.push_back(media[3]);
  p.insert(p.end(), media.begin() + 12, media.end());
  return p;
}

// Holds a receiver that is already receiving, with VP8, RED and ULPFEC registered and RTX and NACK
// left as constructed, so a test can begin with its first packet.
class ViEReceiverTest : public ::testing::Test {
 protected:
  ViEReceiverTest()
      : receiver_(1, &vcm_, &estimator_, NullRtpStreamListener(),
                  clocks_.clock()) {
    ModuleRtpRtcpImpl::Configuration config;
    config.clock = clocks_.clock();
    config.receiver_only = true;
    // The module reports from the receiver's own statistics, so the receiver has to exist first;
    // the module is then handed back to it through SetRtpRtcpModule.
    config.receive_statistics = receiver_.GetReceiveStatistics();
    config.outgoing_transport = &transport_;
    module_.reset(ModuleRtpRtcpImpl::Create(config));
    module_->SetRtcpMode(kRtcpModeCompound);
    module_->SetRemoteSSRC(kSsrc);
    receiver_.SetRtpRtcpModule(module_.get());
    EXPECT_TRUE(receiver_.SetReceiveCodec(Codec("VP8", kVp8Pt, kVideoCodecVP8)));
    EXPECT_TRUE(receiver_.SetReceiveCodec(Codec("red", kRedPt, kVideoCodecRED)));
    EXPECT_TRUE(
        receiver_.SetReceiveCodec(Codec("ulpfec", kUlpfecPt, kVideoCodecULPFEC)));
    receiver_.StartReceive();
  }

  int Receive(const std::vector<uint8_t>& packet, int64_t time_us = -1) {
    return receiver_.ReceivedRTPPacket(packet.data(), packet.size(), time_us);
  }
  // Both calls are needed: the SSRC marks the RTX stream, and the payload type pair says that 98
  // repeats packets of type 100.
  void EnableRtx() {
    receiver_.SetRtxSsrc(kRtxSsrc);
    receiver_.SetRtxPayloadType(kRtxPt, kVp8Pt);
  }
  StreamDataCounters Counters(uint32_t ssrc) {
    StreamDataCounters counters;
    StreamStatistician* statistician =
        receiver_.GetReceiveStatistics()->GetStatistician(ssrc);
    // A stream that has had no packet may have no statistician; the counters then stay as
    // constructed, which lets a test ask about a stream before it begins.
    if (statistician)
      statistician->GetReceiveStreamDataCounters(&counters);
    return counters;
  }

  // The order matters. The receiver is given pointers to the clock, the coding module and the
  // estimator, and the module one to the receiver's statistics, so each is declared after what it
  // uses and destroyed before it.
  testing::SimulatedClockPair clocks_;
  testing::FakeVideoCodingModule vcm_;
  testing::FakeTransport transport_;
  RecordingEstimator estimator_;
  ViEReceiver receiver_;
  std::unique_ptr<ModuleRtpRtcpImpl> module_;
};

TEST_F(ViEReceiverTest, DeliversOnlyWhileReceiving) {
  receiver_.StopReceive();
  EXPECT_EQ(-1, Receive(Vp8Packet(1)));
  // Held by value, because the builder is a temporary that is gone at the end of this statement.
  const auto sr = testing::RtcpPacketBytes().Sr(kSsrc, 100, 0, 0).Done().data();
  EXPECT_EQ(-1, receiver_.ReceivedRTCPPacket(sr.data(), sr.size()));
  EXPECT_TRUE(vcm_.payloads().empty());
  EXPECT_TRUE(estimator_.arrivals.empty());
  EXPECT_EQ(0u, Counters(kSsrc).transmitted.packets);

  receiver_.StartReceive();
  // The remainder of 499 us is the largest that still rounds down; 5000500 would arrive at 5001
  // ms.
  EXPECT_EQ(0, Receive(Vp8Packet(1), 5000499));
  ASSERT_EQ(1u, vcm_.payloads().size());
  const auto payload = vcm_.payloads()[0];
  EXPECT_EQ(kSsrc, payload.header.header.ssrc);
  EXPECT_EQ(90000, payload.header.header.payload_type_frequency);
  EXPECT_EQ(kRtpVideoVp8, payload.header.type.Video.codec);
  // No sender reports yet: no capture time.
  EXPECT_EQ(-1, payload.header.ntp_time_ms);
  // (5000499 + 500) / 1000 ms, and the payload without the 12-byte header.
  EXPECT_EQ(std::vector<int64_t>{5000}, estimator_.arrivals);
  EXPECT_EQ(std::vector<size_t>{20}, estimator_.sizes);
  // The same packet was sent while stopped, so a count of 1 shows that the refused one left no
  // trace in the statistics.
  EXPECT_EQ(1u, Counters(kSsrc).transmitted.packets);
  EXPECT_EQ(kSsrc, receiver_.GetRemoteSsrc());
}

TEST_F(ViEReceiverTest, MalformedPacketsAreDroppedWithoutCounting) {
  const std::vector<uint8_t> good = Vp8Packet(1);
  std::vector<uint8_t> padding_beyond = RtpPacketBuilder()
                                            .PayloadType(kVp8Pt)
                                            .Ssrc(kSsrc)
                                            .Padding(4)
                                            .Build();
  // The last byte of a padded RTP packet gives the padding length. This packet has 16 bytes, 12 of
  // header and 4 of padding.
  padding_beyond.back() = 200;  // more padding than the packet holds
  const std::vector<uint8_t> red_without_byte =
      RtpPacketBuilder().PayloadType(kRedPt).Ssrc(kSsrc).Seq(9).Build();
  // The short case has 11 bytes, one less than the fixed header. Payload type 50 is well formed
  // but registered nowhere.
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
  } cases[] = {
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
      {"version 1", RtpPacketBuilder().Version(1).Payload(4).Build()},
      {"padding beyond the packet", padding_beyond},
      {"RED without a block header", red_without_byte},
      {"unknown payload type",
       RtpPacketBuilder().PayloadType(50).Ssrc(kSsrc).Payload(4).Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(-1, Receive(c.packet));
  }
  EXPECT_TRUE(vcm_.payloads().empty());
}

TEST_F(ViEReceiverTest, RtxPacketsAreRestoredWithinLimits) {
  EnableRtx();
  // Media goes first so that the receiver knows the remote SSRC: an RTX packet carries its own
  // SSRC, yet the restored packet is expected under kSsrc.
  ASSERT_EQ(0, Receive(Vp8Packet(10)));
  // The 14 taken off the sizes is the 12-byte header plus the 2-byte original sequence number. The
  // limit of 1500 applies to the RTX packet as it arrives: one of 1501 bytes is refused although
  // it would restore into 1499.
  struct Case {
    const char* name;
    std::vector<uint8_t> packet;
    int result;
    size_t delivered;
  } cases[] = {
      // Padding only: handled, nothing to restore.
      {"padding only",
       RtpPacketBuilder().PayloadType(kRtxPt).Ssrc(kRtxSsrc).Seq(1).Padding(
           200).Build(),
       0, 0},
      // 1500 bytes: restored into 1498.
      {"1500 bytes", RtxOf(Vp8Packet(11, kSsrc, 1500 - 14), 2), 0, 1},
      {"1501 bytes", RtxOf(Vp8Packet(12, kSsrc, 1501 - 14), 3), -1, 0},
      {"no original sequence number",
       RtpPacketBuilder().PayloadType(kRtxPt).Ssrc(kRtxSsrc).Seq(4).Payload(
           1).Build(),
       -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = vcm_.payloads().size();
    EXPECT_EQ(c.result, Receive(c.packet));
    EXPECT_EQ(before + c.delivered, vcm_.payloads().size());
  }
  // The restored packet came as the media packet it repeats.
  const auto restored = vcm_.payloads().back();
  EXPECT_EQ(kSsrc, restored.header.header.ssrc);
  EXPECT_EQ(11, restored.header.header.sequenceNumber);
  EXPECT_EQ(kVp8Pt, restored.header.header.payloadType);
  // Of the 1500 bytes, 14 go with the header and the original sequence number and 1 with the VP8
  // descriptor, leaving 1485.
  EXPECT_EQ(1500u - 14 - 1, restored.data.size());
}

TEST_F(ViEReceiverTest, RtxInsideRestoredPacketIsDropped) {
  // The remote names its media SSRC as RTX SSRC too: a restored packet
  // would be RTX again.
  ASSERT_EQ(0, Receive(Vp8Packet(10)));
  // Set after the first packet, which still has to pass as plain media under this SSRC.
  receiver_.SetRtxSsrc(kSsrc);
  receiver_.SetRtxPayloadType(kRtxPt, kVp8Pt);
  test::TraceCapture trace;
  // There is a single buffer for restored packets, so a second restore from inside the first would
  // write over the packet being read.
  EXPECT_EQ(-1, Receive(RtxOf(Vp8Packet(11), 5, kSsrc)));
  EXPECT_TRUE(trace.Contains("Multiple RTX headers detected, dropping packet."));
  EXPECT_EQ(1u, vcm_.payloads().size());
}

// A RED packet carrying one ULPFEC block that protects nothing we have.
std::vector<uint8_t> RedUlpfecPacket(uint16_t seq) {
  std::vector<uint8_t> p =
      RtpPacketBuilder().PayloadType(kRedPt).Ssrc(kSsrc).Seq(seq).Timestamp(
          seq * 3000u).Build();
  // 117 has its top bit clear, so this one byte is the whole block header and the FEC data runs to
  // the end of the packet.
  p.push_back(kUlpfecPt);  // last block: F = 0
  // ULPFEC header (10 bytes) and one 4-byte level header with mask.
  const uint8_t fec[] = {0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x00,
                         0x00, 0x04, 0x00, 0x04, 0x80, 0x00, 1, 2, 3, 4};
  p.insert(p.end(), fec, fec + sizeof(fec));
  return p;
}

TEST_F(ViEReceiverTest, UlpfecIsCountedAndReportedAsEmptyMediaPacket) {
  test::TraceCapture trace;
  // Before any media: nothing to report it as.
  Receive(RedUlpfecPacket(20));
  EXPECT_TRUE(trace.Contains("Failed to get last media payload type."));
  EXPECT_TRUE(vcm_.payloads().empty());

  ASSERT_EQ(0, Receive(Vp8Packet(21)));
  // Compared as a difference, so the result does not depend on how the earlier FEC packet 20 was
  // counted.
  const uint32_t fec_before = Counters(kSsrc).fec.packets;
  Receive(RedUlpfecPacket(22));
  EXPECT_EQ(fec_before + 1, Counters(kSsrc).fec.packets);
  const auto payloads = vcm_.payloads();
  ASSERT_EQ(2u, payloads.size());
  const auto& empty = payloads[1];
  EXPECT_TRUE(empty.data.empty());
  // The empty packet keeps the FEC packet's own sequence number, so the media side sees 22 as
  // arrived and not as a gap between media packets.
  EXPECT_EQ(22, empty.header.header.sequenceNumber);
  EXPECT_EQ(kVp8Pt, empty.header.header.payloadType);
  EXPECT_EQ(0, empty.header.header.paddingLength);
  EXPECT_EQ(kRtpVideoVp8, empty.header.type.Video.codec);
  EXPECT_TRUE(receiver_.IsFecEnabled());
}

TEST_F(ViEReceiverTest, RedInsideRedIsDroppedNotUnwrappedAgain) {
  ASSERT_EQ(0, Receive(Vp8Packet(1)));
  // The block claims the RED payload type itself: unwrapped, it is a RED
  // packet again, one byte shorter each round.
  std::vector<uint8_t> p =
      RtpPacketBuilder().PayloadType(kRedPt).Ssrc(kSsrc).Seq(2).Build();
  // 116 has its top bit clear, so each of the 40 bytes reads as a valid last block header and
  // could be unwrapped in turn.
  for (int i = 0; i < 40; ++i)
    p.push_back(kRedPt);
  test::TraceCapture trace;
  EXPECT_EQ(-1, Receive(p));
  // Exactly one line: the packet is dropped at the first nested RED header, not after many rounds.
  EXPECT_EQ(1, trace.Count("RED packet inside a RED packet, dropping packet."));
  EXPECT_EQ(1u, vcm_.payloads().size());
}

// With RTX, repeats come on their own SSRC, so a late media packet is merely reordered. Without it
// a repeat looks like any media packet, and lateness is what gives it away.
TEST_F(ViEReceiverTest, WithRtxNoMediaPacketCountsAsRetransmitted) {
  struct Case {
    bool rtx;
    uint32_t retransmitted;
  } cases[] = {{true, 0}, {false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtx);
    testing::FakeVideoCodingModule vcm;
    // A receiver per case gives fresh statistics and keeps the RTX setting of one case out of the
    // other. It is declared after |vcm|, which it points to, and so is destroyed first.
    ViEReceiver receiver(1, &vcm, nullptr, NullRtpStreamListener(),
                         clocks_.clock());
    receiver.SetRtpRtcpModule(module_.get());
    receiver.SetReceiveCodec(Codec("VP8", kVp8Pt, kVideoCodecVP8));
    if (c.rtx) {
      receiver.SetRtxSsrc(kRtxSsrc);
      receiver.SetRtxPayloadType(kRtxPt, kVp8Pt);
    }
    receiver.StartReceive();
    // Arrivals 33 ms apart match the timestamp step of 3000 ticks, so the stream has next to no
    // jitter and the late packet stands out.
    for (uint16_t seq = 100; seq < 110; ++seq) {
      auto p = Vp8Packet(seq);
      receiver.ReceivedRTPPacket(p.data(), p.size(), -1);
      clocks_.AdvanceTimeMilliseconds(33);
    }
    // A packet from well before: late, and long after its neighbours.
    auto late = Vp8Packet(95);
    // Its timestamp is 42000 ticks, about 467 ms, before that of packet 109, yet it arrives 33 ms
    // after it: about 500 ms late.
    receiver.ReceivedRTPPacket(late.data(), late.size(), -1);
    StreamDataCounters counters;
    receiver.GetReceiveStatistics()
        ->GetStatistician(kSsrc)
        ->GetReceiveStreamDataCounters(&counters);
    EXPECT_EQ(c.retransmitted, counters.retransmitted.packets);
  }
}

TEST_F(ViEReceiverTest, LogsPacketHeadersAtMostOncePerMinute) {
  // The log shows the offset of a packet that carries the extension, so id 2 has to be registered
  // before the packet with element 2 arrives; its three bytes give 5.
  receiver_.SetReceiveTimestampOffsetStatus(true, 2);
  test::TraceCapture trace;
  auto first = RtpPacketBuilder()
                   .PayloadType(kVp8Pt)
                   .Ssrc(kSsrc)
                   .Seq(7)
                   .Timestamp(9000)
                   .Element(2, {0x00, 0x00, 0x05})
                   .Payload(5, 0x10)
                   .Build();
  Receive(first, 2000000);
  EXPECT_TRUE(trace.Contains(
      "Packet received on SSRC: 286331153 with payload type: 100, timestamp: "
      "9000, sequence number: 7, arrival time: 2000, toffset: 5"));
  clocks_.AdvanceTimeMilliseconds(60000);
  Receive(Vp8Packet(8));
  EXPECT_EQ(1, trace.Count("Packet received on SSRC: "));
  // At exactly 60000 ms the log is still held back; the interval has to be exceeded, so one more
  // millisecond releases the next line.
  clocks_.AdvanceTimeMilliseconds(1);
  Receive(Vp8Packet(9));
  EXPECT_EQ(2, trace.Count("Packet received on SSRC: "));
}

TEST_F(ViEReceiverTest, SenderReportsWithoutRttLeaveCaptureTimeUnknown) {
  ASSERT_EQ(0, Receive(Vp8Packet(1)));
  // NTP seconds, RTP timestamps (90000 ticks) and the local clock all move on by one second per
  // report, so the reports agree and the RTT is all that is lacking for an estimate.
  for (int i = 0; i < 3; ++i) {
    const auto sr = testing::RtcpPacketBytes()
                        .Sr(kSsrc, 3000000000u + i, 0, 3000 + 90000 * i)
                        .Done()
                        .data();
    EXPECT_EQ(0, receiver_.ReceivedRTCPPacket(sr.data(), sr.size()));
    clocks_.AdvanceTimeMilliseconds(1000);
  }
  // The module has the reports ...
  uint32_t secs = 0, frac = 0, rtp = 0;
  EXPECT_EQ(0, module_->RemoteNTP(&secs, &frac, nullptr, nullptr, &rtp));
  EXPECT_EQ(3000000002u, secs);
  // ... but without an RTT the capture time is not estimated.
  ASSERT_EQ(0, Receive(Vp8Packet(2)));
  EXPECT_EQ(-1, vcm_.payloads().back().header.ntp_time_ms);

  // Two bytes are less than the 4-byte header common to all RTCP packets.
  const uint8_t garbage[] = {0x80, 0xC8};
  EXPECT_EQ(-1, receiver_.ReceivedRTCPPacket(garbage, sizeof(garbage)));
}

TEST_F(ViEReceiverTest, NackOffFallsBackToDefaultReorderingThreshold) {
  for (uint16_t seq = 1000; seq < 1010; ++seq)
    Receive(Vp8Packet(seq));
  // Fetched once and asked under both settings, so the test also shows that a new threshold
  // reaches a stream that already exists.
  StreamStatistician* statistician =
      receiver_.GetReceiveStatistics()->GetStatistician(kSsrc);
  ASSERT_TRUE(statistician);
  // 100 back: a late packet within 450, a restart beyond 50.
  receiver_.SetNackStatus(true, 450);
  EXPECT_FALSE(statistician->IsPacketInOrder(909));
  // The 450 passed here has no effect with NACK off: the threshold becomes 50, and 909, which is
  // 100 behind 1009, now counts as a restarted stream and so as in order.
  receiver_.SetNackStatus(false, 450);
  EXPECT_TRUE(statistician->IsPacketInOrder(909));
  // 1000 is 9 behind the newest packet, within 50, so it remains a late packet.
  EXPECT_FALSE(statistician->IsPacketInOrder(1000));
}

TEST_F(ViEReceiverTest, ARefusedPayloadFailsThePacket) {
  vcm_.set_refuse_payloads(true);
  // The coding module's refusal travels back through the receiver and becomes the result of the
  // whole packet.
  EXPECT_EQ(-1, Receive(Vp8Packet(1)));
  // Counted all the same: it arrived.
  EXPECT_EQ(1u, Counters(kSsrc).transmitted.packets);
}

}  // namespace
}  // namespace webrtc
