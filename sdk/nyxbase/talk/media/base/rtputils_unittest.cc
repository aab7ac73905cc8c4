/*
 * Checks the RTP and RTCP helpers against hand-built packets whose bytes are all known. The cases
 * sit on the edges: one byte too short, the first bytes next to version 2, and field values just
 * outside their range. Outputs and buffers are filled with marker values beforehand, so a refused
 * call can be shown to have written nothing.
 */
#include "talk/media/base/rtputils.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"

namespace cricket {
namespace {

// Version 2, payload type 0x6F with the marker set, sequence 0x1234,
// timestamp 0x01020304, SSRC 0xA1B2C3D4.
const uint8_t kRtp[] = {0x80, 0xEF, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04,
                        0xA1, 0xB2, 0xC3, 0xD4};

// The sample has the marker bit set, so a payload type of 0x6F rather than 0xEF shows that the bit
// is masked off. The fields are then read again through GetRtpHeader, which must agree with the
// single readers.
TEST(RtpUtilsTest, ReadsFixedFields) {
  int pt = -1, seq = -1;
  uint32_t ts = 0, ssrc = 0;
  EXPECT_TRUE(GetRtpPayloadType(kRtp, sizeof(kRtp), &pt));
  EXPECT_EQ(0x6F, pt);
  EXPECT_TRUE(GetRtpSeqNum(kRtp, sizeof(kRtp), &seq));
  EXPECT_EQ(0x1234, seq);
  EXPECT_TRUE(GetRtpTimestamp(kRtp, sizeof(kRtp), &ts));
  EXPECT_EQ(0x01020304u, ts);
  EXPECT_TRUE(GetRtpSsrc(kRtp, sizeof(kRtp), &ssrc));
  EXPECT_EQ(0xA1B2C3D4u, ssrc);
  RtpHeader header;
  EXPECT_TRUE(GetRtpHeader(kRtp, sizeof(kRtp), &header));
  EXPECT_EQ(0x6F, header.payload_type);
  EXPECT_EQ(0x1234, header.seq_num);
  EXPECT_EQ(0x01020304u, header.timestamp);
  EXPECT_EQ(0xA1B2C3D4u, header.ssrc);
}

// Each length is one byte below what the reader needs: 11 for RTP, 3 for the RTCP type and 7 for
// the RTCP SSRC. The starting values must survive all the refusals.
TEST(RtpUtilsTest, NullAndShortInputLeaveOutputAlone) {
  int value = -5;
  uint32_t u = 7;
  size_t len = 9;
  RtpHeader header = {1, 2, 3, 4};
  const size_t kShort = 11;
  EXPECT_FALSE(GetRtpPayloadType(kRtp, kShort, &value));
  EXPECT_FALSE(GetRtpSeqNum(kRtp, kShort, &value));
  EXPECT_FALSE(GetRtpTimestamp(kRtp, kShort, &u));
  EXPECT_FALSE(GetRtpSsrc(kRtp, kShort, &u));
  EXPECT_FALSE(GetRtpHeaderLen(kRtp, kShort, &len));
  EXPECT_FALSE(GetRtpHeader(kRtp, kShort, &header));
  EXPECT_FALSE(IsRtpPacket(kRtp, kShort));
  EXPECT_FALSE(GetRtpPayloadType(nullptr, 12, &value));
  EXPECT_FALSE(GetRtpSsrc(kRtp, sizeof(kRtp), nullptr));
  EXPECT_FALSE(GetRtcpType(kRtp, 3, &value));
  EXPECT_FALSE(GetRtcpSsrc(kRtp, 7, &u));
  EXPECT_FALSE(GetRtcpType(nullptr, 8, &value));
  EXPECT_EQ(-5, value);
  EXPECT_EQ(7u, u);
  EXPECT_EQ(9u, len);
  EXPECT_EQ(1, header.payload_type);
  EXPECT_EQ(4u, header.ssrc);
}

// 0x80 and 0xBF are the lowest and highest first bytes with version 2; 0x7F and 0xC0 are their
// neighbours on either side.
TEST(RtpUtilsTest, IsRtpPacketByVersion) {
  struct Case {
    uint8_t first;
    bool rtp;
  } cases[] = {{0x80, true}, {0xBF, true}, {0x7F, false}, {0xC0, false},
               {0x00, false}};
  for (const Case& c : cases) {
    uint8_t packet[12] = {c.first};
    EXPECT_EQ(c.rtp, IsRtpPacket(packet, sizeof(packet))) << int(c.first);
  }
}

TEST(RtpUtilsTest, HeaderLenCountsCsrcsAndExtension) {
  struct Case {
    uint8_t first;
    uint16_t ext_words;  // Written at 12 + 4 * CSRCs + 2.
    size_t packet_len;
    bool ok;
    size_t header_len;
  } cases[] = {
      {0x80, 0, 12, true, 12},
      {0x82, 0, 19, false, 0},   // Two CSRCs need 20 bytes.
      {0x82, 0, 20, true, 20},
      {0x92, 3, 36, true, 36},   // 12 + 8 + 4 + 12.
      {0x92, 3, 35, false, 0},
      {0x92, 0, 23, false, 0},   // No room for the extension header.
      {0x92, 0, 24, true, 24},
      {0x9F, 0xFFFF, 100, false, 0},  // Extension length far past the end.
      {0x8F, 0, 71, false, 0},   // Fifteen CSRCs need 72.
  };
  for (const Case& c : cases) {
    // The buffer has at least 100 bytes even when a shorter length is passed, so the extension
    // count can be written past the claimed end, as for the 12-byte row.
    std::vector<uint8_t> packet(std::max<size_t>(c.packet_len, 100), 0);
    packet[0] = c.first;
    // Where the extension header starts. Two CSRCs put it at 20, fifteen at 72.
    size_t ext_at = 12 + 4 * (c.first & 0x0F);
    if (ext_at + 4 <= packet.size())
      SetBE16(packet.data(), ext_at + 2, c.ext_words);
    size_t len = 0;
    EXPECT_EQ(c.ok, GetRtpHeaderLen(packet.data(), c.packet_len, &len))
        << int(c.first) << " " << c.packet_len;
    // Refused rows carry 0 only as a filler, so their length is not compared.
    if (c.ok) {
      EXPECT_EQ(c.header_len, len);
    }
  }
}

TEST(RtpUtilsTest, RtcpTypeAndSsrc) {
  uint8_t rr[8] = {0x81, 201, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};
  int type = 0;
  uint32_t ssrc = 0;
  // Four bytes are enough for the type, though the packet itself has eight.
  EXPECT_TRUE(GetRtcpType(rr, 4, &type));
  EXPECT_EQ(201, type);
  EXPECT_TRUE(GetRtcpSsrc(rr, sizeof(rr), &ssrc));
  EXPECT_EQ(0x11223344u, ssrc);
  // Long enough, and with the same bytes at 4-7 as the receiver report, so only the packet type
  // can cause the refusal.
  uint8_t sdes[16] = {0x81, 202, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44};
  ssrc = 5;
  EXPECT_TRUE(GetRtcpType(sdes, sizeof(sdes), &type));
  EXPECT_EQ(202, type);
  EXPECT_FALSE(GetRtcpSsrc(sdes, sizeof(sdes), &ssrc));
  EXPECT_EQ(5u, ssrc);
}

TEST(RtpUtilsTest, SetRtpHeaderRefusesOutOfRangeFields) {
  struct Case {
    int pt;
    int seq;
    bool ok;
  } cases[] = {{0, 0, true},    {127, 65535, true}, {128, 1, false},
               {1, 65536, false}, {1, -1, false},   {-1, 1, false}};
  for (const Case& c : cases) {
    uint8_t packet[12];
    // A refused header must leave this pattern in all twelve bytes.
    memset(packet, 0xAA, sizeof(packet));
    RtpHeader header = {c.pt, c.seq, 0x01020304, 0x05060708};
    EXPECT_EQ(c.ok, SetRtpHeader(packet, sizeof(packet), header));
    if (!c.ok) {
      for (uint8_t b : packet)
        EXPECT_EQ(0xAA, b);
      continue;
    }
    RtpHeader back;
    ASSERT_TRUE(GetRtpHeader(packet, sizeof(packet), &back));
    EXPECT_EQ(0x80, packet[0]);
    EXPECT_EQ(c.pt, back.payload_type);
    EXPECT_EQ(c.seq, back.seq_num);
    EXPECT_EQ(0x01020304u, back.timestamp);
    EXPECT_EQ(0x05060708u, back.ssrc);
  }
  EXPECT_FALSE(SetRtpHeader(nullptr, 12, RtpHeader{0, 0, 0, 0}));
  // Starts zeroed; the SSRC must land at bytes 8-11 in big-endian order.
  uint8_t packet[12] = {0};
  EXPECT_TRUE(SetRtpSsrc(packet, sizeof(packet), 0xDEADBEEF));
  EXPECT_EQ(0xDEADBEEFu, GetBE32(packet + 8));
  EXPECT_FALSE(SetBE32(nullptr, 0, 1));
  EXPECT_FALSE(SetBE16(nullptr, 0, 1));
}

}  // namespace
}  // namespace cricket
