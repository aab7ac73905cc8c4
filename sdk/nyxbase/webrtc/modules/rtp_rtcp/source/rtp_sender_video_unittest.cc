// The video sender through a real RTP sender: RED wrapping and the ULPFEC
// producer's grouping rules, the rotation and layer extensions, and the
// full intra request over RTP.

#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"

#include <string.h>

#include <map>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeTransport;

const int8_t kGenericPt = 96;
const int8_t kH264Pt = 97;
const int8_t kVp8Pt = 98;
const uint8_t kRedPt = 116;
const uint8_t kFecPt = 117;

FecProtectionParams Params(int rate, int frames, int mask = 0) {
  FecProtectionParams p;
  p.fec_rate = rate;
  p.use_uep_protection = false;
  p.max_fec_frames = frames;
  p.fec_mask_type = mask;
  return p;
}

class RtpSenderVideoTest : public ::testing::Test {
 protected:
  RtpSenderVideoTest()
      : clock_(1000000),
        sender_(2, false, &clock_, &transport_, nullptr, nullptr, nullptr,
                nullptr, nullptr) {
    sender_.SetSSRC(0x01020304);
    sender_.SetSequenceNumber(65530);  // FEC numbers cross the wrap
    EXPECT_EQ(0, sender_.RegisterSendPayload("I420", kGenericPt, 90000, 0, 0));
    EXPECT_EQ(0, sender_.RegisterSendPayload("H264", kH264Pt, 90000, 0, 0));
    EXPECT_EQ(0, sender_.RegisterSendPayload("VP8", kVp8Pt, 90000, 0, 0));
  }

  // A generic frame cut into |packets| packets.
  void SendFrame(int packets, FrameType type = kVideoFrameDelta) {
    const size_t size = packets * (sender_.MaxDataPayloadLength() - 1) - 10;
    std::vector<uint8_t> frame(size);
    for (size_t i = 0; i < size; ++i)
      frame[i] = static_cast<uint8_t>(i * 7 + frames_);
    ++frames_;
    timestamp_ += 3000;
    ASSERT_EQ(0, sender_.SendOutgoingData(type, kGenericPt, timestamp_,
                                          clock_.TimeInMilliseconds(),
                                          frame.data(), frame.size(), nullptr));
  }

  struct Sent {
    uint16_t seq;
    bool marker;
    int pt;
    int block_pt;  // after RED, -1 without RED
  };
  std::vector<Sent> SentPackets() const {
    std::vector<Sent> out;
    for (const auto& s : transport_.rtp_packets()) {
      RTPHeader h;
      EXPECT_TRUE(ParseRtpHeader(s.data.data(), s.data.size(), &h, nullptr));
      out.push_back({h.sequenceNumber, h.markerBit, h.payloadType,
                     h.payloadType == kRedPt ? s.data[h.headerLength] : -1});
    }
    return out;
  }

  SimulatedClock clock_;
  FakeTransport transport_;
  RTPSender sender_;
  uint32_t timestamp_ = 0;
  int frames_ = 0;
};

TEST_F(RtpSenderVideoTest, FecFollowsTheMarkerPacket) {
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  const FecProtectionParams p = Params(85, 1);
  sender_.SetFecParameters(&p, &p);
  SendFrame(3);
  std::vector<Sent> sent = SentPackets();
  // (3 x 85 + 128) / 256 = 1 FEC packet, numbered after the last media one.
  ASSERT_EQ(4u, sent.size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(kRedPt, sent[i].pt);
    EXPECT_EQ(kGenericPt, sent[i].block_pt);
    EXPECT_EQ(i == 2, sent[i].marker);
    EXPECT_EQ(static_cast<uint16_t>(65530 + i), sent[i].seq);
  }
  EXPECT_EQ(kRedPt, sent[3].pt);
  EXPECT_EQ(kFecPt, sent[3].block_pt);
  EXPECT_FALSE(sent[3].marker);
  EXPECT_EQ(65533, sent[3].seq);
  StreamDataCounters rtp, rtx;
  sender_.GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(1u, rtp.fec.packets);
  EXPECT_EQ(4u, rtp.transmitted.packets);
}

TEST_F(RtpSenderVideoTest, GroupClosesAfterMaxFramesOrWhenOverheadAllows) {
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  struct Case {
    int rate;
    int max_frames;
    int packets_per_frame;
    int fec_after_frame;  // first frame behind which FEC goes out
  } cases[] = {
      // Rate 100 wants at least 4 media packets: one packet per frame waits
      // for the third frame, the group limit.
      {100, 3, 1, 3},
      // Rate 70, two packets a frame: after the first frame one FEC packet
      // would be 128/256 (58 over the rate), after the second 64/256.
      {70, 3, 2, 2},
      // One frame per group always generates at once.
      {70, 1, 2, 1},
  };
  for (const Case& c : cases) {
    transport_.Clear();
    const FecProtectionParams p =
        Params(c.rate, c.max_frames);
    sender_.SetFecParameters(&p, &p);
    int first_fec_frame = 0;
    for (int f = 1; f <= 4 && first_fec_frame == 0; ++f) {
      SendFrame(c.packets_per_frame);
      for (const Sent& s : SentPackets()) {
        if (s.block_pt == kFecPt)
          first_fec_frame = f;
      }
    }
    EXPECT_EQ(c.fec_after_frame, first_fec_frame) << "rate " << c.rate;
    // Behind the frame's marker packet come the FEC packets and nothing else.
    std::vector<Sent> sent = SentPackets();
    size_t i = 0;
    while (i < sent.size() && sent[i].block_pt != kFecPt)
      ++i;
    ASSERT_LT(i, sent.size());
    ASSERT_GT(i, 0u);
    EXPECT_TRUE(sent[i - 1].marker);
    for (; i < sent.size(); ++i)
      EXPECT_EQ(kFecPt, sent[i].block_pt);
  }
}

TEST_F(RtpSenderVideoTest, FecStatusResetsParameters) {
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  const FecProtectionParams p = Params(255, 3);
  sender_.SetFecParameters(&p, &p);
  SendFrame(1);
  EXPECT_EQ(1u, transport_.rtp_count());  // waiting for more frames
  // Reset: rate 0 and one frame per group for groups started from now on.
  // The open group keeps the parameters it started with and closes at its
  // third frame; after that no FEC packets are made.
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  SendFrame(2);
  SendFrame(2);
  int fec = 0;
  for (const Sent& s : SentPackets())
    fec += s.block_pt == kFecPt;
  EXPECT_GT(fec, 0);
  transport_.Clear();
  SendFrame(2);
  SendFrame(2);
  for (const Sent& s : SentPackets())
    EXPECT_EQ(kGenericPt, s.block_pt);
  bool enabled = false;
  uint8_t red = 0, fec_pt = 0;
  ASSERT_EQ(0, sender_.GenericFecStatus(&enabled, &red, &fec_pt));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(kRedPt, red);
  EXPECT_EQ(kFecPt, fec_pt);
}

TEST_F(RtpSenderVideoTest, KeyFramesUseTheKeyFrameParameters) {
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  const FecProtectionParams delta = Params(0, 1);
  const FecProtectionParams key = Params(255, 1);
  sender_.SetFecParameters(&delta, &key);
  SendFrame(2, kVideoFrameDelta);
  EXPECT_EQ(2u, transport_.rtp_count());
  transport_.Clear();
  SendFrame(2, kVideoFrameKey);
  EXPECT_EQ(4u, transport_.rtp_count());  // (2 x 255 + 128) / 256 = 2
}

TEST_F(RtpSenderVideoTest, ReceiverRecoversALostPacketOfOurFec) {
  class Sink : public RtpPayloadSink {
   public:
    int32_t OnReceivedPayloadData(const uint8_t*, size_t,
                                  const WebRtcRTPHeader*) override {
      return 0;
    }
    bool OnRecoveredPacket(const uint8_t* p, size_t len) override {
      packets[ReadBigEndian16(p + 2)] = std::vector<uint8_t>(p, p + len);
      return true;
    }
    std::map<uint16_t, std::vector<uint8_t>> packets;
  } sink;
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  const FecProtectionParams p = Params(128, 1);
  sender_.SetFecParameters(&p, &p);
  SendFrame(4);
  std::vector<FakeTransport::Sent> sent = transport_.rtp_packets();
  ASSERT_EQ(6u, sent.size());
  // Drop the second media packet; the receiver gets the rest.
  std::unique_ptr<FecReceiver> receiver(FecReceiver::Create(&sink));
  for (size_t i = 0; i < sent.size(); ++i) {
    if (i == 1)
      continue;
    RTPHeader h;
    ASSERT_TRUE(ParseRtpHeader(sent[i].data.data(), sent[i].data.size(), &h,
                               nullptr));
    ASSERT_EQ(0, receiver->AddReceivedRedPacket(h, sent[i].data.data(),
                                                sent[i].data.size(), kFecPt));
    ASSERT_EQ(0, receiver->ProcessReceivedFec());
  }
  // The lost packet comes back as it was before RED.
  const std::vector<uint8_t>& red = sent[1].data;
  std::vector<uint8_t> original(red.begin(), red.begin() + 12);
  original[1] = static_cast<uint8_t>((red[1] & 0x80) | red[12]);
  original.insert(original.end(), red.begin() + 13, red.end());
  ASSERT_EQ(1u, sink.packets.count(65531));
  EXPECT_EQ(original, sink.packets[65531]);
}

TEST_F(RtpSenderVideoTest, OverheadLeavesRoomForRedFecAndRtx) {
  EXPECT_EQ(1422u - 12u, sender_.MaxDataPayloadLength());
  sender_.SetGenericFecStatus(true, kRedPt, kFecPt);
  EXPECT_EQ(1422u - 12u - 19u, sender_.MaxDataPayloadLength());
  ASSERT_EQ(0, sender_.RegisterRtpHeaderExtension(
                   kRtpExtensionAbsoluteSendTime, 3));
  // The extension block (8 bytes) appears in the header and again in the
  // RED and FEC packets' copy of it.
  EXPECT_EQ(1422u - 20u - 27u, sender_.MaxDataPayloadLength());
  sender_.SetRtxStatus(kRtxRetransmitted);
  EXPECT_EQ(1422u - 20u - 27u - 2u, sender_.MaxDataPayloadLength());
  // Every packet of a large frame still fits the payload length.
  const FecProtectionParams p = Params(255, 1);
  sender_.SetFecParameters(&p, &p);
  SendFrame(5);
  for (const auto& s : transport_.rtp_packets())
    EXPECT_LE(s.data.size() + 2, 1422u);
}

TEST_F(RtpSenderVideoTest, RotationActivatesAndMarksEveryPacket) {
  ASSERT_EQ(0, sender_.RegisterRtpHeaderExtension(kRtpExtensionVideoRotation,
                                                  4));
  RtpVideoHeader header;
  memset(&header, 0, sizeof(header));
  std::vector<uint8_t> frame(3000, 1);
  ASSERT_EQ(0, sender_.SendOutgoingData(kVideoFrameKey, kGenericPt, 0, 1,
                                        frame.data(), frame.size(), nullptr,
                                        &header));
  for (const auto& s : transport_.rtp_packets())
    EXPECT_EQ(0x80, s.data[0]);  // not active yet: no extension
  transport_.Clear();
  header.rotation = 90;
  ASSERT_EQ(0, sender_.SendOutgoingData(kVideoFrameKey, kGenericPt, 3000, 2,
                                        frame.data(), frame.size(), nullptr,
                                        &header));
  auto sent = transport_.rtp_packets();
  ASSERT_EQ(3u, sent.size());
  for (const auto& s : sent) {
    EXPECT_EQ(0x90, s.data[0]);
    EXPECT_EQ(0x40, s.data[16]);
    EXPECT_EQ(1, s.data[17]);
  }
}

TEST_F(RtpSenderVideoTest, H264LayersGoIntoTheSvcByte) {
  ASSERT_EQ(0, sender_.RegisterRtpHeaderExtension(kRtpExtensionVideoSvcLayer,
                                                  7));
  RtpVideoHeader header;
  memset(&header, 0, sizeof(header));
  header.codecHeader.H264.has_temporal_layer = true;
  header.codecHeader.H264.temporal_layer_id = 2;
  RTPFragmentationHeader frag;
  frag.VerifyAndAllocateFragmentationHeader(1);
  frag.fragmentationVectorSize = 1;
  frag.fragmentationOffset[0] = 0;
  frag.fragmentationLength[0] = 100;
  std::vector<uint8_t> nalu(100, 0x11);
  nalu[0] = 0x41;  // non-IDR slice
  ASSERT_EQ(0, sender_.SendOutgoingData(kVideoFrameDelta, kH264Pt, 0, 1,
                                        nalu.data(), nalu.size(), &frag,
                                        &header));
  std::vector<uint8_t> p = transport_.rtp_packets().back().data;
  EXPECT_EQ(0x70, p[16]);  // id 7, one byte
  EXPECT_EQ(0xA0, p[17]);
  // VP8 never takes the layer variant: the byte keeps the last stored
  // layers.
  header.codecHeader.VP8.InitRtpVideoHeaderVp8();
  std::vector<uint8_t> vp8(50, 0x10);
  ASSERT_EQ(0, sender_.SendOutgoingData(kVideoFrameDelta, kVp8Pt, 3000, 2,
                                        vp8.data(), vp8.size(), nullptr,
                                        &header));
  p = transport_.rtp_packets().back().data;
  EXPECT_EQ(0xA0, p[17]);
}

TEST_F(RtpSenderVideoTest, FullIntraRequestOverRtp) {
  ASSERT_EQ(0, sender_.SendIntraRequest());
  const std::vector<uint8_t> expected = {0x80, 0xC0, 0x00, 0x01,
                                         0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(expected, transport_.rtp_packets().back().data);
}

TEST_F(RtpSenderVideoTest, PayloadNamesSelectCodecTypes) {
  struct Case {
    const char* name;
    RtpVideoCodecTypes type;
  } cases[] = {{"VP8", kRtpVideoVp8},     {"vp8", kRtpVideoVp8},
               {"H264", kRtpVideoH264},   {"h265", kRtpVideoH265},
               {"I420", kRtpVideoGeneric}, {"XYZ", kRtpVideoGeneric}};
  for (const Case& c : cases) {
    std::unique_ptr<PayloadRecord> record(
        RTPSenderVideo::CreateVideoPayload(c.name, 100, 500));
    EXPECT_EQ(c.type, record->typeSpecific.Video.videoCodecType) << c.name;
    EXPECT_EQ(500u, record->typeSpecific.Video.maxRate);
    EXPECT_FALSE(record->audio);
  }
}

}  // namespace
}  // namespace webrtc
