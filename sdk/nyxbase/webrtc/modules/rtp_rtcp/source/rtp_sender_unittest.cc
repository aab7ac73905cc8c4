// The RTP sender: header and extension layout, in-place rewrites when a
// packet leaves, NACK resends and their rate limits, RTX, padding and
// redundant payloads, counters and SSRC handling.

#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"

#include <string.h>

#include <list>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/source/ssrc_registry.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeTransport;

const int8_t kPayloadType = 100;
const int64_t kStartTimeMs = 123456;

// A pacer that queues every packet and remembers what it was given.
class QueueingPacer : public PacedSender {
 public:
  struct Inserted {
    int priority;
    uint32_t ssrc;
    uint16_t seq;
    int64_t capture_time_ms;
    size_t bytes;
    bool retransmission;
  };
  explicit QueueingPacer(Clock* clock)
      : PacedSender(clock, nullptr, 300, 750, 0) {}
  bool InsertPacket(int priority, uint32_t ssrc, uint16_t seq,
                    int64_t capture_time_ms, size_t bytes,
                    bool retransmission) override {
    inserted.push_back(
        {priority, ssrc, seq, capture_time_ms, bytes, retransmission});
    return false;
  }
  std::vector<Inserted> inserted;
};

class CountersListener : public StreamDataCountersListener {
 public:
  void OnDataCountersUpdated(const StreamDataCounters& counters,
                             uint32_t ssrc) override {
    last = counters;
    last_ssrc = ssrc;
    ++calls;
  }
  StreamDataCounters last;
  uint32_t last_ssrc = 0;
  int calls = 0;
};

class DelayObserver : public SendSideDelayObserver {
 public:
  void SendSideDelayUpdated(int avg, int max, uint32_t ssrc) override {
    avg_ms = avg;
    max_ms = max;
    last_ssrc = ssrc;
  }
  int avg_ms = -1;
  int max_ms = -1;
  uint32_t last_ssrc = 0;
};

class RtpSenderTest : public ::testing::Test {
 protected:
  RtpSenderTest() : clock_(kStartTimeMs * 1000) {}

  void Create(bool audio = false, PacedSender* pacer = nullptr,
              SendSideDelayObserver* delay = nullptr) {
    sender_.reset(new RTPSender(7, audio, &clock_, &transport_, nullptr,
                                pacer, nullptr, nullptr, delay));
    sender_->SetSequenceNumber(1000);
    sender_->SetSSRC(0x11111111);
  }

  // Builds and sends a packet of |payload| bytes; answers its sequence
  // number.
  uint16_t SendPacket(size_t payload, bool marker = true,
                      int64_t capture_time_ms = kStartTimeMs,
                      StorageType storage = kAllowRetransmission) {
    uint8_t packet[1450];
    int32_t header = sender_->BuildRtpHeader(packet, kPayloadType, marker,
                                             90000, capture_time_ms, true);
    EXPECT_GT(header, 0);
    memset(packet + header, 0xAB, payload);
    uint16_t seq = ReadBigEndian16(packet + 2);
    EXPECT_EQ(0, sender_->SendMediaPacket(packet, payload, header,
                                          capture_time_ms, storage, 2));
    return seq;
  }

  std::vector<uint8_t> LastSent() const {
    auto sent = transport_.rtp_packets();
    return sent.empty() ? std::vector<uint8_t>() : sent.back().data;
  }

  SimulatedClock clock_;
  FakeTransport transport_;
  std::unique_ptr<RTPSender> sender_;
};

TEST_F(RtpSenderTest, HeaderWithCsrcsAndExtensionsAndRewrites) {
  Create();
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(
                   kRtpExtensionTransmissionTimeOffset, 1));
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(
                   kRtpExtensionAbsoluteSendTime, 3));
  sender_->SetCsrcs({0xAAAAAAAA, 0xBBBBBBBB});
  EXPECT_EQ(12u + 8u + 12u, sender_->RtpHeaderLength());

  uint8_t packet[1450];
  ASSERT_EQ(32, sender_->BuildRtpHeader(packet, kPayloadType, true, 90000,
                                        kStartTimeMs - 10, true));
  EXPECT_EQ(0x92, packet[0]);
  EXPECT_EQ(0x80 | kPayloadType, packet[1]);
  EXPECT_EQ(0xAAAAAAAAu, ReadBigEndian32(packet + 12));
  EXPECT_EQ(0xBBBBBBBBu, ReadBigEndian32(packet + 16));
  // Block: 0xBEDE, two words; toffset element (id 1, 3 bytes) at 24, the
  // send time (id 3) at 28.
  EXPECT_EQ(0xBEDEu, ReadBigEndian16(packet + 20));
  EXPECT_EQ(2u, ReadBigEndian16(packet + 22));
  EXPECT_EQ(0x12, packet[24]);
  EXPECT_EQ(0x32, packet[28]);

  memset(packet + 32, 0x01, 100);
  ASSERT_EQ(0, sender_->SendMediaPacket(packet, 100, 32, kStartTimeMs - 10,
                                        kDontStore, 2));
  std::vector<uint8_t> sent = LastSent();
  ASSERT_EQ(132u, sent.size());
  // 10 ms in 90 kHz units; now in 6.18 seconds.
  EXPECT_EQ(900u, ReadBigEndian24(&sent[25]));
  EXPECT_EQ(static_cast<uint32_t>(((kStartTimeMs << 18) / 1000) & 0xFFFFFF),
            ReadBigEndian24(&sent[29]));
}

TEST_F(RtpSenderTest, NoActiveExtensionWritesNoBlock) {
  Create();
  uint8_t packet[1450];
  EXPECT_EQ(12, sender_->BuildRtpHeader(packet, kPayloadType, false, 0, 0,
                                        true));
  EXPECT_EQ(0x80, packet[0]);
  // Rotation is registered inactive: still no block until activated.
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionVideoRotation,
                                                   4));
  EXPECT_EQ(12u, sender_->RtpHeaderLength());
  EXPECT_EQ(12, sender_->BuildRtpHeader(packet, kPayloadType, false, 0, 0,
                                        true));
  EXPECT_EQ(kCvoActivated, sender_->ActivateCvoExtension());
  // 0xBEDE block of one word: the two-byte element and two zero bytes.
  EXPECT_EQ(20, sender_->BuildRtpHeader(packet, kPayloadType, false, 0, 0,
                                        true));
  EXPECT_EQ(0x90, packet[0]);
  EXPECT_EQ(1u, ReadBigEndian16(packet + 14));
  EXPECT_EQ(0x40, packet[16]);  // id 4, one byte
  EXPECT_EQ(0, packet[17]);     // rotation 0
}

TEST_F(RtpSenderTest, TimestampsAndSequenceNumbers) {
  Create();
  sender_->SetStartTimestamp(1000, true);
  sender_->SetSequenceNumber(65534);
  uint8_t packet[1450];
  sender_->BuildRtpHeader(packet, kPayloadType, false, 500, 0, true);
  EXPECT_EQ(1500u, ReadBigEndian32(packet + 4));
  EXPECT_EQ(65534, ReadBigEndian16(packet + 2));
  // Without a provided timestamp it advances by exactly one.
  sender_->BuildRtpHeader(packet, kPayloadType, false, 0, 0, false);
  EXPECT_EQ(1501u, ReadBigEndian32(packet + 4));
  EXPECT_EQ(65535, ReadBigEndian16(packet + 2));
  sender_->BuildRtpHeader(packet, kPayloadType, false, 0, 0, false);
  EXPECT_EQ(0, ReadBigEndian16(packet + 2));
  EXPECT_EQ(1, sender_->AllocateSequenceNumbers(3));
  EXPECT_EQ(4, sender_->SequenceNumber());
}

TEST_F(RtpSenderTest, MaxPayloadLengthBounds) {
  Create();
  struct Case {
    size_t length;
    int32_t result;
  } cases[] = {{99, -1}, {100, 0}, {1450, 0}, {1451, -1}};
  for (const Case& c : cases) {
    rtc::LogCapture log;
    EXPECT_EQ(c.result, sender_->SetMaxPayloadLength(c.length, 28))
        << c.length;
    EXPECT_EQ(c.result != 0,
              log.Contains("Invalid max payload length: " +
                           std::to_string(c.length)));
  }
  EXPECT_EQ(1450u, sender_->MaxPayloadLength());
}

TEST_F(RtpSenderTest, NackResendHonoursMinimumInterval) {
  Create();
  sender_->SetStorePacketsStatus(true, 10);
  sender_->SetTargetSendBitrate(1000000);
  uint16_t seq = SendPacket(200);
  transport_.Clear();
  // The original send counts as a send: a NACK within 5 ms + RTT of it is
  // ignored, one after it is answered.
  sender_->OnReceivedNACK({seq}, 20);
  EXPECT_EQ(0u, transport_.rtp_count());
  clock_.AdvanceTimeMilliseconds(25);
  sender_->OnReceivedNACK({seq}, 20);
  ASSERT_EQ(1u, transport_.rtp_count());
  EXPECT_EQ(seq, ReadBigEndian16(&LastSent()[2]));
  clock_.AdvanceTimeMilliseconds(24);
  sender_->OnReceivedNACK({seq}, 20);
  EXPECT_EQ(1u, transport_.rtp_count());
  // An unknown number is skipped, the rest of the list still served.
  clock_.AdvanceTimeMilliseconds(1);
  sender_->OnReceivedNACK({static_cast<uint16_t>(seq + 50), seq}, 20);
  EXPECT_EQ(2u, transport_.rtp_count());
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(2u, rtp.retransmitted.packets);
  EXPECT_EQ(3u, rtp.transmitted.packets);
}

TEST_F(RtpSenderTest, NackPerMessageCapIsOneRoundTripAtTargetRate) {
  Create();
  sender_->SetStorePacketsStatus(true, 100);
  // 80 kbit/s and 100 ms: 1000 bytes per NACK message.
  sender_->SetTargetSendBitrate(80000);
  std::list<uint16_t> nacks;
  for (int i = 0; i < 10; ++i)
    nacks.push_back(SendPacket(288));  // 300 bytes on the wire
  transport_.Clear();
  clock_.AdvanceTimeMilliseconds(200);
  sender_->OnReceivedNACK(nacks, 100);
  // 300, 600, 900, 1200: the fourth crosses 1000 and ends the message.
  EXPECT_EQ(4u, transport_.rtp_count());
}

TEST_F(RtpSenderTest, NackByteWindowRefusesOnceTheSecondIsFull) {
  Create();
  sender_->SetStorePacketsStatus(true, 200);
  sender_->SetTargetSendBitrate(80000);  // 10000 bytes per second
  std::vector<uint16_t> seqs;
  for (int i = 0; i < 40; ++i)
    seqs.push_back(SendPacket(988));  // 1000 bytes
  clock_.AdvanceTimeMilliseconds(100);
  transport_.Clear();
  // No RTT: no per-message cap; each message resends one packet.
  for (int i = 0; i < 10; ++i) {
    sender_->OnReceivedNACK({seqs[i]}, 0);
    clock_.AdvanceTimeMilliseconds(10);
  }
  EXPECT_EQ(10u, transport_.rtp_count());
  rtc::LogCapture log;
  sender_->OnReceivedNACK({seqs[10]}, 0);
  EXPECT_EQ(10u, transport_.rtp_count());
  EXPECT_TRUE(
      log.Contains("NACK bitrate reached. Skip sending NACK response. Target "
                   "80000"));
  // A second after the first resend the window has room again.
  clock_.AdvanceTimeMilliseconds(1000);
  sender_->OnReceivedNACK({seqs[11]}, 0);
  EXPECT_EQ(11u, transport_.rtp_count());
}

TEST_F(RtpSenderTest, NackBeforeAnyTargetIsHeldToTheStartRate) {
  Create();
  sender_->SetStorePacketsStatus(true, 600);
  std::list<uint16_t> nacks;
  for (int i = 0; i < 500; ++i)
    nacks.push_back(SendPacket(988));
  clock_.AdvanceTimeMilliseconds(200);
  transport_.Clear();
  // No target yet: 300 kbit/s over one round trip of 100 ms is 3750 bytes,
  // not the 500 packets asked for.
  sender_->OnReceivedNACK(nacks, 100);
  EXPECT_EQ(4u, transport_.rtp_count());
  // And the one-second window stops a flood of messages at 37500 bytes.
  for (int i = 0; i < 100; ++i) {
    clock_.AdvanceTimeMilliseconds(1);
    std::list<uint16_t> more;
    for (int j = 0; j < 4; ++j)
      more.push_back(static_cast<uint16_t>(nacks.front() + 4 + 4 * i + j));
    sender_->OnReceivedNACK(more, 100);
  }
  EXPECT_LE(transport_.rtp_count(), 38u + 4u);
  EXPECT_GE(transport_.rtp_count(), 36u);
}

TEST_F(RtpSenderTest, RtxWrapsTheResentPacket) {
  Create();
  sender_->SetStorePacketsStatus(true, 10);
  sender_->SetRtxStatus(kRtxRetransmitted);
  sender_->SetRtxSsrc(0x22222222);
  sender_->SetRtxPayloadType(97, kPayloadType);
  RtpState rtx_state;
  rtx_state.sequence_number = 65535;
  sender_->SetRtxRtpState(rtx_state);
  uint16_t seq = SendPacket(100, true);
  std::vector<uint8_t> original = LastSent();
  clock_.AdvanceTimeMilliseconds(100);
  sender_->OnReceivedNACK({seq}, 10);
  std::vector<uint8_t> rtx = LastSent();
  ASSERT_EQ(original.size() + 2, rtx.size());
  EXPECT_EQ(0x80 | 97, rtx[1]);  // marker kept
  EXPECT_EQ(65535, ReadBigEndian16(&rtx[2]));
  EXPECT_EQ(0x22222222u, ReadBigEndian32(&rtx[8]));
  EXPECT_EQ(seq, ReadBigEndian16(&rtx[12]));
  EXPECT_EQ(0, memcmp(&original[12], &rtx[14], original.size() - 12));
  EXPECT_EQ(0, sender_->GetRtxRtpState().sequence_number);

  // A packet of 1449 bytes cannot grow by two: refused, not overrun.
  ASSERT_EQ(0, sender_->SetMaxPayloadLength(1450, 0));
  uint16_t big = SendPacket(1437);
  clock_.AdvanceTimeMilliseconds(100);
  transport_.Clear();
  rtc::LogCapture log;
  sender_->OnReceivedNACK({big}, 10);
  EXPECT_EQ(0u, transport_.rtp_count());
  EXPECT_TRUE(log.Contains("would not fit 1450"));
  EXPECT_TRUE(log.Contains("Failed resending RTP packet "));
}

TEST_F(RtpSenderTest, RtxPayloadTypeMapping) {
  Create();
  EXPECT_EQ(std::make_pair(-1, -1), sender_->RtxPayloadType());
  rtc::LogCapture log;
  sender_->SetRtxPayloadType(-3, 100);
  EXPECT_TRUE(log.Contains("Invalid RTX payload type: -3"));
  sender_->SetRtxPayloadType(97, 101);
  sender_->SetRtxPayloadType(97, 100);
  EXPECT_EQ(std::make_pair(97, 100), sender_->RtxPayloadType());
}

TEST_F(RtpSenderTest, PaddingPacketsAndTheirLimits) {
  Create();
  ASSERT_EQ(0, sender_->RegisterSendPayload("I420", kPayloadType, 90000, 0, 0));
  // Inside a frame (last packet without marker) no padding without RTX.
  SendPacket(100, false);
  EXPECT_EQ(0u, sender_->TimeToSendPadding(500));
  const uint8_t frame[100] = {0};
  ASSERT_EQ(0, sender_->SendOutgoingData(kVideoFrameDelta, kPayloadType, 0,
                                         kStartTimeMs, frame, sizeof(frame),
                                         nullptr));
  EXPECT_EQ(0x80, LastSent()[1] & 0x80);
  struct Case {
    size_t asked;
    size_t packets;
  } cases[] = {{1, 1}, {224, 1}, {225, 2}, {449, 3}};
  for (const Case& c : cases) {
    transport_.Clear();
    EXPECT_EQ(c.packets * 224, sender_->TimeToSendPadding(c.asked)) << c.asked;
    ASSERT_EQ(c.packets, transport_.rtp_count());
    std::vector<uint8_t> p = LastSent();
    ASSERT_EQ(12u + 224u, p.size());
    EXPECT_EQ(0xA0, p[0]);  // version 2, padding bit
    EXPECT_EQ(224, p.back());
    EXPECT_EQ(kPayloadType, p[1]);  // no marker
    EXPECT_EQ(0x11111111u, ReadBigEndian32(&p[8]));
  }
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(7u * 224u, rtp.transmitted.padding_bytes);

  // Not while media is off.
  sender_->SetSendingMediaStatus(false);
  EXPECT_EQ(0u, sender_->TimeToSendPadding(500));
}

TEST_F(RtpSenderTest, PaddingOverRtxAdvancesTimestamp) {
  Create();
  sender_->SetStartTimestamp(0, true);
  sender_->SetRtxStatus(kRtxRetransmitted);
  sender_->SetRtxSsrc(0x22222222);
  sender_->SetRtxPayloadType(97, kPayloadType);
  // Before media and without absolute send time: nothing.
  EXPECT_EQ(0u, sender_->TimeToSendPadding(100));
  SendPacket(100, false);
  clock_.AdvanceTimeMilliseconds(10);
  EXPECT_EQ(224u, sender_->TimeToSendPadding(100));
  std::vector<uint8_t> p = LastSent();
  EXPECT_EQ(0x22222222u, ReadBigEndian32(&p[8]));
  EXPECT_EQ(97, p[1]);
  EXPECT_EQ(90000u + 900u, ReadBigEndian32(&p[4]));
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(1u, rtx.transmitted.packets);
}

TEST_F(RtpSenderTest, RedundantPayloadsTakeTheBestFit) {
  Create();
  sender_->SetStorePacketsStatus(true, 10);
  sender_->SetRtxStatus(kRtxRetransmitted | kRtxRedundantPayloads);
  sender_->SetRtxSsrc(0x22222222);
  sender_->SetRtxPayloadType(97, kPayloadType);
  SendPacket(288);  // 300 bytes
  SendPacket(488);  // 500 bytes
  transport_.Clear();
  // 400 asked: the 300-byte packet (first of two equally close) goes over
  // RTX for 288 payload bytes; the best fit for the 112 left is that packet
  // again, which covers them.
  EXPECT_EQ(400u, sender_->TimeToSendPadding(400));
  std::vector<FakeTransport::Sent> packets = transport_.rtp_packets();
  ASSERT_EQ(2u, packets.size());
  for (const auto& p : packets) {
    EXPECT_EQ(302u, p.data.size());
    EXPECT_EQ(0x22222222u, ReadBigEndian32(&p.data[8]));
  }
  // Below 50 bytes nothing fits: plain padding.
  transport_.Clear();
  EXPECT_EQ(224u, sender_->TimeToSendPadding(40));
  EXPECT_EQ(12u + 224u, LastSent().size());
}

TEST_F(RtpSenderTest, FullNackWindowMeasuresTheTimeItSpans) {
  Create();
  sender_->SetStorePacketsStatus(true, 100);
  sender_->SetTargetSendBitrate(1000000);
  std::vector<uint16_t> seqs;
  for (int i = 0; i < 70; ++i)
    seqs.push_back(SendPacket(88));
  clock_.AdvanceTimeMilliseconds(100);
  transport_.Clear();
  // 59 resends in one millisecond: the window is not full, a second is the
  // interval and 59 x 100 bytes are far below 125000.
  for (int i = 0; i < 59; ++i)
    sender_->OnReceivedNACK({seqs[i]}, 0);
  sender_->OnReceivedNACK({seqs[59]}, 0);
  EXPECT_EQ(60u, transport_.rtp_count());
  // Now all 60 entries lie in the same millisecond: an interval of 0 allows
  // nothing more.
  sender_->OnReceivedNACK({seqs[60]}, 0);
  EXPECT_EQ(60u, transport_.rtp_count());
  // 60 ms later the 6000 bytes measured over 60 ms are below the rate.
  clock_.AdvanceTimeMilliseconds(60);
  sender_->OnReceivedNACK({seqs[61]}, 0);
  EXPECT_EQ(61u, transport_.rtp_count());
}

TEST_F(RtpSenderTest, CountersSeparateFecRetransmissionAndPadding) {
  Create();
  CountersListener listener;
  sender_->RegisterRtpStatisticsCallback(&listener);
  sender_->SetGenericFecStatus(true, 96, 97);
  uint8_t packet[1450];
  int32_t header =
      sender_->BuildRtpHeader(packet, 96, false, 0, kStartTimeMs, true);
  packet[header] = 97;  // RED block carrying FEC
  ASSERT_EQ(0, sender_->SendMediaPacket(packet, 50, header, kStartTimeMs,
                                        kDontStore, 2));
  header = sender_->BuildRtpHeader(packet, 96, true, 0, kStartTimeMs, true);
  packet[header] = kPayloadType;  // RED block carrying media
  ASSERT_EQ(0, sender_->SendMediaPacket(packet, 50, header, kStartTimeMs,
                                        kDontStore, 2));
  EXPECT_EQ(2, listener.calls);
  EXPECT_EQ(0x11111111u, listener.last_ssrc);
  EXPECT_EQ(2u, listener.last.transmitted.packets);
  EXPECT_EQ(1u, listener.last.fec.packets);
  EXPECT_EQ(50u, listener.last.fec.payload_bytes);
  EXPECT_EQ(24u, listener.last.transmitted.header_bytes);
  EXPECT_EQ(kStartTimeMs, listener.last.first_packet_time_ms);
}

TEST_F(RtpSenderTest, SendDelayAveragesTheLastSecond) {
  DelayObserver delays;
  Create(false, nullptr, &delays);
  SendPacket(10, true, kStartTimeMs - 10);
  EXPECT_EQ(10, delays.avg_ms);
  clock_.AdvanceTimeMilliseconds(500);
  SendPacket(10, true, clock_.TimeInMilliseconds() - 21);
  EXPECT_EQ(16, delays.avg_ms);  // (31 + 1) / 2, rounded
  EXPECT_EQ(21, delays.max_ms);
  clock_.AdvanceTimeMilliseconds(600);
  SendPacket(10, true, clock_.TimeInMilliseconds() - 4);
  // The first entry left the window.
  EXPECT_EQ(13, delays.avg_ms);  // (21 + 4 + 1) / 2
  EXPECT_EQ(21, delays.max_ms);
  EXPECT_EQ(0x11111111u, delays.last_ssrc);
}

TEST_F(RtpSenderTest, PacedPacketsGoOutWhenThePacerAsks) {
  QueueingPacer pacer(&clock_);
  Create(false, &pacer);
  sender_->SetStorePacketsStatus(true, 10);
  uint16_t seq = SendPacket(100, true, kStartTimeMs - 5);
  EXPECT_EQ(0u, transport_.rtp_count());
  ASSERT_EQ(1u, pacer.inserted.size());
  EXPECT_EQ(seq, pacer.inserted[0].seq);
  EXPECT_EQ(100u, pacer.inserted[0].bytes);
  EXPECT_EQ(kStartTimeMs - 5, pacer.inserted[0].capture_time_ms);
  EXPECT_FALSE(pacer.inserted[0].retransmission);
  clock_.AdvanceTimeMilliseconds(20);
  EXPECT_TRUE(sender_->TimeToSendPacket(seq, kStartTimeMs - 5, false));
  ASSERT_EQ(1u, transport_.rtp_count());
  // A packet no longer in the history is done as far as the pacer goes.
  EXPECT_TRUE(sender_->TimeToSendPacket(seq + 5, kStartTimeMs, false));
  // A NACK goes to the pacer with high priority as a retransmission.
  clock_.AdvanceTimeMilliseconds(100);
  sender_->OnReceivedNACK({seq}, 10);
  ASSERT_EQ(2u, pacer.inserted.size());
  EXPECT_EQ(PacedSender::kHighPriority, pacer.inserted[1].priority);
  EXPECT_TRUE(pacer.inserted[1].retransmission);
}

TEST_F(RtpSenderTest, PacketDroppedUnsentByTheHistoryIsNotCountedAsSent) {
  QueueingPacer pacer(&clock_);
  Create(false, &pacer);
  sender_->SetStorePacketsStatus(true, 16);
  const uint16_t first = SendPacket(10);
  // Nothing is ever released: the history grows to its limit, then the
  // next packet overwrites the oldest unsent one.
  for (size_t i = 1; i < RtpPacketHistory::kMaxCapacity; ++i)
    SendPacket(10);
  EXPECT_EQ(0u, sender_->DroppedUnsentPackets());
  SendPacket(10);
  EXPECT_EQ(1u, sender_->DroppedUnsentPackets());
  // The pacer's later call for it finds nothing, sends nothing, counts
  // nothing.
  EXPECT_TRUE(sender_->TimeToSendPacket(first, kStartTimeMs, false));
  EXPECT_EQ(0u, transport_.rtp_count());
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(0u, rtp.transmitted.packets);
}

TEST_F(RtpSenderTest, FailedTransportKeepsPacketForNack) {
  Create();
  sender_->SetStorePacketsStatus(true, 10);
  transport_.set_fail(true);
  uint8_t packet[1450];
  int32_t header = sender_->BuildRtpHeader(packet, kPayloadType, true, 0,
                                           kStartTimeMs, true);
  rtc::LogCapture log;
  EXPECT_EQ(-1, sender_->SendMediaPacket(packet, 10, header, kStartTimeMs,
                                         kAllowRetransmission, 2));
  EXPECT_TRUE(log.Contains("Transport failed to send packet"));
  transport_.set_fail(false);
  clock_.AdvanceTimeMilliseconds(100);
  sender_->OnReceivedNACK({ReadBigEndian16(packet + 2)}, 10);
  EXPECT_EQ(1u, transport_.rtp_count());
}

TEST_F(RtpSenderTest, SsrcChangesWhenSendingStopsUnlessForced) {
  sender_.reset(new RTPSender(1, false, &clock_, &transport_, nullptr, nullptr,
                              nullptr, nullptr, nullptr));
  RTPSender other(2, false, &clock_, &transport_, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
  EXPECT_NE(sender_->SSRC(), other.SSRC());
  const uint32_t first = sender_->SSRC();
  EXPECT_LT(sender_->SequenceNumber(), 32768);
  sender_->SetSendingStatus(false);
  EXPECT_NE(first, sender_->SSRC());
  // A new SSRC on collision keeps the old one registered.
  const uint32_t second = sender_->SSRC();
  const uint32_t third = sender_->GenerateNewSsrc();
  EXPECT_NE(second, third);
  sender_->SetSSRC(0x12345678);
  sender_->SetSequenceNumber(77);
  sender_->SetSendingStatus(false);
  EXPECT_EQ(0x12345678u, sender_->SSRC());
  EXPECT_EQ(77, sender_->SequenceNumber());
  EXPECT_EQ(0u, sender_->GenerateNewSsrc());
}

TEST_F(RtpSenderTest, PayloadRegistrationRules) {
  Create();
  EXPECT_EQ(0, sender_->RegisterSendPayload("VP8", 100, 90000, 0, 500));
  EXPECT_EQ(0, sender_->RegisterSendPayload("vp8", 100, 90000, 0, 800));
  EXPECT_EQ(-1, sender_->RegisterSendPayload("H264", 100, 90000, 0, 800));
  EXPECT_EQ(90000, sender_->SendPayloadFrequency());
  EXPECT_EQ(-1, sender_->DeregisterSendPayload(101));
  rtc::LogCapture log;
  uint8_t frame[10] = {0};
  EXPECT_EQ(-1, sender_->SendOutgoingData(kVideoFrameKey, 101, 0, 0, frame,
                                          10, nullptr));
  EXPECT_TRUE(log.Contains("Payload type 101 not registered."));
  EXPECT_TRUE(log.Contains("Don't send data with unknown payload type."));
  EXPECT_EQ(-1, sender_->SendOutgoingData(kVideoFrameKey, -2, 0, 0, frame, 10,
                                          nullptr));
  EXPECT_TRUE(log.Contains("Invalid payload_type -2"));
  // Audio-only settings answer -1 on video.
  EXPECT_EQ(-1, sender_->SetAudioLevel(10));
  EXPECT_EQ(-1, sender_->SendTelephoneEvent(1, 100, 10));
}

}  // namespace
}  // namespace webrtc
