/*
 * Checks frame assembly by feeding packets into a frame buffer and comparing insert results,
 * bytes, sequence range and fragmentation. Packets arrive out of order, twice, with gaps, across
 * the sequence wrap and at the size and count limits. Aggregation packets are written by hand and
 * use StapHeader; the other tests take theirs from the stream builder, and OneFrame joins several
 * built H.264 frames into one. Offsets are read after PrepareForDecode, because that call builds
 * the fragmentation header.
 */
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"

namespace webrtc {
namespace {

using testing::PacketStreamBuilder;
using testing::StreamPacket;

const FrameData kNoRtt = {0, 0.0f};

std::vector<uint8_t> FrameBytes(const VCMFrameBuffer& frame) {
  return std::vector<uint8_t>(frame.Buffer(), frame.Buffer() + frame.Length());
}

// The first-packet and marker flags together make this one packet a whole key frame, so a good
// insert returns kCompleteSession at once. The H.265 cases use the same H264 packetization field.
WebRtcRTPHeader StapHeader(RtpVideoCodecTypes codec, uint16_t seq) {
  WebRtcRTPHeader rtp;
  rtp.header.sequenceNumber = seq;
  rtp.header.timestamp = 3000;
  rtp.header.markerBit = true;
  rtp.frameType = kVideoFrameKey;
  rtp.type.Video.codec = codec;
  rtp.type.Video.isFirstPacket = true;
  rtp.type.Video.lastPacketOfNalu = true;
  rtp.type.Video.codecHeader.H264.packetization_type = kH264StapA;
  return rtp;
}

// The builder's frames as the packets of one frame of |timestamp|, the
// marker on the last.
std::vector<StreamPacket> OneFrame(std::vector<StreamPacket> packets,
                                   uint32_t timestamp) {
  // The list was passed by value, so the builder's own packets keep their timestamps and markers.
  // It must not be empty, because back() is used below.
  for (StreamPacket& s : packets) {
    s.rtp.header.timestamp = timestamp;
    s.rtp.header.markerBit = false;
  }
  packets.back().rtp.header.markerBit = true;
  return packets;
}

TEST(FrameAssemblyTest, StapAUnitsGetStartCodesAndFragmentation) {
  // Header, then units of 5 and 7 bytes behind their length fields.
  const uint8_t stap[] = {24, 0, 5, 0x67, 1, 2, 3, 4, 0, 7, 0x68, 5, 6, 7, 8, 9, 10};
  VCMFrameBuffer frame;
  WebRtcRTPHeader rtp = StapHeader(kRtpVideoH264, 10);
  VCMRtpPacket packet(stap, sizeof(stap), rtp);
  EXPECT_EQ(kCompleteSession, frame.InsertPacket(packet, 0, kNoErrors, kNoRtt));
  // The leading 24 and both two-byte length fields are dropped, and each unit gets a 4-byte start
  // code: 4 + 5 + 4 + 7 = 20 bytes.
  const std::vector<uint8_t> expected = {0, 0, 0, 1, 0x67, 1, 2, 3, 4,
                                         0, 0, 0, 1, 0x68, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(expected, FrameBytes(frame));
  EXPECT_EQ(2u, frame.session().nal_starts().size());
  frame.PrepareForDecode(true);
  const RTPFragmentationHeader& f = frame.FragmentationHeader();
  ASSERT_EQ(2, f.fragmentationVectorSize);
  // Offsets point past the start codes, so the second unit begins at 4 + 5 + 4 = 13.
  EXPECT_EQ(4u, f.fragmentationOffset[0]);
  EXPECT_EQ(5u, f.fragmentationLength[0]);
  EXPECT_EQ(13u, f.fragmentationOffset[1]);
  EXPECT_EQ(7u, f.fragmentationLength[1]);
  EXPECT_EQ(kKeyFrame, frame._frameType);
  EXPECT_TRUE(frame._completeFrame);
}

TEST(FrameAssemblyTest, H265AggregationSkipsTwoHeaderBytes) {
  const uint8_t ap[] = {0x60, 0x01, 0, 3, 0x40, 0x01, 9, 0, 2, 0x42, 0x01};
  VCMFrameBuffer frame;
  VCMRtpPacket packet(ap, sizeof(ap), StapHeader(kRtpVideoH265, 1));
  EXPECT_EQ(kCompleteSession, frame.InsertPacket(packet, 0, kNoErrors, kNoRtt));
  const std::vector<uint8_t> expected = {0, 0, 0, 1, 0x40, 0x01, 9,
                                         0, 0, 0, 1, 0x42, 0x01};
  EXPECT_EQ(expected, FrameBytes(frame));
  frame.PrepareForDecode(true);
  ASSERT_EQ(2, frame.FragmentationHeader().fragmentationVectorSize);
  // The first unit has 3 bytes, so the second begins at 4 + 3 + 4 = 11.
  EXPECT_EQ(11u, frame.FragmentationHeader().fragmentationOffset[1]);
}

TEST(FrameAssemblyTest, MalformedAggregationPacketsAreRefused) {
  // Some payloads begin with a sound unit: in the fourth, 0x67, 1 is whole, but the next length
  // says 5 with only 2 bytes left. The packet is refused as a whole even then, and length, packet
  // count and unit list must stay untouched.
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"header only", {24}},
      {"length field cut", {24, 0, 2, 0x65, 1, 0}},
      {"zero-length unit", {24, 0, 0, 0, 1, 0x65}},
      {"last unit 3 bytes past the end", {24, 0, 2, 0x67, 1, 0, 5, 0x68, 1}},
      {"first unit past the end", {24, 0xFF, 0xFF, 0x65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VCMFrameBuffer frame;
    VCMRtpPacket packet(c.payload.data(), c.payload.size(),
                        StapHeader(kRtpVideoH264, 7));
    EXPECT_EQ(kSizeError, frame.InsertPacket(packet, 0, kNoErrors, kNoRtt));
    EXPECT_EQ(0u, frame.Length());
    EXPECT_EQ(0, frame.NumPackets());
    EXPECT_TRUE(frame.session().nal_starts().empty());
  }
}

TEST(FrameAssemblyTest, Vp8PacketsOutOfOrderCompleteOnTheLast) {
  PacketStreamBuilder b(10);
  b.AddVp8Frame(false, 3, 50);
  std::vector<StreamPacket>& p = b.packets();
  VCMFrameBuffer frame;
  EXPECT_EQ(kIncomplete, frame.InsertPacket(p[0].Packet(), 1, kNoErrors, kNoRtt));
  EXPECT_EQ(kIncomplete, frame.InsertPacket(p[2].Packet(), 2, kNoErrors, kNoRtt));
  // Packet 11 closes the gap between 10 and 12, so completion comes with it and not with the
  // marker.
  EXPECT_EQ(kCompleteSession,
            frame.InsertPacket(p[1].Packet(), 3, kNoErrors, kNoRtt));
  std::vector<uint8_t> expected;
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), p[i].payload.begin(), p[i].payload.end());
  EXPECT_EQ(expected, FrameBytes(frame));
  EXPECT_EQ(10, frame.GetLowSeqNum());
  EXPECT_EQ(12, frame.GetHighSeqNum());
  EXPECT_EQ(3, frame.LatestPacketTimeMs());
}

TEST(FrameAssemblyTest, SequenceWrapInsideAFrame) {
  PacketStreamBuilder b(65534);
  b.AddVp8Frame(true, 4, 20);
  VCMFrameBuffer frame;
  const std::vector<StreamPacket>& p = b.packets();
  // The numbers run 65534, 65535, 0, 1. Packet 0 is held back, so the gap sits right after the
  // wrap until the final insert.
  for (int i : {3, 1, 0}) {
    EXPECT_EQ(kIncomplete, frame.InsertPacket(p[i].Packet(), 0, kNoErrors, kNoRtt));
  }
  EXPECT_EQ(kCompleteSession, frame.InsertPacket(p[2].Packet(), 0, kNoErrors, kNoRtt));
  // Wrap-aware order makes 65534 the low end; a plain comparison would give 0 as lowest and 65535
  // as highest.
  EXPECT_EQ(65534, frame.GetLowSeqNum());
  EXPECT_EQ(1, frame.GetHighSeqNum());
  EXPECT_EQ(kVideoFrameKey, frame.frame_type());
}

TEST(FrameAssemblyTest, DuplicatesAndPacketsOutsideTheFrame) {
  PacketStreamBuilder b(100);
  b.AddVp8Frame(false, 3, 10);
  std::vector<StreamPacket>& p = b.packets();
  VCMFrameBuffer frame;
  EXPECT_EQ(kIncomplete, frame.InsertPacket(p[0].Packet(), 0, kNoErrors, kNoRtt));
  EXPECT_EQ(kDuplicatePacket, frame.InsertPacket(p[0].Packet(), 0, kNoErrors, kNoRtt));
  EXPECT_EQ(kIncomplete, frame.InsertPacket(p[2].Packet(), 0, kNoErrors, kNoRtt));
  // Before the first packet and after the marker.
  StreamPacket before = p[1];
  // Packet 100 was flagged as first, so 99 cannot belong to the frame. Its own first-packet flag
  // is cleared so that it does not claim to be the start.
  before.rtp.header.sequenceNumber = 99;
  before.rtp.type.Video.isFirstPacket = false;
  EXPECT_EQ(kOutOfBoundsPacket, frame.InsertPacket(before.Packet(), 0, kNoErrors, kNoRtt));
  StreamPacket after = p[1];
  after.rtp.header.sequenceNumber = 103;
  EXPECT_EQ(kOutOfBoundsPacket, frame.InsertPacket(after.Packet(), 0, kNoErrors, kNoRtt));
  // Two packets of 10 bytes were accepted; the duplicate and the two outsiders added nothing.
  EXPECT_EQ(20u, frame.Length());
}

TEST(FrameAssemblyTest, The801stPacketIsRefused) {
  PacketStreamBuilder b(0);
  // One byte per packet keeps the frame far below the byte limit, so the packet count alone causes
  // the refusal.
  b.AddVp8Frame(false, 801, 1);
  VCMFrameBuffer frame;
  const std::vector<StreamPacket>& p = b.packets();
  // The marker is on the packet left for later, so these inserts cannot complete the frame; an
  // accepted packet returns a value above zero.
  for (int i = 0; i < 800; ++i)
    ASSERT_GT(frame.InsertPacket(p[i].Packet(), 0, kNoErrors, kNoRtt), 0) << i;
  EXPECT_EQ(kSizeError, frame.InsertPacket(p[800].Packet(), 0, kNoErrors, kNoRtt));
  EXPECT_EQ(800, frame.NumPackets());
}

TEST(FrameAssemblyTest, FramesAboveFourMillionBytesAreRefused) {
  // 4 packets of 1,000,000 bytes fill exactly 4,000,000; one byte more is
  // refused.
  PacketStreamBuilder b(0);
  b.AddVp8Frame(false, 5, 1000000);
  std::vector<StreamPacket>& p = b.packets();
  // A single byte on top of the four packets makes the needed size 4,000,001, which InsertPacket
  // refuses before the session sees the packet.
  p[4].payload.resize(1);
  VCMFrameBuffer frame;
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(kIncomplete, frame.InsertPacket(p[i].Packet(), 0, kNoErrors, kNoRtt));
  EXPECT_EQ(4000000u, frame.Length());
  EXPECT_EQ(kSizeError, frame.InsertPacket(p[4].Packet(), 0, kNoErrors, kNoRtt));
  EXPECT_EQ(4000000u, frame.Length());
}

TEST(FrameAssemblyTest, SelectiveErrorsDecodableByShareOfPackets) {
  // The average is set to 10 packets per frame, so the limits are 0.2 * 10 = 2 and 0.8 * 10 = 8.
  // Five packets fall between them, nine exceed 8 and two do not exceed 2. The third and fourth
  // rows each change one input of the second, which alone turns the result.
  struct Case {
    int received;
    int64_t rtt_ms;
    bool key;
    VCMInsertResult last_result;
  } cases[] = {
      {5, 150, false, kIncomplete},        // within (2, 8] of 10
      {9, 150, false, kDecodableSession},  // above 0.8
      {9, 50, false, kIncomplete},         // short round trip: wait for NACK
      {9, 150, true, kIncomplete},         // key frames are never partial
      {2, 150, false, kDecodableSession},  // at most 0.2: a small frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    PacketStreamBuilder b(0);
    b.AddVp8Frame(c.key, 10, 10);
    VCMFrameBuffer frame;
    const FrameData data = {c.rtt_ms, 10.0f};
    VCMInsertResult result = kNoError;
    // The share is judged as each packet arrives; the earlier ones go in
    // without error tolerance so that the last insert alone decides.
    for (int i = 0; i < c.received; ++i)
      result = frame.InsertPacket(b.packets()[i].Packet(), 0,
                                  i + 1 < c.received ? kNoErrors : kSelectiveErrors,
                                  data);
    EXPECT_EQ(c.last_result, result);
  }
}

TEST(FrameAssemblyTest, LostFragmentDropsItsUnitAndKeepsOffsetsRight) {
  // Frame: a single NAL unit, then a unit in 3 FU-A fragments with the
  // middle one lost, then another single NAL unit with the marker.
  PacketStreamBuilder b(500);
  b.AddH264SingleNalFrame(false, 1, 6);
  b.AddH264FuAFrame(false, 3, 8);
  b.AddH264SingleNalFrame(false, 1, 5);
  // Packets 500 to 504 become one frame: 500 is the first unit, 501 to 503 are the fragments and
  // 504 is the last unit. Index 2, packet 502, is left out below.
  std::vector<StreamPacket> p = OneFrame(b.packets(), 3000);
  VCMFrameBuffer frame;
  for (size_t i : {0u, 1u, 3u, 4u})
    frame.InsertPacket(p[i].Packet(), 0, kNoErrors, kNoRtt);
  EXPECT_FALSE(frame.complete());
  frame.PrepareForDecode(false);
  // The last fragment follows a gap and goes; the start of the cut unit
  // stays (a decoder conceals the rest of it).
  std::vector<uint8_t> expected = {0, 0, 0, 1};
  expected.insert(expected.end(), p[0].payload.begin(), p[0].payload.end());
  expected.insert(expected.end(), {0, 0, 0, 1});
  expected.insert(expected.end(), p[1].payload.begin(), p[1].payload.end());
  expected.insert(expected.end(), {0, 0, 0, 1});
  expected.insert(expected.end(), p[4].payload.begin(), p[4].payload.end());
  EXPECT_EQ(expected, FrameBytes(frame));
  const RTPFragmentationHeader& f = frame.FragmentationHeader();
  ASSERT_EQ(3, f.fragmentationVectorSize);
  EXPECT_EQ(4u, f.fragmentationOffset[0]);
  EXPECT_EQ(6u, f.fragmentationLength[0]);
  // The first unit ends at 4 + 6 = 10, so the second starts at 14 and ends at 22, and the third
  // starts at 26. If the dropped fragment's 8 bytes still counted, the third would start at 34.
  EXPECT_EQ(14u, f.fragmentationOffset[1]);
  EXPECT_EQ(8u, f.fragmentationLength[1]);
  EXPECT_EQ(26u, f.fragmentationOffset[2]);
  EXPECT_EQ(5u, f.fragmentationLength[2]);
  // Follows from the false passed to PrepareForDecode, not from the lost fragment.
  EXPECT_TRUE(frame.MissingFrame());
}

// An H.264 frame starts at its oldest NAL unit start. A packet older than
// that start is the tail of a unit whose start was lost, so the frame is not
// whole even when the packets that did arrive run without a gap.
TEST(FrameAssemblyTest, H264FrameMissingItsFirstPacketIsNotComplete) {
  // Indexes 0 to 3 are packets 700 to 703. In the third row 701 to 703 arrive in unbroken order
  // with the marker, and only the missing unit start shows the loss.
  const struct {
    const char* what;
    std::vector<size_t> inserted;  // of FU-A 0..2, then a single NAL unit 3
    bool complete;
  } cases[] = {
      {"every packet", {0, 1, 2, 3}, true},
      {"every packet, the first last", {1, 2, 3, 0}, true},
      {"first fragment lost", {1, 2, 3}, false},
      {"first fragment lost, the unit start last", {2, 3, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PacketStreamBuilder b(700);
    b.AddH264FuAFrame(true, 3, 20);
    b.AddH264SingleNalFrame(true, 1, 10);
    std::vector<StreamPacket> p = OneFrame(b.packets(), 9000);
    VCMFrameBuffer frame;
    VCMInsertResult last = kNoError;
    for (size_t i : c.inserted)
      last = frame.InsertPacket(p[i].Packet(), 0, kNoErrors, kNoRtt);
    EXPECT_EQ(c.complete, frame.complete());
    EXPECT_EQ(c.complete ? kCompleteSession : kIncomplete, last);
  }
}

TEST(FrameAssemblyTest, EmptyPacketsOnlyWidenTheSequenceRange) {
  PacketStreamBuilder b(40);
  b.AddVp8Frame(false, 1, 10);
  b.AddEmptyPacket();
  VCMFrameBuffer frame;
  EXPECT_EQ(kIncomplete, frame.InsertPacket(b.packets()[1].Packet(), 0, kNoErrors, kNoRtt));
  // An empty packet does not take the frame out of kStateEmpty, although its number already counts
  // in the range.
  EXPECT_EQ(kStateEmpty, frame.GetState());
  EXPECT_EQ(41, frame.GetLowSeqNum());
  EXPECT_EQ(41, frame.GetHighSeqNum());
  VCMFrameBuffer media;
  media.InsertPacket(b.packets()[0].Packet(), 0, kNoErrors, kNoRtt);
  media.InsertPacket(b.packets()[1].Packet(), 0, kNoErrors, kNoRtt);
  // The trailing empty packet raises the high number to 41, so a decoded state advanced to this
  // frame expects 42 next.
  EXPECT_EQ(41, media.GetHighSeqNum());
  EXPECT_EQ(40, media.GetLowSeqNum());
}

}  // namespace
}  // namespace webrtc
