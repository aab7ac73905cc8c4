#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/payload_assembler.h"

namespace webrtc {
namespace {

using testing::Payload;
using testing::TakeAllPackets;

TEST(RtpPacketizerGenericTest, CutsFramesIntoEqualPacketsWithHeaders) {
  struct {
    size_t frame;
    size_t max_len;
    FrameType type;
    std::vector<size_t> sizes;  // media bytes per packet
    std::vector<uint8_t> headers;
  } cases[] = {
      {3000, 1001, kVideoFrameKey, {1000, 1000, 1000}, {0x03, 0x01, 0x01}},
      {3000, 1001, kVideoFrameDelta, {1000, 1000, 1000}, {0x02, 0x00, 0x00}},
      // 3001 bytes need 4 packets: ceil(3001 / 4) = 751, the last 748.
      {3001, 1001, kVideoFrameDelta, {751, 751, 751, 748},
       {0x02, 0x00, 0x00, 0x00}},
      {1000, 1001, kVideoFrameKey, {1000}, {0x03}},
      {1, 2, kVideoFrameDelta, {1}, {0x02}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> frame(c.frame);
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<uint8_t>(i * 13);
    RtpPacketizerGeneric packetizer(c.type, c.max_len);
    packetizer.SetPayloadData(frame.data(), frame.size(), nullptr);
    const std::vector<Payload> packets = TakeAllPackets(&packetizer, c.max_len);
    ASSERT_EQ(c.sizes.size(), packets.size());
    testing::PayloadAssembler assembler(kRtpVideoGeneric);
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(c.sizes[i] + 1, packets[i].size());
      EXPECT_EQ(c.headers[i], packets[i][0]);
      ASSERT_TRUE(assembler.Add(packets[i].data(), packets[i].size()));
      EXPECT_EQ(c.type, assembler.last().frame_type);
      EXPECT_EQ(i == 0, assembler.last().type.isFirstPacket);
    }
    EXPECT_EQ(frame, assembler.stream());
  }
}

TEST(RtpPacketizerGenericTest, EmptyFrameOrNoRoomGivesNoPacket) {
  const uint8_t frame[10] = {0};
  for (size_t max_len : {0u, 1u}) {
    RtpPacketizerGeneric packetizer(kVideoFrameKey, max_len);
    packetizer.SetPayloadData(frame, sizeof(frame), nullptr);
    EXPECT_TRUE(TakeAllPackets(&packetizer, 16).empty());
  }
  RtpPacketizerGeneric packetizer(kVideoFrameKey, 1200);
  packetizer.SetPayloadData(frame, 0, nullptr);
  uint8_t buffer[1200];
  size_t bytes = 5;
  bool last = false;
  EXPECT_FALSE(packetizer.NextPacket(buffer, &bytes, &last));
  EXPECT_EQ(0u, bytes);
  EXPECT_TRUE(last);
  EXPECT_EQ(kProtectedPacket, packetizer.GetProtectionType());
  EXPECT_EQ(kAllowRetransmission, packetizer.GetStorageType(0));
  EXPECT_EQ("RtpPacketizerGeneric", packetizer.ToString());
}

TEST(RtpDepacketizerGenericTest, ReadsTheHeaderByte) {
  struct {
    std::vector<uint8_t> packet;
    bool ok;
    FrameType type;
    bool first;
  } cases[] = {
      {{0x03, 1, 2}, true, kVideoFrameKey, true},
      {{0x02, 1}, true, kVideoFrameDelta, true},
      {{0x01}, true, kVideoFrameKey, false},
      {{0x00, 9}, true, kVideoFrameDelta, false},
      {{}, false, kEmptyFrame, false},
  };
  RtpDepacketizerGeneric depacketizer;
  for (const auto& c : cases) {
    rtc::LogCapture capture(rtc::LS_WARNING);
    ParsedPayload parsed;
    ASSERT_EQ(c.ok,
              depacketizer.Parse(&parsed, c.packet.data(), c.packet.size()));
    if (!c.ok) {
      EXPECT_TRUE(capture.Contains("Empty payload."));
      continue;
    }
    EXPECT_EQ(c.type, parsed.frame_type);
    EXPECT_EQ(c.first, parsed.type.isFirstPacket);
    EXPECT_EQ(kRtpVideoGeneric, parsed.type.codec);
    EXPECT_EQ(c.packet.data() + 1, parsed.payload);
    EXPECT_EQ(c.packet.size() - 1, parsed.payload_length);
  }
}

}  // namespace
}  // namespace webrtc
