#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {
namespace {

typedef ForwardErrorCorrection Fec;
typedef std::vector<uint8_t> Bytes;

const uint8_t kRedPt = 116;
const uint8_t kFecPt = 117;
const uint8_t kVideoPt = 96;
const uint32_t kSsrc = 0xcafe0001;

class Sink : public RtpPayloadSink {
 public:
  int32_t OnReceivedPayloadData(const uint8_t*, size_t, const WebRtcRTPHeader*) override {
    return 0;
  }
  bool OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    if (refuse)
      return false;
    packets.emplace_back(packet, packet + length);
    return true;
  }
  bool refuse = false;
  std::vector<Bytes> packets;
};

Bytes RtpHeader(uint8_t pt, uint16_t seq, bool marker) {
  Bytes h = {0x80, static_cast<uint8_t>((marker ? 0x80 : 0) | pt),
             static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq),
             0, 0, 0x30, 0x39,
             static_cast<uint8_t>(kSsrc >> 24), static_cast<uint8_t>(kSsrc >> 16),
             static_cast<uint8_t>(kSsrc >> 8), static_cast<uint8_t>(kSsrc)};
  return h;
}

Bytes MediaRtp(uint16_t seq, size_t payload, bool marker = false) {
  Bytes p = RtpHeader(kVideoPt, seq, marker);
  for (size_t i = 0; i < payload; ++i)
    p.push_back(static_cast<uint8_t>(seq + i * 3));
  return p;
}

// Wraps an RTP packet's payload in one RED block of |block_pt|.
Bytes Red(const Bytes& header_source, uint8_t block_pt, const uint8_t* payload,
          size_t length) {
  Bytes p(header_source.begin(), header_source.begin() + 12);
  p[1] = static_cast<uint8_t>((p[1] & 0x80) | kRedPt);
  p.push_back(block_pt);
  p.insert(p.end(), payload, payload + length);
  return p;
}

int32_t Add(FecReceiver* receiver, const Bytes& packet) {
  RTPHeader header;
  EXPECT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header, nullptr));
  return receiver->AddReceivedRedPacket(header, packet.data(), packet.size(), kFecPt);
}

TEST(FecReceiverTest, RejectsMalformedRedPackets) {
  const Bytes h = RtpHeader(kRedPt, 7, false);
  auto with = [&h](Bytes tail) {
    Bytes p = h;
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
  };
  struct Case {
    const char* name;
    Bytes packet;
    const char* warning;
  } cases[] = {
      {"header only", h, "Corrupt/truncated FEC packet."},
      {"two blocks, 4 bytes", with({0x80 | kVideoPt, 0, 0, 0}), "Corrupt/truncated FEC packet."},
      {"timestamp offset 4", with({0x80 | kVideoPt, 0x00, 0x10, 0x01, kFecPt, 1}),
       "Corrupt payload found."},
      {"three blocks", with({0x80 | kVideoPt, 0, 0, 1, 0x80 | kFecPt, 1, 2}),
       "More than 2 blocks in packet not supported."},
      {"block longer than packet", with({0x80 | kVideoPt, 0, 0, 3, kFecPt, 1, 2}),
       "Block length longer than packet."},
      {"longer than the buffers", with(Bytes(1450 - 12 + 1, kVideoPt)),
       "RED packet of 1451 bytes dropped."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_WARNING);
    Sink sink;
    std::unique_ptr<FecReceiver> receiver(FecReceiver::Create(&sink));
    RTPHeader header;
    header.sequenceNumber = 7;
    header.headerLength = 12;
    EXPECT_EQ(-1, receiver->AddReceivedRedPacket(header, c.packet.data(), c.packet.size(),
                                                  kFecPt));
    EXPECT_EQ(1u, log.Count(c.warning));
    EXPECT_EQ(0u, receiver->GetPacketCounter().num_packets);
    EXPECT_EQ(0, receiver->ProcessReceivedFec());
    EXPECT_TRUE(sink.packets.empty());
  }
}

TEST(FecReceiverTest, UnwrapsMediaBlocksWithTheirPayloadTypeAndMarker) {
  Sink sink;
  std::unique_ptr<FecReceiver> receiver(FecReceiver::Create(&sink));
  const Bytes media = MediaRtp(300, 25, true);
  EXPECT_EQ(0, Add(receiver.get(), Red(media, kVideoPt, &media[12], 25)));
  EXPECT_EQ(0, receiver->ProcessReceivedFec());
  ASSERT_EQ(1u, sink.packets.size());
  EXPECT_EQ(media, sink.packets[0]);

  // Two blocks: media, then FEC of the same number.
  Bytes two = RtpHeader(kRedPt, 301, false);
  const Bytes m2 = MediaRtp(301, 4);
  two.insert(two.end(), {0x80 | kVideoPt, 0x00, 0x00, 0x04, kFecPt});
  two.insert(two.end(), m2.begin() + 12, m2.end());
  two.insert(two.end(), {0xaa, 0xbb});
  EXPECT_EQ(0, Add(receiver.get(), two));
  const FecPacketCounter counter = receiver->GetPacketCounter();
  EXPECT_EQ(2u, counter.num_packets);
  EXPECT_EQ(1u, counter.num_fec_packets);
  EXPECT_EQ(0, receiver->ProcessReceivedFec());
  ASSERT_EQ(2u, sink.packets.size());
  EXPECT_EQ(m2, sink.packets[1]);
}

TEST(FecReceiverTest, RecoversLostPacketsThroughRedWrappedFec) {
  // Four media packets and their FEC, made by the encoder; each one lost in
  // turn comes back whole through the callback.
  std::vector<Bytes> media;
  Fec::PacketList list;
  for (uint16_t i = 0; i < 4; ++i) {
    media.push_back(MediaRtp(static_cast<uint16_t>(65534 + i), 30 + 10 * i, i == 3));
    Fec::PacketPtr p(new Fec::Packet);
    memcpy(p->data, media.back().data(), media.back().size());
    p->length = media.back().size();
    list.push_back(p);
  }
  Fec encoder;
  std::list<Fec::Packet*> fec;
  ASSERT_EQ(0, encoder.GenerateFec(list, 64, Fec::kFecMaskRandom, &fec));
  ASSERT_EQ(1u, fec.size());
  const Bytes fec_header = RtpHeader(kRedPt, 2, false);
  const Bytes red_fec = Red(fec_header, kFecPt, fec.front()->data, fec.front()->length);

  for (size_t lost = 0; lost < media.size(); ++lost) {
    SCOPED_TRACE(lost);
    Sink sink;
    std::unique_ptr<FecReceiver> receiver(FecReceiver::Create(&sink));
    for (size_t i = 0; i < media.size(); ++i) {
      if (i == lost)
        continue;
      EXPECT_EQ(0, Add(receiver.get(), Red(media[i], kVideoPt, &media[i][12],
                                           media[i].size() - 12)));
      EXPECT_EQ(0, receiver->ProcessReceivedFec());
    }
    sink.refuse = true;  // the first try of the recovered packet is refused
    EXPECT_EQ(0, Add(receiver.get(), red_fec));
    EXPECT_EQ(-1, receiver->ProcessReceivedFec());
    sink.refuse = false;
    EXPECT_EQ(0, receiver->ProcessReceivedFec());
    ASSERT_EQ(media.size(), sink.packets.size());
    EXPECT_EQ(media[lost], sink.packets.back());
    const FecPacketCounter counter = receiver->GetPacketCounter();
    EXPECT_EQ(4u, counter.num_packets);
    EXPECT_EQ(1u, counter.num_fec_packets);
    EXPECT_EQ(2u, counter.num_recovered_packets);  // counted at each try
    // A duplicate of the FEC packet recovers nothing more.
    EXPECT_EQ(0, Add(receiver.get(), red_fec));
    EXPECT_EQ(0, receiver->ProcessReceivedFec());
    EXPECT_EQ(media.size(), sink.packets.size());
  }
}

}  // namespace
}  // namespace webrtc
