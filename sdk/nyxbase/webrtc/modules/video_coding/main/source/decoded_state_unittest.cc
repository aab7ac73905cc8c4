/*
 * Checks how the decoded state judges continuity and age, using frames assembled from the packets
 * of a stream builder. A typical test builds a stream, advances a state to one frame and asks
 * about the next frame or packet. Tables cover picture ids, temporal layers and timestamps around
 * their limits, and the remaining tests follow single sequences. Frames are fetched by their index
 * in the builder, so the order of the Add calls matters.
 */
#include "webrtc/modules/video_coding/main/source/decoded_state.h"

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"

namespace webrtc {
namespace {

using testing::PacketStreamBuilder;
using testing::StreamPacket;

// The frame |index| of |b|, assembled from all its packets.
std::unique_ptr<VCMFrameBuffer> Frame(PacketStreamBuilder& b, int index) {
  std::unique_ptr<VCMFrameBuffer> frame(new VCMFrameBuffer);
  const FrameData data = {0, 0.0f};
  for (const StreamPacket& p : b.packets()) {
    if (p.frame == index)
      frame->InsertPacket(p.Packet(), 0, kNoErrors, data);
  }
  return frame;
}

TEST(DecodedStateTest, InitialStateTakesOnlyKeyFrames) {
  PacketStreamBuilder b(10);
  b.AddVp8Frame(false, 2);
  b.AddVp8Frame(true, 2);
  VCMDecodedState state;
  EXPECT_TRUE(state.IsInitial());
  // Refused because the state has no frame to continue from; the key frame added second needs
  // none.
  EXPECT_FALSE(state.IsContinuousFrame(Frame(b, 0).get()));
  EXPECT_TRUE(state.IsContinuousFrame(Frame(b, 1).get()));
  EXPECT_FALSE(state.IsOlderFrame(Frame(b, 0).get()));  // nothing is old yet
}

TEST(DecodedStateTest, SequenceNumbersContinueAcrossTheWrap) {
  PacketStreamBuilder b(65533);
  b.AddVp8Frame(true, 3);   // 65533..65535
  b.AddVp8Frame(false, 2);  // 0, 1
  b.SkipSequenceNumbers(1);
  b.AddVp8Frame(false, 1);  // 3: one lost before it
  VCMDecodedState state;
  state.AdvanceTo(Frame(b, 0).get());
  EXPECT_EQ(65535, state.sequence_num());
  // 65535 + 1 cut to 16 bits gives 0, the first number of this frame.
  EXPECT_TRUE(state.IsContinuousFrame(Frame(b, 1).get()));
  state.AdvanceTo(Frame(b, 1).get());
  EXPECT_EQ(1, state.sequence_num());
  // The state stands at 1 and expects 2, but this frame starts at 3.
  EXPECT_FALSE(state.IsContinuousFrame(Frame(b, 2).get()));
}

TEST(DecodedStateTest, PictureIdsWrapAtSevenAndFifteenBits) {
  // The mask applies only when the new id is smaller: 32767 + 1 gives 0 in 15 bits and 127 + 1
  // gives 0 in 7 bits. Going from 127 to 128 is plain counting.
  struct Case {
    int16_t decoded;
    int16_t next;
    bool continuous;
  } cases[] = {
      {32767, 0, true},  {127, 0, true},   {32767, 1, false},
      {5, 6, true},      {5, 7, false},    {200, 201, true},
      {127, 128, true},  {200, 72, false},  // not 201 & 0x7F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.decoded << " -> " << c.next);
    PacketStreamBuilder b(100);
    b.AddVp8Frame(true, 1, 10, c.decoded);
    // The next frame starts at 106 instead of 101, so a true result can come only from the picture
    // ids.
    b.SkipSequenceNumbers(5);  // sequence numbers must not decide
    b.AddVp8Frame(false, 1, 10, c.next);
    VCMDecodedState state;
    state.AdvanceTo(Frame(b, 0).get());
    EXPECT_EQ(c.continuous, state.IsContinuousFrame(Frame(b, 1).get()));
  }
}

TEST(DecodedStateTest, TemporalLayersContinueByBaseLayerIndex) {
  // Each row is judged by a state at picture id 10, layer 0 and base index 5. On layer 0, index 6
  // passes although the picture id jumps to 50; on layer 1 the index must still be 5 and the
  // picture id must be 11.
  struct Case {
    uint8_t tid;
    int16_t tl0;
    int16_t picture_id;
    bool continuous;
  } cases[] = {
      {0, 6, 50, true},    // next base layer frame
      {0, 7, 50, false},   // a base layer frame lost
      {1, 5, 11, true},    // upper layer on the same base, ids continue
      {1, 5, 12, false},   // upper layer, a picture lost
      {1, 6, 11, false},   // upper layer of a base frame not decoded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.tid) << "/" << c.tl0);
    PacketStreamBuilder b(100);
    b.AddVp8Frame(false, 1, 10, 10, 0, 5);
    b.AddVp8Frame(false, 1, 10, c.picture_id, c.tid, c.tl0);
    VCMDecodedState state;
    // A separate key frame with base index 4 takes the state out of its initial phase, so the
    // delta frame with index 5 continues it by layer.
    PacketStreamBuilder key(90);
    key.AddVp8Frame(true, 1, 10, 9, 0, 4);
    state.AdvanceTo(Frame(key, 0).get());
    ASSERT_TRUE(state.IsContinuousFrame(Frame(b, 0).get()));
    state.AdvanceTo(Frame(b, 0).get());
    EXPECT_EQ(c.continuous, state.IsContinuousFrame(Frame(b, 1).get()));
  }
}

TEST(DecodedStateTest, BaseLayerIndexWrapsAt256) {
  PacketStreamBuilder b(100);
  b.AddVp8Frame(true, 1, 10, 7, 0, 255);
  b.AddVp8Frame(false, 1, 10, 8, 0, 0);
  VCMDecodedState state;
  state.AdvanceTo(Frame(b, 0).get());
  // 255 + 1 in 8 bits is 0. Compared as int it would be 256, and the frame would be refused
  // although the picture ids run from 7 to 8.
  EXPECT_TRUE(state.IsContinuousFrame(Frame(b, 1).get()));
}

TEST(DecodedStateTest, OldByWrapAwareTimestampOrder) {
  // From 0xFFFFFFF0 to 5 is 21 ticks forward across the wrap, so that packet is the older one. The
  // last two rows are exactly 0x80000000 apart, where the distance alone gives no direction.
  struct Case {
    uint32_t decoded;
    uint32_t packet;
    bool old;
  } cases[] = {
      {3000, 3000, false},             // the same frame is not old
      {3000, 2999, true},
      {3000, 3001, false},
      {5, 0xFFFFFFF0u, true},          // before the wrap
      {0x80000000u, 0, true},          // half the range: larger is newer
      {0x7FFFFFFFu, 0xFFFFFFFFu, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.decoded << " vs " << c.packet);
    PacketStreamBuilder b(100, c.decoded);
    b.AddVp8Frame(true, 1);
    VCMDecodedState state;
    state.AdvanceTo(Frame(b, 0).get());
    WebRtcRTPHeader rtp;
    rtp.header.timestamp = c.packet;
    VCMRtpPacket packet(nullptr, 0, rtp);
    EXPECT_EQ(c.old, state.IsOlderPacket(&packet));
  }
}

TEST(DecodedStateTest, LatePacketOfTheDecodedFrameMovesTheSequenceNumber) {
  PacketStreamBuilder b(100, 9000);
  b.AddVp8Frame(true, 2);
  VCMDecodedState state;
  state.AdvanceTo(Frame(b, 0).get());
  WebRtcRTPHeader rtp;
  rtp.header.timestamp = 9000;
  // The frame ended at 101; 104 shares its timestamp and moves the number on, although 102 and 103
  // were not seen.
  rtp.header.sequenceNumber = 104;
  VCMRtpPacket late(nullptr, 0, rtp);
  state.NoteLatePacket(&late);
  EXPECT_EQ(104, state.sequence_num());
  rtp.header.timestamp = 6000;
  rtp.header.sequenceNumber = 110;
  VCMRtpPacket older(nullptr, 0, rtp);
  // 110 is higher but belongs to timestamp 6000, so the state ignores it.
  state.NoteLatePacket(&older);
  EXPECT_EQ(104, state.sequence_num());
}

TEST(DecodedStateTest, EmptyFrameRightAfterIsSkipped) {
  PacketStreamBuilder b(100, 9000);
  b.AddVp8Frame(true, 2);  // 100, 101
  b.AddEmptyPacket();      // 102, filed under the next timestamp below
  b.AddEmptyPacket();      // 103
  VCMDecodedState state;
  state.AdvanceTo(Frame(b, 0).get());
  VCMFrameBuffer empty;
  const FrameData data = {0, 0.0f};
  StreamPacket p = b.packets()[2];
  p.rtp.header.timestamp = 12000;
  empty.InsertPacket(p.Packet(), 0, kNoErrors, data);
  // A single packet has equal low and high numbers, and 102 follows 101, so the state steps over
  // it.
  EXPECT_TRUE(state.SkipEmptyFrame(&empty));
  EXPECT_EQ(102, state.sequence_num());
  EXPECT_EQ(12000u, state.time_stamp());
  // One further on, with 103 missing, is not skipped.
  VCMFrameBuffer gap;
  p.rtp.header.sequenceNumber = 104;
  p.rtp.header.timestamp = 15000;
  gap.InsertPacket(p.Packet(), 0, kNoErrors, data);
  // The state now expects 103, and a refusal leaves its number as it was.
  EXPECT_FALSE(state.SkipEmptyFrame(&gap));
  EXPECT_EQ(102, state.sequence_num());
}

}  // namespace
}  // namespace webrtc
