#include "src/livecast/rtmpqueue.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/testing/recording_bitrate_listener.h"

namespace rtcimp {
namespace {

using testing::RecordingBitrateListener;

const uint8_t kByte = 0x42;

struct Queued {
  int kind;
  uint32_t timestamp;
  bool key;
};

std::vector<Queued> Drain(RtmpQueue* queue) {
  std::vector<Queued> out;
  while (RtmpPacket* packet = queue->PopPacket()) {
    out.push_back({packet->kind, packet->timestamp, packet->key != 0});
    delete packet;
  }
  return out;
}

class RtmpQueueTest : public ::testing::Test {
 protected:
  RtmpQueueTest() { queue_.SetBitrateListener(&listener_); }

  bool Push(int kind, bool key = false) {
    return queue_.PushPacket(kind, 1, next_++, &kByte, key);
  }
  // |pushes| audio packets, popping after each until |pops| were taken.
  void Window(int pushes, int pops) {
    for (int i = 0; i < pushes; ++i) {
      Push(kRtmpAdtsAudio);
      if (i < pops)
        delete queue_.PopPacket();
    }
  }

  RtmpQueue queue_;
  RecordingBitrateListener listener_;
  uint32_t next_ = 0;
};

TEST_F(RtmpQueueTest, KeepsOrderAndCopiesThePayload) {
  uint8_t payload[3] = {1, 2, 3};
  EXPECT_FALSE(queue_.PushPacket(kRtmpNalUnits, 3, 40, payload, true));
  payload[0] = 9;
  Push(kRtmpAdtsAudio);
  RtmpPacket* first = queue_.PopPacket();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(kRtmpNalUnits, first->kind);
  EXPECT_EQ(40u, first->timestamp);
  EXPECT_EQ(1, first->key);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), first->payload);
  delete first;
  EXPECT_EQ(1u, queue_.size());
  delete queue_.PopPacket();
  EXPECT_EQ(nullptr, queue_.PopPacket());
}

// Every 195th packet compares what came in with what went out since the
// check before.
TEST_F(RtmpQueueTest, FeedbackLowersOnGrowthAndRaisesAfterThreeQuietChecks) {
  struct Case {
    const char* what;
    int backlog;  // packets left queued by a window before
    int pushes;
    int pops;
    std::vector<float> expected;
  } cases[] = {
      // Out counts the pop after the push that made the check before.
      {"195 in, 150 out", 0, 195, 149, {-1.0f}},
      {"growth of 19 in 195: under 10 %", 0, 195, 175, {}},
      {"growth of 20 in 195: over 10 %", 0, 195, 174, {-1.0f}},
      {"growth of 1, 31 queued", 30, 195, 193, {-1.0f}},
      {"growth of 1, 30 queued: neither", 29, 195, 193, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RtmpQueue queue;
    RecordingBitrateListener listener;
    queue.SetBitrateListener(&listener);
    uint32_t n = 0;
    // The backlog builds within the first check window, which then
    // counts as growth; start counting after it.
    for (int i = 0; i < 195; ++i) {
      queue.PushPacket(kRtmpAdtsAudio, 1, n++, &kByte, false);
      if (i >= c.backlog)
        delete queue.PopPacket();
    }
    listener.clear();
    for (int i = 0; i < c.pushes; ++i) {
      queue.PushPacket(kRtmpAdtsAudio, 1, n++, &kByte, false);
      if (i < c.pops)
        delete queue.PopPacket();
    }
    EXPECT_EQ(c.expected, listener.changes());
  }
}

// The first check finds one more in than out (the pop after the push that
// triggers a check comes after it); the next three in a row find the
// queue balanced and empty.
TEST_F(RtmpQueueTest, RaisesOnceEveryThreeChecksWithTheQueueNearlyEmpty) {
  Window(195 * 3, 195 * 3);
  EXPECT_TRUE(listener_.changes().empty());
  Window(195, 195);
  EXPECT_EQ((std::vector<float>{1.0f}), listener_.changes());
  Window(195 * 2, 195 * 2);
  EXPECT_EQ((std::vector<float>{1.0f}), listener_.changes());
  Window(195, 195);
  EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), listener_.changes());
}

// At the 650th push, 649 wait: old video goes, up to the newest key packet.
TEST_F(RtmpQueueTest, DropStepKeepsAudioAndEverythingFromTheNewestKey) {
  for (int i = 0; i < 649; ++i) {
    if (i == 100)
      Push(kRtmpAvcHeader, true);
    else if (i == 300)
      Push(kRtmpNalUnits, true);
    else
      Push(i % 3 == 0 ? kRtmpAdtsAudio : kRtmpNalUnits);
  }
  EXPECT_TRUE(Push(kRtmpAdtsAudio));
  EXPECT_FALSE(queue_.waitingForKeyFrame());
  const std::vector<Queued> left = Drain(&queue_);
  size_t audioBefore = 0;
  for (uint32_t t = 0; t < 300; ++t)
    audioBefore += (t % 3 == 0) ? 1 : 0;
  // Audio and the AVC header before 300, then all 350 from 300 on.
  ASSERT_EQ(audioBefore + 1 + 350, left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i].timestamp < 300) {
      EXPECT_NE(kRtmpNalUnits, left[i].kind) << i;
    }
  }
  EXPECT_EQ(300u, left[audioBefore + 1].timestamp);
  EXPECT_TRUE(left[audioBefore + 1].key);
  EXPECT_EQ(649u, left.back().timestamp);
}

TEST_F(RtmpQueueTest, DropStepWithoutKeyDropsAllVideoUntilTheNextKey) {
  for (int i = 0; i < 649; ++i)
    Push(i % 2 ? kRtmpNalUnits : kRtmpAdtsAudio);
  EXPECT_TRUE(Push(kRtmpAdtsAudio));
  EXPECT_TRUE(queue_.waitingForKeyFrame());
  EXPECT_EQ(326u, queue_.size());
  EXPECT_FALSE(Push(kRtmpNalUnits));
  EXPECT_EQ(326u, queue_.size());
  // The AVC header is no picture: it passes, but does not end the wait.
  Push(kRtmpAvcHeader, true);
  EXPECT_TRUE(queue_.waitingForKeyFrame());
  Push(kRtmpNalUnits, true);
  Push(kRtmpNalUnits);
  EXPECT_FALSE(queue_.waitingForKeyFrame());
  EXPECT_EQ(329u, queue_.size());
}

// 700 waiting at a drop step: everything goes.
TEST_F(RtmpQueueTest, DropStepOfSixHundredFiftyOrMoreEmptiesTheQueue) {
  // The drop step at 650 finds only 324 waiting.
  Window(650, 326);
  EXPECT_EQ(324u, queue_.size());
  for (int i = 0; i < 324; ++i)
    Push(i == 10 ? kRtmpNalUnits : kRtmpAdtsAudio, i == 10);
  ASSERT_EQ(648u, queue_.size());
  Push(kRtmpAdtsAudio);  // 975th: 648 waiting, a DropFrames
  EXPECT_EQ(649u, queue_.size());
  Window(324, 0);  // up to the 1299th
  ASSERT_EQ(973u, queue_.size());
  EXPECT_TRUE(Push(kRtmpAdtsAudio));  // 1300th: 973 waiting
  EXPECT_TRUE(queue_.waitingForKeyFrame());
  EXPECT_EQ(1u, queue_.size());
  EXPECT_FALSE(Push(kRtmpNalUnits));
  EXPECT_EQ(1u, queue_.size());
  Push(kRtmpNalUnits, true);
  Push(kRtmpNalUnits);
  EXPECT_EQ(3u, queue_.size());
}

}  // namespace
}  // namespace rtcimp
