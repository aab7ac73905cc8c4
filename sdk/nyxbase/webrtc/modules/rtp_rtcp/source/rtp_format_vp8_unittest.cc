/*
 * Checks the VP8 packetizer and depacketizer against tables of hand-worked bytes, then against
 * each other. Packetize drives the sending side: it builds a packetizer, hands it the frame and an
 * optional partition list, and drains it into a list of payloads. The tests then compare media
 * sizes, descriptor bytes and the retransmission answers with the tables. The receiving side is
 * fed descriptor and payload bytes joined into one packet, and both the parsed fields and the
 * logged warnings are checked. The last test sends a partitioned frame through both sides and
 * expects the same bytes and header fields back.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/payload_assembler.h"

namespace webrtc {
namespace {

using testing::FragmentationOf;
using testing::Payload;
using testing::TakeAllPackets;

// Tests start from the initialised header, where the optional fields count as absent, and set just
// the ones they need. With none set the descriptor is the single byte 0x10.
RtpVideoHeaderVp8 Header() {
  RtpVideoHeaderVp8 h;
  h.InitRtpVideoHeaderVp8();
  return h;
}

// Seven is odd, so the pattern repeats only after 256 bytes and neighbouring bytes differ. A piece
// copied from a slightly wrong position therefore shows up in a byte comparison, which a constant
// fill would hide. Index 37 gives 259, stored as 3.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> frame(size);
  for (size_t i = 0; i < size; ++i)
    frame[i] = static_cast<uint8_t>(i * 7);
  return frame;
}

// |max_len| covers descriptor and media together, so the room for media is |max_len| less the
// descriptor. An empty |partitions| passes a null fragmentation, which makes the frame one
// partition; otherwise the lengths should add up to the frame size.
std::vector<Payload> Packetize(const RtpVideoHeaderVp8& header,
                               const std::vector<uint8_t>& frame,
                               size_t max_len,
                               const std::vector<size_t>& partitions = {}) {
  RtpPacketizerVp8 packetizer(header, max_len);
  RTPFragmentationHeader f;
  if (!partitions.empty()) {
    std::vector<size_t> offsets;
    size_t off = 0;
    // Partitions lie back to back, so each offset is the sum of the lengths before it: {600, 1000}
    // gives offsets {0, 600}.
    for (size_t p : partitions) {
      offsets.push_back(off);
      off += p;
    }
    FragmentationOf(offsets, partitions, &f);
  }
  // The packetizer stores a pointer to the frame, so the frame must stay alive until the packets
  // have been taken. Here the caller's vector outlives the whole call.
  packetizer.SetPayloadData(frame.data(), frame.size(),
                            partitions.empty() ? nullptr : &f);
  return TakeAllPackets(&packetizer, max_len);
}

// The expected sizes follow from size / room + 1 pieces, each taking the rounded share of what is
// left. For 2500 bytes and a room of 1199 that is 3 pieces: 2500 / 3 gives 833, 1667 / 2 gives
// 834, and 833 remain. In descriptor byte 0, 0x10 marks the start of a partition and the low bits
// hold the id of the first partition in the packet.
TEST(RtpPacketizerVp8Test, CutsPartitionsIntoBalancedPackets) {
  struct {
    const char* name;
    size_t max_len;
    size_t frame;
    std::vector<size_t> partitions;
    // Per packet: media bytes and descriptor byte 0 (no extension).
    std::vector<std::pair<size_t, uint8_t>> packets;
  } cases[] = {
      {"2500 in rooms of 1199", 1200, 2500, {},
       {{833, 0x10}, {834, 0x00}, {833, 0x00}}},
      // Room equal to the frame still counts two pieces.
      {"as large as the room", 1200, 1199, {}, {{600, 0x10}, {599, 0x00}}},
      {"one byte under the room", 1200, 1198, {}, {{1198, 0x10}}},
      {"one byte over", 1200, 1200, {}, {{600, 0x10}, {600, 0x00}}},
      {"odd halves round to nearest", 100, 101, {}, {{51, 0x10}, {50, 0x00}}},
      {"small partitions share a packet", 1200, 300, {100, 100, 100},
       {{300, 0x10}}},
      // Partition 0 takes 600 bytes; partition 1 (1000) continues in the
      // same packet with a balanced piece (500) of the 599 bytes of room.
      {"a partition continues in the packet", 1200, 1600, {600, 1000},
       {{600 + 500, 0x10}, {500, 0x01}}},
      // The last byte of room takes one byte of partition 1; the next
      // packet continues it without S.
      {"one byte of the next partition", 101, 199, {99, 100},
       {{100, 0x10}, {99, 0x01}}},
      {"empty partition is stepped over", 101, 199, {99, 0, 100},
       {{100, 0x10}, {99, 0x02}}},
      {"empty first partition", 1200, 50, {0, 50}, {{50, 0x11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> frame = Counting(c.frame);
    const std::vector<Payload> packets =
        Packetize(Header(), frame, c.max_len, c.partitions);
    // The loop indexes the expected list by packet number, so a differing count has to end the
    // test here.
    ASSERT_EQ(c.packets.size(), packets.size());
    size_t pos = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      // The header sets no optional field, so the descriptor is one byte and the media starts at
      // index 1.
      EXPECT_EQ(c.packets[i].first + 1, packets[i].size()) << i;
      EXPECT_EQ(c.packets[i].second, packets[i][0]) << i;
      EXPECT_TRUE(std::equal(packets[i].begin() + 1, packets[i].end(),
                             frame.begin() + pos));
      pos += packets[i].size() - 1;
    }
    // Reaching the frame size shows that no tail was dropped; the comparisons above look only at
    // bytes that were sent.
    EXPECT_EQ(frame.size(), pos);
  }
}

TEST(RtpPacketizerVp8Test, WritesTheDescriptorExtension) {
  struct {
    const char* name;
    void (*edit)(RtpVideoHeaderVp8*);
    std::vector<uint8_t> descriptor;
  } cases[] = {
      {"picture id 200, temporal 1, layer sync",
       [](RtpVideoHeaderVp8* h) {
         // 200 does not fit in 7 bits, so it takes two bytes with the top bit of the first set:
         // 0x80, 0xC8. The last byte, 0x60, is temporal index 1 shifted left by 6 plus 0x20 for
         // layer sync.
         h->pictureId = 200;
         h->temporalIdx = 1;
         h->layerSync = true;
       },
       {0x90, 0xA0, 0x80, 0xC8, 0x60}},
      {"7-bit picture id", [](RtpVideoHeaderVp8* h) { h->pictureId = 127; },
       {0x90, 0x80, 0x7F}},
      {"15-bit picture id", [](RtpVideoHeaderVp8* h) { h->pictureId = 0x7FFF; },
       {0x90, 0x80, 0xFF, 0xFF}},
      {"TL0 index and key index",
       [](RtpVideoHeaderVp8* h) {
         h->tl0PicIdx = 0x55;
         // The key index shares its byte with the temporal index. With no temporal index set, the
         // byte holds just 0x1B and the flag byte is 0x50: 0x40 for TL0 and 0x10 for the key
         // index.
         h->keyIdx = 0x1B;
       },
       {0x90, 0x50, 0x55, 0x1B}},
      {"everything, non-reference",
       [](RtpVideoHeaderVp8* h) {
         h->nonReference = true;
         // 300 is 0x012C, written as 0x81, 0x2C. The final 0x83 is temporal index 2 shifted left
         // by 6 plus key index 3, and 0xB0 is the usual 0x90 with the non-reference bit 0x20
         // added.
         h->pictureId = 300;
         h->tl0PicIdx = 7;
         h->temporalIdx = 2;
         h->keyIdx = 3;
       },
       {0xB0, 0xF0, 0x81, 0x2C, 0x07, 0x83}},
      {"nothing", [](RtpVideoHeaderVp8*) {}, {0x10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RtpVideoHeaderVp8 h = Header();
    c.edit(&h);
    // 50 bytes fit in one packet, so the first payload holds the whole descriptor under test.
    const std::vector<Payload> packets = Packetize(h, Counting(50), 1200);
    ASSERT_EQ(1u, packets.size());
    EXPECT_EQ(c.descriptor, Payload(packets[0].begin(),
                                    packets[0].begin() + c.descriptor.size()));
    // The comparison above covers only a prefix; the total size also catches extra descriptor
    // bytes after it.
    EXPECT_EQ(c.descriptor.size() + 50, packets[0].size());
  }
}

TEST(RtpPacketizerVp8Test, FailsWhenTheDescriptorLeavesNoRoom) {
  RtpVideoHeaderVp8 h = Header();
  h.pictureId = 300;  // descriptor of 1 + 3 bytes
  EXPECT_TRUE(Packetize(h, Counting(10), 4).empty());
  // A limit of 5 leaves one byte for media after the 4-byte descriptor, so ten bytes need ten
  // packets.
  const std::vector<Payload> packets = Packetize(h, Counting(10), 5);
  EXPECT_EQ(10u, packets.size());

  RtpPacketizerVp8 packetizer(h, 4);
  const std::vector<uint8_t> frame = Counting(10);
  packetizer.SetPayloadData(frame.data(), frame.size(), nullptr);
  uint8_t buffer[16];
  // Both outputs start with values the failure must overwrite, so the checks show that NextPacket
  // writes them even when it returns false.
  size_t bytes = 7;
  bool last = false;
  EXPECT_FALSE(packetizer.NextPacket(buffer, &bytes, &last));
  EXPECT_EQ(0u, bytes);
  EXPECT_TRUE(last);
}

// With a temporal index of 0 the base-layer flag decides about retransmission, and above 0 the
// higher-layers flag does. Without a temporal index retransmission is allowed even under
// kRetransmitOff. Protection is dropped only for the layers above 0.
TEST(RtpPacketizerVp8Test, ProtectionAndStorageFollowTheTemporalLayer) {
  struct {
    uint8_t temporal;
    uint32_t settings;
    StorageType storage;
    ProtectionType protection;
  } cases[] = {
      {1, kRetransmitBaseLayer, kDontRetransmit, kUnprotectedPacket},
      {1, kRetransmitBaseLayer | kRetransmitHigherLayers, kAllowRetransmission,
       kUnprotectedPacket},
      {0, kRetransmitOff, kDontRetransmit, kProtectedPacket},
      {0, kRetransmitBaseLayer, kAllowRetransmission, kProtectedPacket},
      {0, kRetransmitHigherLayers, kDontRetransmit, kProtectedPacket},
      {kNoTemporalIdx, kRetransmitOff, kAllowRetransmission, kProtectedPacket},
      {2, kRetransmitAllPackets, kAllowRetransmission, kUnprotectedPacket},
  };
  for (const auto& c : cases) {
    RtpVideoHeaderVp8 h = Header();
    h.temporalIdx = c.temporal;
    RtpPacketizerVp8 packetizer(h, 1200);
    EXPECT_EQ(c.storage, packetizer.GetStorageType(c.settings));
    EXPECT_EQ(c.protection, packetizer.GetProtectionType());
  }
  RtpPacketizerVp8 packetizer(Header(), 1200);
  EXPECT_EQ("RtpPacketizerVp8", packetizer.ToString());
}

TEST(RtpDepacketizerVp8Test, ReadsTheDescriptorAndKeyFrameSize) {
  // Ten bytes are the shortest key frame start that still holds the size. Width and height are the
  // last four bytes, low byte first: 0x80, 0x02 is 0x0280, or 640, and 0xE0, 0x01 is 480.
  const std::vector<uint8_t> key_payload = {0x50, 0x02, 0x00, 0x9D, 0x01,
                                            0x2A, 0x80, 0x02, 0xE0, 0x01};
  struct {
    const char* name;
    std::vector<uint8_t> descriptor;
    std::vector<uint8_t> payload;
    bool ok;
    // Text of the one warning expected; empty means that nothing may be logged, which also holds
    // for several of the failing cases.
    const char* error;
    FrameType frame_type;
    // True only for a packet that starts partition 0. The start of partition 2 sets |beginning|
    // but not this, and its payload byte 0x50 is not read as a key frame.
    bool first;
    uint16_t width, height;
    // -1 stands for a field the descriptor does not carry, as does 0xFF for |temporal|.
    int16_t picture_id, tl0;
    uint8_t temporal;
    bool sync;
    int key_idx, partition;
    bool beginning, non_reference;
  } cases[] = {
      {"key frame 640x480", {0x10}, key_payload, true, "", kVideoFrameKey,
       true, 640, 480, -1, -1, 0xFF, false, -1, 0, true, false},
      {"delta frame", {0x10}, {0x51, 1, 2}, true, "", kVideoFrameDelta, true,
       0, 0, -1, -1, 0xFF, false, -1, 0, true, false},
      {"key frame too short", {0x10}, {0x50, 0x02, 0x00, 0x9D, 0x01, 0x2A},
       false, "", kEmptyFrame, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"continuation of partition 0", {0x00}, {0x50}, true, "",
       kVideoFrameDelta, false, 0, 0, -1, -1, 0xFF, false, -1, 0, false,
       false},
      {"start of partition 2, non-reference", {0x32}, {0x50}, true, "",
       kVideoFrameDelta, false, 0, 0, -1, -1, 0xFF, false, -1, 2, true, true},
      {"all extension fields", {0x90, 0xF0, 0x81, 0x2C, 0x07, 0xB3}, {0x51},
       true, "", kVideoFrameDelta, true, 0, 0, 300, 7, 2, true, 19, 0, true,
       false},
      {"7-bit picture id", {0x80, 0x80, 0x05}, {0x51}, true, "",
       kVideoFrameDelta, false, 0, 0, 5, -1, 0xFF, false, -1, 0, false, false},
      {"partition id 9", {0x19}, {0x51}, false, "", kEmptyFrame, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0, 0},
      {"empty", {}, {}, false, "Empty payload.", kEmptyFrame, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0},
      {"descriptor only", {0x10}, {}, false,
       "Error parsing VP8 payload descriptor!", kEmptyFrame, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0},
      {"extension uses up the packet", {0x90, 0x80, 0x05}, {}, false,
       "Error parsing VP8 payload descriptor!", kEmptyFrame, 0, 0, 0, 0, 0, 0,
       0, 0, 0, 0, 0},
      {"16-bit picture id cut short", {0x90, 0x80, 0x81}, {}, false, "",
       kEmptyFrame, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"T/K byte missing", {0x90, 0x20}, {}, false, "", kEmptyFrame, 0, 0, 0,
       0, 0, 0, 0, 0, 0, 0, 0},
  };
  RtpDepacketizerVp8 depacketizer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packet = c.descriptor;
    packet.insert(packet.end(), c.payload.begin(), c.payload.end());
    ParsedPayload parsed;
    // The capture has to exist before Parse runs, and a new one per case keeps the line count from
    // including earlier cases.
    rtc::LogCapture capture(rtc::LS_WARNING);
    ASSERT_EQ(c.ok, depacketizer.Parse(&parsed, packet.data(), packet.size()));
    if (*c.error) {
      EXPECT_TRUE(capture.Contains(c.error));
      EXPECT_EQ(1u, capture.Lines().size());
    } else {
      EXPECT_TRUE(capture.Lines().empty());
    }
    // A refused packet has no defined fields to compare; the zeros in those table rows are
    // fillers.
    if (!c.ok)
      continue;
    const RtpVideoHeaderVp8& vp8 = parsed.type.codecHeader.VP8;
    // The parsed payload points into |packet| rather than at a copy, so it is valid only as long
    // as that vector.
    EXPECT_EQ(packet.data() + c.descriptor.size(), parsed.payload);
    EXPECT_EQ(c.payload.size(), parsed.payload_length);
    EXPECT_EQ(c.frame_type, parsed.frame_type);
    EXPECT_EQ(kRtpVideoVp8, parsed.type.codec);
    EXPECT_EQ(c.first, parsed.type.isFirstPacket);
    EXPECT_EQ(0, parsed.type.simulcastIdx);
    EXPECT_EQ(c.width, parsed.type.width);
    EXPECT_EQ(c.height, parsed.type.height);
    EXPECT_EQ(c.picture_id, vp8.pictureId);
    EXPECT_EQ(c.tl0, vp8.tl0PicIdx);
    EXPECT_EQ(c.temporal, vp8.temporalIdx);
    EXPECT_EQ(c.sync, vp8.layerSync);
    EXPECT_EQ(c.key_idx, vp8.keyIdx);
    EXPECT_EQ(c.partition, vp8.partitionId);
    EXPECT_EQ(c.beginning, vp8.beginningOfPartition);
    EXPECT_EQ(c.non_reference, vp8.nonReference);
  }
}

// The descriptor takes 6 bytes here, leaving 994 for media, so the 1000-byte partition 0 has to be
// split as well.
TEST(RtpDepacketizerVp8Test, ReadsBackWhatThePacketizerWrote) {
  RtpVideoHeaderVp8 h = Header();
  h.pictureId = 4321;
  h.tl0PicIdx = 17;
  h.temporalIdx = 1;
  h.layerSync = true;
  const std::vector<uint8_t> frame = Counting(5000);
  testing::PayloadAssembler assembler(kRtpVideoVp8);
  for (const Payload& p : Packetize(h, frame, 1000, {1000, 4000})) {
    ASSERT_TRUE(assembler.Add(p.data(), p.size()));
    // Every packet repeats the full descriptor, so the fields are checked on each one and not just
    // on the first.
    const RtpVideoHeaderVp8& vp8 = assembler.last().type.codecHeader.VP8;
    EXPECT_EQ(4321, vp8.pictureId);
    EXPECT_EQ(17, vp8.tl0PicIdx);
    EXPECT_EQ(1, vp8.temporalIdx);
    EXPECT_TRUE(vp8.layerSync);
  }
  EXPECT_EQ(frame, assembler.stream());
}

}  // namespace
}  // namespace webrtc
