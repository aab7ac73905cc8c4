#include "webrtc/modules/rtp_rtcp/source/rtp_format_h265.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/bit_writer.h"
#include "webrtc/modules/rtp_rtcp/testing/payload_assembler.h"

namespace webrtc {
namespace {

using testing::FragmentationOf;
using testing::Payload;
using testing::TakeAllPackets;

// NAL units of the given sizes, each with a 2-byte header (a trailing
// picture, 0x02 0x01, unless given) and a counting body.
struct Frame {
  explicit Frame(const std::vector<size_t>& sizes,
                 const std::vector<uint16_t>& headers = {}) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < sizes.size(); ++i) {
      offsets.push_back(bytes.size());
      const uint16_t h = i < headers.size() ? headers[i] : 0x0201;
      bytes.push_back(static_cast<uint8_t>(h >> 8));
      bytes.push_back(static_cast<uint8_t>(h));
      for (size_t k = 2; k < sizes[i]; ++k)
        bytes.push_back(static_cast<uint8_t>(3 * i + k));
    }
    FragmentationOf(offsets, sizes, &fragmentation);
  }
  std::vector<uint8_t> bytes;
  RTPFragmentationHeader fragmentation;
};

std::vector<Payload> Packetize(const Frame& frame, size_t max_len,
                               FrameType type = kVideoFrameDelta) {
  RtpPacketizerH265 packetizer(type, max_len);
  packetizer.SetPayloadData(frame.bytes.data(), frame.bytes.size(),
                            &frame.fragmentation);
  return TakeAllPackets(&packetizer, max_len);
}

std::string Describe(const std::vector<Payload>& packets) {
  std::string out;
  for (const Payload& p : packets) {
    const uint8_t type = (p[0] >> 1) & 0x3F;
    out += type == 48 ? "A" : type == 49 ? "F" : "S";
    out += std::to_string(p.size()) + " ";
  }
  return out;
}

TEST(RtpPacketizerH265Test, PlansAggregatesSinglesAndFragmentsAroundTheLimit) {
  struct {
    size_t max_len;
    std::vector<size_t> sizes;
    const char* packets;
  } cases[] = {
      // VPS, SPS, PPS: 2 + 2+24 + 2+40 + 2+8 = 80.
      {1200, {24, 40, 8}, "A80 "},
      // Body 3000 in rooms of 1197: 3 fragments of 1000.
      {1200, {3002}, "F1003 F1003 F1003 "},
      {1200, {1200}, "S1200 "},
      // Body 1199 in rooms of 1197: fragments of 600 and 599.
      {1200, {1201}, "F603 F602 "},
      // The second unit brings 6 bytes, each further one 2.
      {100, {50, 44}, "A100 "},
      {100, {50, 45}, "S50 S45 "},
      {100, {30, 30, 32}, "A100 "},
      {100, {30, 30, 33}, "A66 S33 "},
      {100, {7}, "S7 "},
      {1000, {10, 20, 2500, 30}, "A36 F836 F836 F835 S30 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packets);
    Frame frame(c.sizes);
    EXPECT_EQ(c.packets, Describe(Packetize(frame, c.max_len)));
  }
}

TEST(RtpPacketizerH265Test, WritesFragmentAndAggregationHeaders) {
  Frame idr({3002}, {0x2601});
  const std::vector<Payload> fragments = Packetize(idr, 1200, kVideoFrameKey);
  ASSERT_EQ(3u, fragments.size());
  const uint8_t fu_headers[] = {0x93, 0x13, 0x53};
  size_t body = 2;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(0x62, fragments[i][0]);
    EXPECT_EQ(0x01, fragments[i][1]);
    EXPECT_EQ(fu_headers[i], fragments[i][2]);
    EXPECT_TRUE(std::equal(fragments[i].begin() + 3, fragments[i].end(),
                           idr.bytes.begin() + body));
    body += fragments[i].size() - 3;
  }
  EXPECT_EQ(idr.bytes.size(), body);

  Frame params({24, 40, 8}, {0x4001, 0x4201, 0x4401});
  const std::vector<Payload> ap = Packetize(params, 1200, kVideoFrameKey);
  ASSERT_EQ(1u, ap.size());
  const std::vector<uint8_t> head = {0x60, 0x01, 0x00, 24, 0x40, 0x01};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), ap[0].begin()));
  EXPECT_EQ(0x00, ap[0][28]);
  EXPECT_EQ(40, ap[0][29]);
  EXPECT_EQ(0x42, ap[0][30]);

  // F, the layer id's high bit and TID come from the (first) unit.
  Frame layered({3002, 5, 5}, {0xA703, 0x8105, 0x0201});
  const std::vector<Payload> packets = Packetize(layered, 1200);
  ASSERT_EQ(4u, packets.size());
  EXPECT_EQ(0xE3, packets[0][0]);  // F, type 49, layer bit
  EXPECT_EQ(0x03, packets[0][1]);
  EXPECT_EQ(0x93, packets[0][2]);
  EXPECT_EQ(0xE1, packets[3][0]);  // F, type 48, layer bit
  EXPECT_EQ(0x05, packets[3][1]);
}

TEST(RtpPacketizerH265Test, EveryPayloadGoesBackIntoTheSameNalUnits) {
  // Units of 3 bytes at least: a 2-byte single NAL unit packet is refused.
  Frame frame({5, 1400, 3, 3, 700, 4000, 3, 3});
  std::vector<uint8_t> annex_b;
  for (size_t i = 0; i < frame.fragmentation.fragmentationVectorSize; ++i) {
    const uint8_t start[] = {0, 0, 0, 1};
    annex_b.insert(annex_b.end(), start, start + 4);
    const size_t off = frame.fragmentation.fragmentationOffset[i];
    annex_b.insert(annex_b.end(), frame.bytes.begin() + off,
                   frame.bytes.begin() + off +
                       frame.fragmentation.fragmentationLength[i]);
  }
  for (size_t max_len : {4u, 5u, 100u, 1200u, 9000u}) {
    SCOPED_TRACE(max_len);
    testing::PayloadAssembler assembler(kRtpVideoH265);
    for (const Payload& p : Packetize(frame, max_len)) {
      EXPECT_LE(p.size(), max_len);
      ASSERT_TRUE(assembler.Add(p.data(), p.size()));
    }
    EXPECT_EQ(annex_b, assembler.stream());
  }
}

TEST(RtpPacketizerH265Test, ProtectsKeyFramesAndLeavesOutBadUnits) {
  RtpPacketizerH265 key(kVideoFrameKey, 1200);
  RtpPacketizerH265 delta(kVideoFrameDelta, 1200);
  EXPECT_EQ(kProtectedPacket, key.GetProtectionType());
  EXPECT_EQ(kUnprotectedPacket, delta.GetProtectionType());
  EXPECT_EQ(kAllowRetransmission, delta.GetStorageType(0));
  EXPECT_EQ("RtpPacketizerH265", key.ToString());

  Frame bad({30, 40, 50});
  bad.fragmentation.fragmentationLength[0] = 1;  // shorter than its header
  bad.fragmentation.fragmentationOffset[2] = bad.bytes.size();
  EXPECT_EQ("S40 ", Describe(Packetize(bad, 1200)));
}

std::vector<uint8_t> Sps(uint32_t width, uint32_t height) {
  testing::BitWriter w;
  w.Bits(0x4201, 16);
  w.Bits(0, 4).Bits(0, 3).Bit(1);
  w.Bits(0, 2).Bit(0).Bits(1, 5).Bits(0x60000000, 32);
  w.Bits(0x9, 4).Bits(0, 43).Bit(0).Bits(93, 8);
  w.Ue(0).Ue(1).Ue(width).Ue(height).Bit(0).Ue(0).Ue(0).Ue(4).Trailing();
  return w.Escaped();
}

std::vector<uint8_t> Ap(std::vector<std::vector<uint8_t>> units) {
  std::vector<uint8_t> p = {0x60, 0x01};
  for (const auto& u : units) {
    p.push_back(static_cast<uint8_t>(u.size() >> 8));
    p.push_back(static_cast<uint8_t>(u.size()));
    p.insert(p.end(), u.begin(), u.end());
  }
  return p;
}

TEST(RtpDepacketizerH265Test, ClassifiesPayloadsAndRefusesBadOnes) {
  struct {
    const char* name;
    std::vector<uint8_t> packet;
    bool ok;
    const char* error;
    FrameType frame_type;
    size_t payload_offset;
    bool first, last_of_nalu;
    uint8_t nalu_type;
    int packetization;
    uint16_t width, height;
  } cases[] = {
      {"empty", {}, false, "Empty payload.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"two-byte fragment", {0x62, 0x01}, false, "FU-A NAL units truncated.",
       kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"fragment start of an IDR", {0x62, 0x01, 0x93, 7, 8}, true, "",
       kVideoFrameKey, 1, true, false, 19, kH264FuA, 0, 0},
      {"fragment middle", {0x62, 0x01, 0x13, 7}, true, "", kVideoFrameKey, 3,
       false, false, 19, kH264FuA, 0, 0},
      {"fragment end of a trailing picture", {0x62, 0x01, 0x41, 7}, true, "",
       kVideoFrameDelta, 3, false, true, 1, kH264FuA, 0, 0},
      {"IDR_N_LP fragment", {0x62, 0x01, 0x94}, true, "", kVideoFrameKey, 1,
       true, false, 20, kH264FuA, 0, 0},
      {"4-byte aggregation", {0x60, 0x01, 0x00, 0x02}, false,
       "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"5-byte aggregation", {0x60, 0x01, 0x00, 0x02, 0x40}, false,
       "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"6-byte aggregation", {0x60, 0x01, 0x00, 0x02, 0x40, 0x01}, false,
       "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"aggregation size past the end", {0x60, 0x01, 0x00, 0x09, 0x40, 0x01, 1},
       false, "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"aggregation with a 1-byte unit",
       {0x60, 0x01, 0x00, 0x03, 0x40, 0x01, 1, 0x00, 0x01, 0x44}, false,
       "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"aggregation of VPS and PPS",
       Ap({{0x40, 0x01, 1, 2}, {0x44, 0x01, 3}}), true, "", kVideoFrameKey, 0,
       true, true, 32, kH264StapA, 0, 0},
      {"aggregation with the SPS first", Ap({Sps(1920, 1080), {0x44, 1, 3}}),
       true, "", kVideoFrameKey, 0, true, true, 33, kH264StapA, 1920, 1080},
      // Encoders put the VPS first: the SPS after it still gives the size.
      {"aggregation of VPS, SPS and PPS",
       Ap({{0x40, 0x01, 1, 2}, Sps(1280, 720), {0x44, 1, 3}}), true, "",
       kVideoFrameKey, 0, true, true, 32, kH264StapA, 1280, 720},
      {"aggregation whose last unit runs past the end",
       [] {
         std::vector<uint8_t> p = Ap({{0x40, 0x01, 1, 2}, Sps(1280, 720)});
         p.pop_back();
         return p;
       }(),
       false, "NalAPs header truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"aggregation of trailing pictures", Ap({{0x02, 0x01, 1}, {0x02, 1, 2}}),
       true, "", kVideoFrameDelta, 0, true, true, 1, kH264StapA, 0, 0},
      {"2-byte single unit", {0x02, 0x01}, false, "Single NAL unit truncated.",
       kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"trailing picture", {0x02, 0x01, 0xAF}, true, "", kVideoFrameDelta, 0,
       true, true, 1, kH264SingleNalu, 0, 0},
      {"IDR_W_RADL", {0x26, 0x01, 0xAF}, true, "", kVideoFrameKey, 0, true,
       true, 19, kH264SingleNalu, 0, 0},
      {"VPS", {0x40, 0x01, 0x0C}, true, "", kVideoFrameKey, 0, true, true, 32,
       kH264SingleNalu, 0, 0},
      {"PPS", {0x44, 0x01, 0xC1}, true, "", kVideoFrameKey, 0, true, true, 34,
       kH264SingleNalu, 0, 0},
      {"SPS", Sps(640, 360), true, "", kVideoFrameKey, 0, true, true, 33,
       kH264SingleNalu, 640, 360},
      {"unreadable SPS", {0x42, 0x01, 0x01}, true, "", kVideoFrameKey, 0, true,
       true, 33, kH264SingleNalu, 0, 0},
  };
  RtpDepacketizerH265 depacketizer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packet = c.packet;
    ParsedPayload parsed;
    rtc::LogCapture capture(rtc::LS_WARNING);
    ASSERT_EQ(c.ok, depacketizer.Parse(&parsed, packet.data(), packet.size()));
    if (*c.error) {
      EXPECT_TRUE(capture.Contains(c.error));
      EXPECT_EQ(1u, capture.Lines().size());
    } else {
      EXPECT_TRUE(capture.Lines().empty());
    }
    if (!c.ok)
      continue;
    EXPECT_EQ(c.frame_type, parsed.frame_type);
    EXPECT_EQ(packet.data() + c.payload_offset, parsed.payload);
    EXPECT_EQ(packet.size() - c.payload_offset, parsed.payload_length);
    EXPECT_EQ(kRtpVideoH265, parsed.type.codec);
    EXPECT_EQ(c.first, parsed.type.isFirstPacket);
    EXPECT_EQ(c.last_of_nalu, parsed.type.lastPacketOfNalu);
    EXPECT_EQ(c.nalu_type, parsed.type.codecHeader.H264.nalu_type);
    EXPECT_EQ(c.packetization, parsed.type.codecHeader.H264.packetization_type);
    EXPECT_EQ(c.width, parsed.type.width);
    EXPECT_EQ(c.height, parsed.type.height);
  }
}

TEST(RtpDepacketizerH265Test, FragmentStartRebuildsTheNalHeaderInPlace) {
  uint8_t packet[] = {0x62, 0x01, 0x93, 0xAF};
  RtpDepacketizerH265 depacketizer;
  ParsedPayload parsed;
  ASSERT_TRUE(depacketizer.Parse(&parsed, packet, sizeof(packet)));
  EXPECT_EQ(0x26, packet[1]);
  EXPECT_EQ(0x01, packet[2]);
  EXPECT_EQ(packet + 1, parsed.payload);
  EXPECT_EQ(3u, parsed.payload_length);
}

// An SPS in an aggregation is read only within its unit: a size field that
// cuts it short leaves the picture size unknown, even though the following
// bytes would complete it.
TEST(RtpDepacketizerH265Test, ReadsAnSpsOnlyWithinItsUnit) {
  const std::vector<uint8_t> sps = Sps(1920, 1080);
  std::vector<uint8_t> packet = Ap({sps});
  packet[3] = static_cast<uint8_t>(sps.size() - 3);  // cut the unit short
  // Keep the packet well formed: the rest forms a second unit.
  packet.insert(packet.begin() + 4 + sps.size() - 3, {0x00, 0x03});
  ASSERT_NE(33, (packet[packet.size() - 3] >> 1) & 0x3F);
  RtpDepacketizerH265 depacketizer;
  ParsedPayload parsed;
  ASSERT_TRUE(depacketizer.Parse(&parsed, packet.data(), packet.size()));
  EXPECT_EQ(0, parsed.type.width);
  EXPECT_EQ(0, parsed.type.height);
}

}  // namespace
}  // namespace webrtc
