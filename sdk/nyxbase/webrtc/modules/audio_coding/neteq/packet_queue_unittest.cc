#include "webrtc/modules/audio_coding/neteq/packet_queue.h"

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

namespace webrtc {
namespace {

NetEqPacket* MakePacket(uint32_t ts, uint16_t seq, uint8_t pt = 0,
                        bool primary = true, size_t bytes = 160,
                        uint8_t fill = 0) {
  NetEqPacket* p = new NetEqPacket;
  p->header.timestamp = ts;
  p->header.sequenceNumber = seq;
  p->header.payloadType = pt;
  p->primary = primary;
  p->payload.assign(bytes, fill);
  return p;
}

TEST(PacketQueueTest, FlushesWhenFullAndKeepsTheNewPacket) {
  PacketQueue queue(50);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(PacketQueue::kOK, queue.InsertPacket(MakePacket(160 * i, i)));
  EXPECT_EQ(50, queue.NumPacketsInBuffer());
  EXPECT_EQ(PacketQueue::kFlushed, queue.InsertPacket(MakePacket(8000, 50)));
  EXPECT_EQ(1, queue.NumPacketsInBuffer());
  uint32_t ts = 0;
  EXPECT_EQ(PacketQueue::kOK, queue.NextTimestamp(&ts));
  EXPECT_EQ(8000u, ts);
}

TEST(PacketQueueTest, RefusesMissingPayload) {
  PacketQueue queue(10);
  EXPECT_EQ(PacketQueue::kInvalidPacket, queue.InsertPacket(nullptr));
  EXPECT_EQ(PacketQueue::kInvalidPacket, queue.InsertPacket(MakePacket(0, 0, 0, true, 0)));
  EXPECT_TRUE(queue.Empty());
}

// Which of two packets of the same timestamp stays, in both arrival orders.
TEST(PacketQueueTest, DuplicatesKeepTheBetterCopyInEitherOrder) {
  struct Case {
    const char* name;
    uint16_t seq_a; bool primary_a;
    uint16_t seq_b; bool primary_b;
    uint8_t winner_fill;  // fill byte of the copy that stays (a = 1, b = 2)
  } cases[] = {
      {"primary beats redundant", 5, true, 5, false, 1},
      {"earlier sequence wins", 5, true, 7, true, 1},
      {"earlier sequence across wrap", 65535, true, 0, true, 1},
  };
  for (const Case& c : cases) {
    for (int order = 0; order < 2; ++order) {
      PacketQueue queue(10);
      NetEqPacket* a = MakePacket(1000, c.seq_a, 0, c.primary_a, 10, 1);
      NetEqPacket* b = MakePacket(1000, c.seq_b, 0, c.primary_b, 10, 2);
      if (order == 0) {
        queue.InsertPacket(a);
        queue.InsertPacket(b);
      } else {
        queue.InsertPacket(b);
        queue.InsertPacket(a);
      }
      ASSERT_EQ(1, queue.NumPacketsInBuffer()) << c.name;
      int discarded = -1;
      std::unique_ptr<NetEqPacket> p(queue.GetNextPacket(&discarded));
      EXPECT_EQ(c.winner_fill, p->payload[0]) << c.name << " order " << order;
      EXPECT_EQ(0, discarded);
    }
  }
}

TEST(PacketQueueTest, OrdersByTimestampAcrossTheWrap) {
  PacketQueue queue(10);
  const uint32_t ts[] = {0xFFFFFF60u, 160, 0, 0xFFFFFEC0u};
  for (int i = 0; i < 4; ++i)
    queue.InsertPacket(MakePacket(ts[i], static_cast<uint16_t>(i)));
  const uint32_t expected[] = {0xFFFFFEC0u, 0xFFFFFF60u, 0, 160};
  for (uint32_t e : expected) {
    std::unique_ptr<NetEqPacket> p(queue.GetNextPacket(nullptr));
    ASSERT_TRUE(p);
    EXPECT_EQ(e, p->header.timestamp);
  }
  EXPECT_EQ(nullptr, queue.GetNextPacket(nullptr));
  EXPECT_EQ(PacketQueue::kBufferEmpty, queue.DiscardNextPacket());
}

TEST(PacketQueueTest, DiscardOldPacketsHonoursTheHorizon) {
  PacketQueue queue(20);
  const uint32_t ts[] = {900, 901, 950, 999, 1000, 1100};
  for (int i = 0; i < 6; ++i)
    queue.InsertPacket(MakePacket(ts[i], static_cast<uint16_t>(i)));
  // 900 is at the horizon's edge: it stops the walk from the front.
  queue.DiscardOldPackets(1000, 100);
  EXPECT_EQ(6, queue.NumPacketsInBuffer());
  queue.DiscardNextPacket();
  queue.DiscardOldPackets(1000, 100);
  uint32_t next = 0;
  queue.NextTimestamp(&next);
  EXPECT_EQ(1000u, next);
  EXPECT_EQ(2, queue.NumPacketsInBuffer());
  EXPECT_FALSE(PacketQueue::IsObsoleteTimestamp(900, 1000, 100));
  EXPECT_TRUE(PacketQueue::IsObsoleteTimestamp(901, 1000, 100));
  EXPECT_TRUE(PacketQueue::IsObsoleteTimestamp(5, 1000, 0));
  EXPECT_FALSE(PacketQueue::IsObsoleteTimestamp(1000, 1000, 0));
  queue.DiscardAllOldPackets(2000);
  EXPECT_TRUE(queue.Empty());
}

TEST(PacketQueueTest, NextHigherTimestamp) {
  PacketQueue queue(10);
  uint32_t out = 0;
  EXPECT_EQ(PacketQueue::kBufferEmpty, queue.NextHigherTimestamp(0, &out));
  queue.InsertPacket(MakePacket(100, 1));
  queue.InsertPacket(MakePacket(300, 2));
  EXPECT_EQ(PacketQueue::kInvalidPointer, queue.NextHigherTimestamp(0, nullptr));
  EXPECT_EQ(PacketQueue::kOK, queue.NextHigherTimestamp(101, &out));
  EXPECT_EQ(300u, out);
  EXPECT_EQ(PacketQueue::kNotFound, queue.NextHigherTimestamp(301, &out));
}

class PacketQueueListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_.RegisterPayload(0, kDecoderPCMu);
    registry_.RegisterPayload(8, kDecoderPCMa);
    registry_.RegisterPayload(13, kDecoderCNGnb);
    registry_.RegisterPayload(98, kDecoderCNGwb);
    registry_.RegisterPayload(101, kDecoderAVT);
  }
  int Insert(uint8_t pt, uint32_t ts) {
    NetEqPacketList list;
    list.push_back(MakePacket(ts, static_cast<uint16_t>(ts / 160), pt));
    return queue_.InsertPacketList(&list, &registry_, &speech_, &cng_);
  }
  DecoderRegistry registry_;
  PacketQueue queue_{50};
  uint8_t speech_ = 255;
  uint8_t cng_ = 255;
};

TEST_F(PacketQueueListTest, PayloadTypeChangesFlush) {
  EXPECT_EQ(0, Insert(0, 0));
  EXPECT_EQ(0, Insert(13, 160));
  EXPECT_EQ(0, Insert(101, 320));  // events never flush
  EXPECT_EQ(3, queue_.NumPacketsInBuffer());
  EXPECT_EQ(0, speech_);
  EXPECT_EQ(13, cng_);
  // A new comfort-noise type flushes and forgets the speech type.
  EXPECT_EQ(1, Insert(98, 480));
  EXPECT_EQ(1, queue_.NumPacketsInBuffer());
  EXPECT_EQ(255, speech_);
  EXPECT_EQ(98, cng_);
  EXPECT_EQ(0, Insert(0, 640));
  EXPECT_EQ(1, Insert(8, 800));
  EXPECT_EQ(1, queue_.NumPacketsInBuffer());
  EXPECT_EQ(8, speech_);
  EXPECT_EQ(255, cng_);
}

TEST_F(PacketQueueListTest, NumSamplesAsksTheDecoders) {
  Insert(0, 0);                        // 160 bytes: 160 samples
  NetEqPacketList list;
  list.push_back(MakePacket(160, 1, 0, true, 80));
  list.push_back(MakePacket(240, 2, 0, false, 80));  // redundant: skipped
  queue_.InsertPacketList(&list, &registry_, &speech_, &cng_);
  Insert(101, 480);                    // no decoder: the running length
  EXPECT_EQ(160 + 80 + 80, queue_.NumSamplesInBuffer(&registry_, 30));
  queue_.IncrementWaitingTimes(3);
  std::unique_ptr<NetEqPacket> p(queue_.GetNextPacket(nullptr));
  EXPECT_EQ(3, p->waiting_time);
  int n = 0, max = 0;
  queue_.BufferStat(&n, &max);
  EXPECT_EQ(3, n);
  EXPECT_EQ(50, max);
}

}  // namespace
}  // namespace webrtc
