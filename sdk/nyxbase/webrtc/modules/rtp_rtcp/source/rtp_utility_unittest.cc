/*
 * Checks RTP header parsing, one-byte header extensions, RTCP detection and small byte helpers,
 * mostly through tables of packets with their expected results. Packets are written out as bytes
 * or put together by RtpPacketBuilder, and most go through Parse, which starts from a default
 * header so that no value survives from an earlier parse. The extension tests also need a map from
 * element id to extension type; without one the parser skips the block but still counts its
 * length.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"

namespace webrtc {
namespace {

using testing::RtpPacketBuilder;
using Bytes = std::vector<uint8_t>;

// Resets the output first, so a flag that is set afterwards can only come from this packet. A test
// about stale values has to call ParseRtpHeader itself.
bool Parse(const Bytes& p, RTPHeader* h, const RtpHeaderExtensionMap* map) {
  *h = RTPHeader();
  return ParseRtpHeader(p.data(), p.size(), h, map);
}

// Takes the packet by value, so the caller's copy keeps its length and one good packet can serve
// several truncated cases.
Bytes Resized(Bytes p, size_t n) {
  p.resize(n);
  return p;
}

TEST(RtpHeaderParseTest, FixedHeaderFields) {
  // The first byte holds version 2 in its top two bits and a CSRC count of 2 in its low four; the
  // second holds the marker bit above payload type 111. Two CSRCs of 4 bytes after the fixed 12
  // give a header of 20, which leaves 0x55 as the only payload byte.
  const Bytes p = {0x80 | 0x02, 0x80 | 111, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF,
                   0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD,
                   0x11, 0x22, 0x33, 0x44, 0x55};
  RTPHeader h;
  ASSERT_TRUE(Parse(p, &h, nullptr));
  EXPECT_TRUE(h.markerBit);
  EXPECT_EQ(111, h.payloadType);
  EXPECT_EQ(0x1234, h.sequenceNumber);
  EXPECT_EQ(0xDEADBEEFu, h.timestamp);
  EXPECT_EQ(0x01020304u, h.ssrc);
  EXPECT_EQ(2, h.numCSRCs);
  EXPECT_EQ(0xAABBCCDDu, h.arrOfCSRCs[0]);
  EXPECT_EQ(0x11223344u, h.arrOfCSRCs[1]);
  EXPECT_EQ(0, h.paddingLength);
  EXPECT_EQ(20, h.headerLength);
}

// A header_length of 0 means that neither length is checked. Some rejected packets do have lengths
// here, because the parser has already filled them in when it finds the fault.
struct HeaderCase {
  const char* name;
  Bytes packet;
  bool ok;
  int header_length;
  int padding_length;
};

TEST(RtpHeaderParseTest, GoodAndBadPackets) {
  Bytes fifteen_csrcs = RtpPacketBuilder().Build();
  // The low four bits are the CSRC count: 15 of them need 12 + 15 * 4 = 72 bytes, so the same
  // packet cut to 71 must fail.
  fifteen_csrcs[0] |= 0x0f;
  fifteen_csrcs.resize(72);
  const Bytes plain12 = RtpPacketBuilder().Build();
  Bytes v1 = plain12, v3 = plain12;
  // The version sits in the top two bits: 0x40 is version 1 and 0xC0 is version 3, the neighbours
  // of the accepted 2.
  v1[0] = 0x40;
  v3[0] = 0xC0;
  Bytes padded200 = RtpPacketBuilder().Payload(87).Build();
  // 0x20 is the padding bit, and the last byte of the packet then gives the padding count. 200 is
  // more than the packet holds, so parsing fails, yet the count read is still reported.
  padded200[0] |= 0x20;
  padded200.back() = 200;
  // An extension of an unknown profile is stepped over by its length field: 12 fixed + 4 extension
  // header + 8 data = 24.
  const Bytes other_profile =
      RtpPacketBuilder().Profile(0x1000).RawExtension({1, 2, 3, 4, 5, 6, 7, 8})
          .Payload(10).Build();
  // The extension header takes 4 bytes after the fixed 12; cutting at 15 leaves 3 of them, too few
  // to read its length.
  const Bytes ext_short_header = Resized(RtpPacketBuilder().Profile(0xBEDE).Build(), 15);
  // The one element fills a single word, but the length field claims 3 words, or 12 bytes. The
  // reported header length stops at 12 + 4 = 16 because the claimed data is not added.
  const Bytes ext_words_overrun =
      RtpPacketBuilder().Element(1, {0}).ExtensionWords(3).Build();
  const HeaderCase cases[] = {
      {"12 bytes, no CSRCs", plain12, true, 12, 0},
      {"11 bytes", Resized(plain12, 11), false, 0, 0},
      {"version 1", v1, false, 0, 0},
      {"version 3", v3, false, 0, 0},
      {"CC 15 in 72 bytes", fifteen_csrcs, true, 72, 0},
      {"CC 15 in 71 bytes", Resized(fifteen_csrcs, 71), false, 0, 0},
      {"padding 200 in 100 bytes", padded200, false, 12, 200},
      {"padding fits", RtpPacketBuilder().Payload(10).Padding(4).Build(), true,
       12, 4},
      {"padding is the whole rest", RtpPacketBuilder().Padding(1).Build(), true,
       12, 1},
      {"other profile skipped by its length", other_profile, true, 24, 0},
      {"X set, 3 bytes after the CSRCs", ext_short_header, false, 12, 0},
      {"extension length past the packet", ext_words_overrun, false, 16, 0},
      {"empty one-byte block", RtpPacketBuilder().Profile(0xBEDE).Build(), true,
       16, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    RTPHeader h;
    EXPECT_EQ(c.ok, Parse(c.packet, &h, nullptr));
    // Only the return value counts for packets refused before their lengths are known.
    if (c.header_length) {
      EXPECT_EQ(c.header_length, h.headerLength);
      EXPECT_EQ(c.padding_length, h.paddingLength);
    }
  }
  // A null pointer with size 0 has to be refused without being read.
  RTPHeader h;
  EXPECT_FALSE(ParseRtpHeader(nullptr, 0, &h, nullptr));
}

// Gives each type its own id from 1 to 8. Ids 5 and 6 fill the same temporal and spatial fields as
// the combined layer byte at id 7, so a packet with all three would not show which element set
// them.
RtpHeaderExtensionMap AllKinds() {
  RtpHeaderExtensionMap map;
  map.Register(kRtpExtensionAudioLevel, 1);
  map.Register(kRtpExtensionTransmissionTimeOffset, 2);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  map.Register(kRtpExtensionVideoRotation, 4);
  map.Register(kRtpExtensionVideoTemporalLayer, 5);
  map.Register(kRtpExtensionVideoSpatialLayer, 6);
  map.Register(kRtpExtensionVideoSvcLayer, 7);
  map.Register(kRtpExtensionTransportSequenceNumber, 8);
  return map;
}

// Id 7 is left out because it would overwrite the layer values that ids 5 and 6 are checked for.
TEST(RtpHeaderExtensionParseTest, EveryKindRoundTrips) {
  const RtpHeaderExtensionMap map = AllKinds();
  const Bytes p = RtpPacketBuilder()
                      .Element(1, {0x80 | 42})
                      .Element(2, {0x00, 0x12, 0x34})
                      .Element(3, {0xAB, 0xCD, 0xEF})
                      .Element(4, {3})
                      .Element(5, {2})
                      .Element(6, {1})
                      .Element(8, {0xFE, 0xDC})
                      .Payload(20)
                      .Build();
  RTPHeader h;
  ASSERT_TRUE(Parse(p, &h, &map));
  const RTPHeaderExtension& x = h.extension;
  EXPECT_TRUE(x.hasAudioLevel);
  // The audio level is kept as the whole byte, top bit included, not split into a flag and a
  // level.
  EXPECT_EQ(0x80 | 42, x.audioLevel);
  EXPECT_TRUE(x.hasTransmissionTimeOffset);
  EXPECT_EQ(0x1234, x.transmissionTimeOffset);
  EXPECT_TRUE(x.hasAbsoluteSendTime);
  EXPECT_EQ(0xABCDEFu, x.absoluteSendTime);
  EXPECT_TRUE(x.hasVideoRotation);
  EXPECT_EQ(3, x.videoRotation);
  EXPECT_TRUE(x.hasTemporalLayer);
  EXPECT_EQ(2, x.temporalLayerId);
  EXPECT_TRUE(x.hasSpatialLayer);
  EXPECT_EQ(1, x.spatialLayerId);
  EXPECT_TRUE(x.hasTransportSequenceNumber);
  EXPECT_EQ(0xFEDC, x.transportSequenceNumber);
  // 1+1 + 1+3 + 1+3 + 1+1 + 1+1 + 1+1 + 1+2 = 19 bytes, padded to 20.
  EXPECT_EQ(12 + 4 + 20, h.headerLength);
}

// From the top bit down the byte holds a temporal flag, a 3-bit temporal id, a spatial flag and a
// 3-bit spatial id. 0xB5 is 1 011 0 101: temporal 3 present, spatial 5 not flagged. The ids are
// carried even when their flag is clear.
struct SvcCase {
  uint8_t byte;
  bool has_temporal;
  uint8_t temporal;
  bool has_spatial;
  uint8_t spatial;
};

TEST(RtpHeaderExtensionParseTest, SvcLayerByte) {
  const SvcCase cases[] = {
      {0xB5, true, 3, false, 5},
      {0x1F, false, 1, true, 7},
      {0x00, false, 0, false, 0},
      {0xFF, true, 7, true, 7},
      {0x88, true, 0, true, 0},
  };
  const RtpHeaderExtensionMap map = AllKinds();
  for (const SvcCase& c : cases) {
    SCOPED_TRACE(c.byte);
    // Checks both directions with the same row: the fields must pack into the byte, and the byte
    // must parse back into the fields.
    EXPECT_EQ(c.byte, SvcLayerByte(c.has_temporal, c.temporal, c.has_spatial,
                                   c.spatial));
    RTPHeader h;
    ASSERT_TRUE(Parse(RtpPacketBuilder().Element(7, {c.byte}).Build(), &h, &map));
    EXPECT_EQ(c.has_temporal, h.extension.hasTemporalLayer);
    EXPECT_EQ(c.temporal, h.extension.temporalLayerId);
    EXPECT_EQ(c.has_spatial, h.extension.hasSpatialLayer);
    EXPECT_EQ(c.spatial, h.extension.spatialLayerId);
  }
}

// The offset is signed, so -1 would be a legal value and cannot mean unset; INT32_MIN lies outside
// the 24-bit range.
struct ExtCase {
  const char* name;
  Bytes block;  // raw element bytes of a 0xBEDE block
  int toffset;  // INT32_MIN: not set
  int audio_level;  // -1: not set
  int abs_time;     // -1: not set
  const char* warning;  // expected log text or ""
};

// An element's first byte holds its id in the high four bits and its data length minus one in the
// low four: 0x22 is id 2 with 3 bytes. The offset is sign-extended from 24 bits, so FF FF FE reads
// as -2.
TEST(RtpHeaderExtensionParseTest, ElementTable) {
  RtpHeaderExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 2);
  map.Register(kRtpExtensionAudioLevel, 1);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  // Id 9 is registered with the type none to reach the branch for types without a parser. Id 5
  // stays unregistered, which is a different case: it is skipped silently and parsing goes on.
  map.Register(kRtpExtensionNone, 9);
  const int kUnset = INT32_MIN;
  const ExtCase cases[] = {
      {"toffset -2", {0x22, 0xFF, 0xFF, 0xFE}, -2, -1, -1, ""},
      {"toffset max positive", {0x22, 0x7F, 0xFF, 0xFF}, 0x7FFFFF, -1, -1, ""},
      {"unregistered id skipped, next parsed", {0x52, 1, 2, 3, 0x10, 0x7F},
       kUnset, 0x7F, -1, ""},
      {"zero padding between elements", {0x10, 5, 0, 0, 0x32, 0, 0, 9},
       kUnset, 5, 9, ""},
      {"only zeros", {0, 0, 0, 0, 0, 0, 0, 0}, kUnset, -1, -1, ""},
      {"leading zero byte eats the byte after it", {0x00, 0x10, 0x10, 0x07},
       kUnset, 7, -1, ""},
      {"audio level with L=1 stops, earlier kept",
       {0x22, 0, 0, 1, 0x11, 1, 2, 0x32, 0, 0, 1}, 1, -1, -1,
       "Incorrect audio level len: 1"},
      {"toffset with L=1", {0x21, 0, 0}, kUnset, -1, -1,
       "Incorrect transmission time offset len: 1"},
      {"abs time with L=0", {0x30, 0}, kUnset, -1, -1,
       "Incorrect absolute send time len: 0"},
      {"id 15 ends parsing", {0x10, 3, 0xF0, 0x10, 4}, kUnset, 3, -1,
       "RTP extension header 15 encountered. Terminate parsing."},
      {"type none registered", {0x90, 1, 0x10, 4}, kUnset, -1, -1,
       "Extension type not implemented: 0"},
      // Element data running past the block: the block is 4 bytes but the
      // toffset element claims 1 + 3 and starts at byte 1.
      {"element past the block end", {0x10, 6, 0x22, 0x01}, kUnset, 6, -1, ""},
  };
  for (const ExtCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own capture, started before the parse, since cases without a warning
    // require the log to stay empty.
    rtc::LogCapture log(rtc::LS_WARNING);
    RTPHeader h;
    // A bad element ends the extension parsing but never fails the packet, so this holds for every
    // row.
    ASSERT_TRUE(Parse(RtpPacketBuilder().RawExtension(c.block).Payload(4, 0x22)
                          .Build(),
                      &h, &map));
    const RTPHeaderExtension& x = h.extension;
    // The flag is compared in both directions, so an extension that is set unexpectedly fails just
    // like a missing one.
    EXPECT_EQ(c.toffset != kUnset, x.hasTransmissionTimeOffset);
    if (c.toffset != kUnset) {
      EXPECT_EQ(c.toffset, x.transmissionTimeOffset);
    }
    EXPECT_EQ(c.audio_level >= 0, x.hasAudioLevel);
    if (c.audio_level >= 0) {
      EXPECT_EQ(c.audio_level, x.audioLevel);
    }
    EXPECT_EQ(c.abs_time >= 0, x.hasAbsoluteSendTime);
    if (c.abs_time >= 0) {
      EXPECT_EQ(static_cast<uint32_t>(c.abs_time), x.absoluteSendTime);
    }
    if (*c.warning) {
      EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
    } else {
      EXPECT_EQ("", log.Text());
    }
  }
}

// In both cases the element is ignored while its block still counts: 12 + 4 + one padded word =
// 20.
TEST(RtpHeaderExtensionParseTest, NothingParsedWithoutMapOrForOtherProfile) {
  const RtpHeaderExtensionMap map = AllKinds();
  RTPHeader h;
  const Bytes p = RtpPacketBuilder().Element(1, {5}).Build();
  ASSERT_TRUE(Parse(p, &h, nullptr));
  EXPECT_FALSE(h.extension.hasAudioLevel);
  ASSERT_TRUE(Parse(RtpPacketBuilder().Profile(0x1000).Element(1, {5}).Build(),
                    &h, &map));
  EXPECT_FALSE(h.extension.hasAudioLevel);
  EXPECT_EQ(20, h.headerLength);
}

TEST(RtpHeaderExtensionParseTest, ClearsStaleValuesOfTheFourResetFields) {
  const RtpHeaderExtensionMap map = AllKinds();
  RTPHeader h;
  h.extension.hasAudioLevel = true;
  h.extension.hasAbsoluteSendTime = true;
  h.extension.hasTransmissionTimeOffset = true;
  h.extension.hasVideoRotation = true;
  const Bytes p = RtpPacketBuilder().Build();
  // Calls the parser directly because Parse would clear the flags set above. The packet has no
  // extension, so only the parser's own reset can clear them.
  ASSERT_TRUE(ParseRtpHeader(p.data(), p.size(), &h, &map));
  EXPECT_FALSE(h.extension.hasAudioLevel || h.extension.hasAbsoluteSendTime ||
               h.extension.hasTransmissionTimeOffset ||
               h.extension.hasVideoRotation);
}

// A sender lays the block out as the map says and rewrites a value in
// place at OffsetInBlock; the parse must see the new value.
TEST(RtpHeaderExtensionParseTest, RewriteAtOffsetInBlock) {
  RtpHeaderExtensionMap map;
  map.Register(kRtpExtensionTransmissionTimeOffset, 1);
  // An inactive type takes no room in the layout, which is why the packet below has no element
  // with id 2.
  map.RegisterInactive(kRtpExtensionAudioLevel, 2);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  map.Register(kRtpExtensionVideoSvcLayer, 7);
  ASSERT_EQ(16, map.BlockLengthInBytes());  // 4 + 4 + 4 + 2, aligned
  Bytes p = RtpPacketBuilder()
                .Element(1, {0, 0, 5})
                .Element(3, {0, 0, 0})
                .Element(7, {0xB5})
                .Payload(30)
                .Build();
  ASSERT_EQ(12u + 16u + 30u, p.size());
  // Offsets count from the start of the block, including its 4-byte header: 4 + 4 for the
  // transmission offset element gives 8. The block itself starts at byte 12 of this packet.
  const int offset = map.OffsetInBlock(kRtpExtensionAbsoluteSendTime);
  ASSERT_EQ(8, offset);
  ASSERT_EQ(0x30, p[12 + offset] & 0xF0);  // the element's header byte
  // The extra 1 steps over the element's header byte, so the value lands in bytes 21 to 23 and the
  // id and length stay intact.
  WriteBigEndian24(&p[12 + offset + 1], 0x123456);
  const int svc = map.OffsetInBlock(kRtpExtensionVideoSvcLayer);
  ASSERT_EQ(12, svc);
  // Packs to 0x1F in place of 0xB5: the spatial flag is now set and the temporal one clear, though
  // temporal id 1 is still carried.
  p[12 + svc + 1] = SvcLayerByte(false, 1, true, 7);
  RTPHeader h;
  ASSERT_TRUE(Parse(p, &h, &map));
  EXPECT_EQ(0x123456u, h.extension.absoluteSendTime);
  EXPECT_EQ(5, h.extension.transmissionTimeOffset);
  EXPECT_TRUE(h.extension.hasSpatialLayer);
  EXPECT_EQ(7, h.extension.spatialLayerId);
  EXPECT_FALSE(h.extension.hasTemporalLayer);
  EXPECT_EQ(1, h.extension.temporalLayerId);
}

struct RtcpCase {
  Bytes data;
  bool rtcp;
};

// Types 199 and 208 are refused right beside the accepted 200 and 207. Fewer than 4 bytes or a
// version other than 2 also fails. The length field is not held against the size: the first row
// claims 6 further words in a 4-byte packet and still passes.
TEST(IsRtcpPacketTest, PacketTypes) {
  const RtcpCase cases[] = {
      {{0x80, 200, 0, 6}, true},  {{0x80, 193, 0, 0}, false},
      {{0x80, 192, 0, 0}, true},  {{0x80, 194, 0, 0}, false},
      {{0x80, 195, 0, 0}, true},  {{0x80, 196, 0, 0}, false},
      {{0x80, 199, 0, 0}, false}, {{0x80, 207, 0, 0}, true},
      {{0x80, 208, 0, 0}, false}, {{0x40, 200, 0, 0}, false},
      {{0x80, 200, 0}, false},    {{0x81, 206, 0, 2}, true},
      {{0x80, 96, 0, 1}, false},
  };
  for (const RtcpCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.data[1]));
    EXPECT_EQ(c.rtcp, IsRtcpPacket(c.data.data(), c.data.size()));
  }
}

// Names compare without regard to case and over at most the given number of characters: H264x and
// h264y match over 4. A limit beyond the end is harmless, and a longer name such as opus2 still
// differs from opus.
TEST(RtpUtilityTest, SmallHelpers) {
  EXPECT_TRUE(PayloadNameEquals("VP8", "vp8", 3));
  EXPECT_TRUE(PayloadNameEquals("H264x", "h264y", 4));
  EXPECT_FALSE(PayloadNameEquals("H264", "H265", 4));
  EXPECT_TRUE(PayloadNameEquals("opus", "OPUS", 32));
  EXPECT_FALSE(PayloadNameEquals("opus", "opus2", 32));
  EXPECT_EQ(0, AlignUpTo4(0));
  EXPECT_EQ(4, AlignUpTo4(1));
  EXPECT_EQ(4, AlignUpTo4(4));
  EXPECT_EQ(8, AlignUpTo4(5));
  uint8_t b[4];
  WriteBigEndian32(b, 0x01020304);
  EXPECT_EQ((Bytes{1, 2, 3, 4}), Bytes(b, b + 4));
}

}  // namespace
}  // namespace webrtc
