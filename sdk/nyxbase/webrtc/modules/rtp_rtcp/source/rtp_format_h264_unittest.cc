/*
 * Tests the H.264 packetizer and depacketizer, apart and as a pair. Frame builds an encoded frame
 * with its fragmentation header, Packetize runs it through a fresh packetizer, and Describe turns
 * the result into a short string that shows the plan at a glance. Other tests compare header
 * bytes, or send the packets through an assembler and compare the stream. The depacketizer is
 * driven by a table of payloads with the expected fields or the expected log line.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

#include <memory>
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

// A frame of NAL units of the given sizes; unit i has header |headers[i]|
// (0x41, a non-IDR slice, by default) and a body counting up from i.
struct Frame {
  // The units lie back to back, each offset being the number of bytes so far. Unit 2 of size 4 is
  // its header followed by 3, 4, 5, so neighbouring units differ and a mix-up shows. Sizes have to
  // be at least 1, as the header byte is written regardless.
  explicit Frame(const std::vector<size_t>& sizes,
                 const std::vector<uint8_t>& headers = {}) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i < sizes.size(); ++i) {
      offsets.push_back(bytes.size());
      bytes.push_back(i < headers.size() ? headers[i] : 0x41);
      for (size_t k = 1; k < sizes[i]; ++k)
        bytes.push_back(static_cast<uint8_t>(i + k));
    }
    FragmentationOf(offsets, sizes, &fragmentation);
  }
  std::vector<uint8_t> bytes;
  RTPFragmentationHeader fragmentation;
};

// The packetizer keeps a pointer into |frame|, so all packets are taken before this returns.
std::vector<Payload> Packetize(const Frame& frame, size_t max_len,
                               FrameType type = kVideoFrameDelta) {
  RtpPacketizerH264 packetizer(type, max_len);
  packetizer.SetPayloadData(frame.bytes.data(), frame.bytes.size(),
                            &frame.fragmentation);
  return TakeAllPackets(&packetizer, max_len);
}

// "S" single NAL unit, "A" STAP-A, "F" FU-A, with the packet size.
std::string Describe(const std::vector<Payload>& packets) {
  // An aggregate of 55 bytes followed by a single unit of 950 reads "A55 S950 ", with a space
  // after each packet; no packets give the empty string.
  std::string out;
  for (const Payload& p : packets) {
    const uint8_t type = p[0] & 0x1F;
    out += type == 24 ? "A" : type == 28 ? "F" : "S";
    out += std::to_string(p.size()) + " ";
  }
  return out;
}

// Several cases sit in pairs on either side of a limit. Units of 10, 10, 10 and 61 bytes fill 1 +
// 3 x 12 + 63 = 100 exactly, while 62 would need 101 and goes out alone. In the case with 2000
// bytes, the large unit ends the aggregate before it, and the 40 bytes after it start a new
// packet.
TEST(RtpPacketizerH264Test, PlansAggregatesSinglesAndFragmentsAroundTheLimit) {
  struct {
    size_t max_len;
    std::vector<size_t> sizes;
    const char* packets;
  } cases[] = {
      // 1 + 2 + 20 + 2 + 30 = 55; the third would cost 952 of 945 left.
      {1000, {20, 30, 950}, "A55 S950 "},
      {1000, {20, 30, 900}, "A957 "},
      // Exactly at the budget: 1 + 2 + 500 + 2 + 495 = 1000.
      {1000, {500, 495}, "A1000 "},
      {1000, {500, 496}, "S500 S496 "},
      // One unit alone is never a STAP-A.
      {1000, {10}, "S10 "},
      {1000, {1000}, "S1000 "},
      // Body 1000 in rooms of 998: two fragments of 500.
      {1000, {1001}, "F502 F502 "},
      // Body 2500: 3 fragments of 834, 834, 832.
      {1000, {2501}, "F836 F836 F834 "},
      // Body 2994 = 3 x 998: full fragments.
      {1000, {2995}, "F1000 F1000 F1000 "},
      {1000, {10, 20, 30, 2000, 40}, "A67 F669 F669 F667 S40 "},
      {1200, {1199, 1}, "S1199 S1 "},
      {1200, {1201}, "F602 F602 "},
      // Three units: the third pays only its size field.
      {100, {10, 10, 10, 61}, "A100 "},
      {100, {10, 10, 10, 62}, "A37 S62 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packets);
    Frame frame(c.sizes);
    EXPECT_EQ(c.packets, Describe(Packetize(frame, c.max_len)));
  }
}

TEST(RtpPacketizerH264Test, WritesFuAIndicatorAndHeaders) {
  Frame frame({2501}, {0x65});  // IDR, NRI 3
  const std::vector<Payload> packets = Packetize(frame, 1000, kVideoFrameKey);
  ASSERT_EQ(3u, packets.size());
  // Type 5 throughout, with S on the first fragment, neither bit on the middle one and E on the
  // last.
  const uint8_t fu_headers[] = {0x85, 0x05, 0x45};
  // Starts behind the NAL header, which travels only in split form in the first two bytes of each
  // packet.
  size_t body = 1;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(0x7C, packets[i][0]);  // F 0, NRI 3, type 28
    EXPECT_EQ(fu_headers[i], packets[i][1]);
    // The header byte is not repeated: the fragments carry the body.
    EXPECT_TRUE(std::equal(packets[i].begin() + 2, packets[i].end(),
                           frame.bytes.begin() + body));
    body += packets[i].size() - 2;
  }
  // Ending at the frame size shows that the fragments cover the body without a gap or a lost tail.
  EXPECT_EQ(frame.bytes.size(), body);
}

TEST(RtpPacketizerH264Test, WritesStapAHeaderAndSizeFields) {
  // SPS (NRI 3), PPS (NRI 3), then a slice: the STAP-A takes the first
  // unit's F and NRI.
  Frame frame({12, 4, 300}, {0x67, 0x68, 0x65});
  const std::vector<Payload> packets = Packetize(frame, 1200, kVideoFrameKey);
  ASSERT_EQ(1u, packets.size());
  const Payload& p = packets[0];
  // Header, then a size field and a unit three times over: 321 + 2 = 323 bytes. The size fields
  // start at 1, at 1 + 2 + 12 = 15 and at 15 + 2 + 4 = 21, which the checks below use.
  ASSERT_EQ(1u + 2 + 12 + 2 + 4 + 2 + 300, p.size());
  // 0x60 from the SPS header 0x67, joined with type 24.
  EXPECT_EQ(0x78, p[0]);
  EXPECT_EQ(0x00, p[1]);
  EXPECT_EQ(12, p[2]);
  EXPECT_TRUE(std::equal(p.begin() + 3, p.begin() + 15, frame.bytes.begin()));
  EXPECT_EQ(0x00, p[15]);
  EXPECT_EQ(4, p[16]);
  EXPECT_EQ(0x68, p[17]);
  EXPECT_EQ(0x01, p[21]);  // 300 = 0x012C
  EXPECT_EQ(0x2C, p[22]);
  EXPECT_EQ(0x65, p[23]);
}

// Round trip: the assembled stream must equal the frame's units, each behind a 4-byte start code.
// The sizes mix tiny units, which aggregate, with large ones, which are cut at the smaller limits.
TEST(RtpPacketizerH264Test, EveryPayloadGoesBackIntoTheSameNalUnits) {
  Frame frame({5, 1400, 3, 3, 700, 4000, 1, 2});
  std::vector<uint8_t> annex_b;
  for (size_t i = 0; i < frame.fragmentation.fragmentationVectorSize; ++i) {
    const uint8_t start[] = {0, 0, 0, 1};
    annex_b.insert(annex_b.end(), start, start + 4);
    const size_t off = frame.fragmentation.fragmentationOffset[i];
    annex_b.insert(annex_b.end(), frame.bytes.begin() + off,
                   frame.bytes.begin() + off +
                       frame.fragmentation.fragmentationLength[i]);
  }
  // 3 is the smallest limit that allows FU-A, with one body byte per packet. At 9000 the whole
  // frame, 6114 bytes plus 17 of overhead, fits one STAP-A.
  for (size_t max_len : {3u, 4u, 100u, 1200u, 1450u, 9000u}) {
    SCOPED_TRACE(max_len);
    testing::PayloadAssembler assembler(kRtpVideoH264);
    for (const Payload& p : Packetize(frame, max_len)) {
      EXPECT_LE(p.size(), max_len);
      ASSERT_TRUE(assembler.Add(p.data(), p.size()));
    }
    EXPECT_EQ(annex_b, assembler.stream());
  }
}

TEST(RtpPacketizerH264Test, EndsWithNoPacketAndKeepsWithinTheFrame) {
  Frame frame({30, 40});
  RtpPacketizerH264 packetizer(kVideoFrameDelta, 1200);
  packetizer.SetPayloadData(frame.bytes.data(), frame.bytes.size(),
                            &frame.fragmentation);
  uint8_t buffer[1200];
  // The first call leaves 1 + 2 + 30 + 2 + 40 = 75 here, so the 0 expected later must come from
  // the call that finds nothing left.
  size_t bytes = 99;
  bool last = false;
  EXPECT_TRUE(packetizer.NextPacket(buffer, &bytes, &last));
  EXPECT_TRUE(last);
  EXPECT_FALSE(packetizer.NextPacket(buffer, &bytes, &last));
  EXPECT_EQ(0u, bytes);
  EXPECT_TRUE(last);

  // A unit that runs past the frame, or an empty one, is left out.
  Frame bad({30, 40});
  // The second unit starts at 30 in a frame of 70 bytes, so 41 is one byte too many.
  bad.fragmentation.fragmentationLength[1] = 41;
  EXPECT_EQ("S30 ", Describe(Packetize(bad, 1200)));
  // The second unit is still broken from the step before, so now nothing remains to be planned.
  bad.fragmentation.fragmentationLength[0] = 0;
  EXPECT_EQ("", Describe(Packetize(bad, 1200)));
}

TEST(RtpPacketizerH264Test, ProtectsKeyFramesAndAlwaysAllowsRetransmission) {
  RtpPacketizerH264 key(kVideoFrameKey, 1200);
  RtpPacketizerH264 delta(kVideoFrameDelta, 1200);
  EXPECT_EQ(kProtectedPacket, key.GetProtectionType());
  EXPECT_EQ(kUnprotectedPacket, delta.GetProtectionType());
  // Covers no bits, single bits and the full mask, since the answer must not depend on the
  // settings.
  for (uint32_t settings : {0u, 1u, 2u, 4u, 0xFFu})
    EXPECT_EQ(kAllowRetransmission, delta.GetStorageType(settings));
  EXPECT_EQ("RtpPacketizerH264", key.ToString());
}

// An SPS NAL unit (header included) for 1280 x 720, main profile.
std::vector<uint8_t> Sps720p() {
  testing::BitWriter w;
  // The picture size is coded in 16-pixel macroblocks, less one: (79 + 1) x 16 = 1280 and (44 + 1)
  // x 16 = 720. The bit after 44 says that frames are not split into fields, so the height is not
  // doubled.
  w.Bits(0x67, 8).Bits(77, 8).Bits(0, 8).Bits(31, 8).Ue(0);
  w.Ue(0).Ue(0).Ue(2).Ue(1).Bit(0).Ue(79).Ue(44).Bit(1).Bit(1).Bit(0).Bit(0);
  w.Trailing();
  return w.Escaped();
}

// One payload and what parsing it must give. For a refused payload only |ok| and |error| are
// compared, and the fields after them are fillers. |payload_offset| is where the payload starts in
// the packet: 1 for a first FU-A fragment, 2 for a later one and 0 for everything else.
struct ParseCase {
  const char* name;
  std::vector<uint8_t> packet;
  bool ok;
  const char* error;  // logged line, or "" for none
  FrameType frame_type;
  size_t payload_offset;
  bool first;
  bool last_of_nalu;
  uint8_t nalu_type;
  int packetization;
  uint16_t width, height;
};

// Builds a STAP-A by hand, without the packetizer, so a shared mistake cannot hide. The header
// 0x78 is NRI 3 with type 24, and the sizes go high byte first.
std::vector<uint8_t> Stap(std::vector<std::vector<uint8_t>> units) {
  std::vector<uint8_t> p = {0x78};
  for (const auto& u : units) {
    p.push_back(static_cast<uint8_t>(u.size() >> 8));
    p.push_back(static_cast<uint8_t>(u.size()));
    p.insert(p.end(), u.begin(), u.end());
  }
  return p;
}

TEST(RtpDepacketizerH264Test, ClassifiesPayloadsAndRefusesBadOnes) {
  const std::vector<uint8_t> sps = Sps720p();
  std::vector<uint8_t> bad_size = Stap({{0x41, 1, 2}});
  // Index 2 is the low byte of the first size field; the unit has 3 bytes.
  bad_size[2] = 4;  // one byte more than there is
  const ParseCase cases[] = {
      {"empty", {}, false, "Empty payload.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"one-byte FU-A", {0x7C}, false, "FU-A NAL units truncated.",
       kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"FU-A start of an IDR", {0x7C, 0x85, 1, 2, 3}, true, "", kVideoFrameKey,
       1, true, false, 5, kH264FuA, 0, 0},
      {"FU-A middle of an IDR", {0x7C, 0x05, 1, 2}, true, "", kVideoFrameKey,
       2, false, false, 5, kH264FuA, 0, 0},
      {"FU-A end of a slice", {0x5C, 0x41, 9}, true, "", kVideoFrameDelta, 2,
       false, true, 1, kH264FuA, 0, 0},
      {"FU-A start with no body", {0x7C, 0x85}, true, "", kVideoFrameKey, 1,
       true, false, 5, kH264FuA, 0, 0},
      {"3-byte STAP-A", {0x78, 0, 1}, false, "StapA header truncated.",
       kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"STAP-A with SPS and PPS", Stap({sps, {0x68, 0xCE, 0x38, 0x80}}), true,
       "", kVideoFrameKey, 0, true, true, 7, kH264StapA, 1280, 720},
      {"STAP-A with PPS then IDR", Stap({{0x68, 1}, {0x65, 1, 2}}), true, "",
       kVideoFrameKey, 0, true, true, 8, kH264StapA, 0, 0},
      {"STAP-A of slices keeps the type", Stap({{0x41, 1}, {0x41, 2}}), true,
       "", kVideoFrameDelta, 0, true, true, 0xAA, kH264StapA, 0, 0},
      {"STAP-A size field past the end", bad_size, false,
       "StapA packet truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"STAP-A with an empty unit", {0x78, 0, 0, 0, 1, 0x41}, false,
       "StapA packet truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"STAP-A with a dangling size byte", {0x78, 0, 1, 0x41, 0}, false,
       "StapA packet truncated.", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0},
      {"single slice", {0x41, 1, 2}, true, "", kVideoFrameDelta, 0, true, true,
       1, kH264SingleNalu, 0, 0},
      {"single IDR", {0x65, 1, 2}, true, "", kVideoFrameKey, 0, true, true, 5,
       kH264SingleNalu, 0, 0},
      {"single PPS", {0x68, 1}, true, "", kVideoFrameKey, 0, true, true, 8,
       kH264SingleNalu, 0, 0},
      {"single SPS", sps, true, "", kVideoFrameKey, 0, true, true, 7,
       kH264SingleNalu, 1280, 720},
      {"single SPS too short to read", {0x67, 77}, true, "", kVideoFrameKey, 0,
       true, true, 7, kH264SingleNalu, 0, 0},
  };
  RtpDepacketizerH264 depacketizer;
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Parse may rewrite the packet in place, and the cases are const, so each run works on a copy.
    // The payload pointer is then compared against this copy.
    std::vector<uint8_t> packet = c.packet;
    ParsedPayload parsed;
    // A marker no case would produce by parsing: it has to survive a STAP-A of plain slices, which
    // shows that the field was left alone.
    parsed.type.codecHeader.H264.nalu_type = 0xAA;  // the caller's value
    rtc::LogCapture capture(rtc::LS_WARNING);
    ASSERT_EQ(c.ok, depacketizer.Parse(&parsed, packet.data(), packet.size()));
    if (*c.error) {
      EXPECT_TRUE(capture.Contains(c.error));
      // A refusal logs exactly one line, and the branch below holds accepted payloads to none,
      // even an SPS too short to read.
      EXPECT_EQ(1u, capture.Lines().size());
    } else {
      EXPECT_TRUE(capture.Lines().empty());
    }
    if (!c.ok)
      continue;
    EXPECT_EQ(c.frame_type, parsed.frame_type);
    EXPECT_EQ(packet.data() + c.payload_offset, parsed.payload);
    EXPECT_EQ(packet.size() - c.payload_offset, parsed.payload_length);
    EXPECT_EQ(kRtpVideoH264, parsed.type.codec);
    EXPECT_EQ(c.first, parsed.type.isFirstPacket);
    EXPECT_EQ(c.last_of_nalu, parsed.type.lastPacketOfNalu);
    EXPECT_EQ(c.nalu_type, parsed.type.codecHeader.H264.nalu_type);
    EXPECT_EQ(c.packetization, parsed.type.codecHeader.H264.packetization_type);
    EXPECT_EQ(c.width, parsed.type.width);
    EXPECT_EQ(c.height, parsed.type.height);
  }
}

TEST(RtpDepacketizerH264Test, FuAStartRebuildsTheNalHeaderInPlace) {
  uint8_t packet[] = {0x7C, 0x85, 0xB8, 0x00};
  RtpDepacketizerH264 depacketizer;
  ParsedPayload parsed;
  ASSERT_TRUE(depacketizer.Parse(&parsed, packet, sizeof(packet)));
  // 0x7C keeps F and NRI as 0x60, and 0x85 gives type 5. The check reads the caller's own array,
  // so it proves the write went into the packet and not into a copy.
  EXPECT_EQ(0x65, packet[1]);
  EXPECT_EQ(packet + 1, parsed.payload);
  EXPECT_EQ(0x65, parsed.payload[0]);
}

}  // namespace
}  // namespace webrtc
