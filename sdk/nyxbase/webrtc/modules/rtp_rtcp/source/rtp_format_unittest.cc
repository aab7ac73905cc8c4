#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(RtpFormatTest, FactoriesMakeTheCodecsFormat) {
  struct {
    RtpVideoCodecTypes type;
    const char* packetizer;
  } cases[] = {
      {kRtpVideoGeneric, "RtpPacketizerGeneric"},
      {kRtpVideoVp8, "RtpPacketizerVp8"},
      {kRtpVideoH264, "RtpPacketizerH264"},
      {kRtpVideoH265, "RtpPacketizerH265"},
  };
  RtpVideoTypeHeader header;
  header.VP8.InitRtpVideoHeaderVp8();
  for (const auto& c : cases) {
    std::unique_ptr<RtpPacketizer> packetizer(
        RtpPacketizer::Create(c.type, 1200, &header, kVideoFrameKey));
    ASSERT_TRUE(packetizer);
    EXPECT_EQ(c.packetizer, packetizer->ToString());
    std::unique_ptr<RtpDepacketizer> depacketizer(
        RtpDepacketizer::Create(c.type));
    ASSERT_TRUE(depacketizer);
  }
  EXPECT_EQ(nullptr, RtpPacketizer::Create(kRtpVideoNone, 1200, &header,
                                           kVideoFrameKey));
  EXPECT_EQ(nullptr, RtpPacketizer::Create(static_cast<RtpVideoCodecTypes>(9),
                                           1200, nullptr, kVideoFrameKey));
  EXPECT_EQ(nullptr, RtpDepacketizer::Create(kRtpVideoNone));
}

// Each depacketizer reads its own format: an H.265 IDR single NAL unit
// parses as H.265, and the packetizers carry the frame type into the
// protection type.
TEST(RtpFormatTest, CreatedObjectsBehaveAsTheirFormat) {
  std::unique_ptr<RtpDepacketizer> h265(RtpDepacketizer::Create(kRtpVideoH265));
  uint8_t idr[] = {0x26, 0x01, 0xAF, 0x00};
  ParsedPayload parsed;
  ASSERT_TRUE(h265->Parse(&parsed, idr, sizeof(idr)));
  EXPECT_EQ(kRtpVideoH265, parsed.type.codec);
  EXPECT_EQ(19, parsed.type.codecHeader.H264.nalu_type);
  EXPECT_EQ(kVideoFrameKey, parsed.frame_type);

  std::unique_ptr<RtpPacketizer> delta(
      RtpPacketizer::Create(kRtpVideoH264, 1200, nullptr, kVideoFrameDelta));
  EXPECT_EQ(kUnprotectedPacket, delta->GetProtectionType());
  // VP8 without a codec header gets one with every field absent.
  std::unique_ptr<RtpPacketizer> vp8(
      RtpPacketizer::Create(kRtpVideoVp8, 1200, nullptr, kVideoFrameDelta));
  const uint8_t frame[4] = {1, 2, 3, 4};
  vp8->SetPayloadData(frame, sizeof(frame), nullptr);
  uint8_t buffer[1200];
  size_t bytes = 0;
  bool last = false;
  ASSERT_TRUE(vp8->NextPacket(buffer, &bytes, &last));
  EXPECT_EQ(5u, bytes);
  EXPECT_EQ(0x10, buffer[0]);
}

}  // namespace
}  // namespace webrtc
