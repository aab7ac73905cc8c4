#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {
namespace {

using testing::PacketStreamBuilder;
using testing::StreamPacket;

class JitterBufferTest : public ::testing::Test {
 protected:
  JitterBufferTest()
      : clock_(1000000000), jb_(new VCMJitterBuffer(&clock_, EventWrapper::Create())) {
    jb_->Start();
  }

  VCMInsertResult Insert(const StreamPacket& p, bool* retransmitted = nullptr) {
    bool r = false;
    clock_.AdvanceTimeMilliseconds(1);
    VCMInsertResult result = jb_->InsertPacket(p.Packet(), &r);
    if (retransmitted)
      *retransmitted = r;
    return result;
  }

  VCMInsertResult InsertAll(PacketStreamBuilder& b, size_t from = 0) {
    VCMInsertResult last = kNoError;
    for (size_t i = from; i < b.packets().size(); ++i)
      last = Insert(b.packets()[i]);
    return last;
  }

  // Takes and returns the next complete frame; its timestamp, or -1.
  int64_t DecodeNext() {
    uint32_t ts = 0;
    if (!jb_->WaitForCompleteFrame(0, &ts))
      return -1;
    VCMCodedFrame* frame = jb_->TakeFrameForDecoding(ts);
    if (frame == nullptr)
      return -1;
    const uint32_t out = frame->TimeStamp();
    jb_->ReturnFrame(frame);
    return out;
  }

  SimulatedClock clock_;
  std::unique_ptr<VCMJitterBuffer> jb_;
};

TEST_F(JitterBufferTest, OldPacketsAreRefusedSameTimestampIsNot) {
  PacketStreamBuilder b(100, 3000);
  b.AddVp8Frame(true, 1, 100);
  EXPECT_EQ(kCompleteSession, InsertAll(b));
  EXPECT_EQ(3000, DecodeNext());
  // The decoded timestamp again: not old, a new frame.
  StreamPacket same = b.packets()[0];
  same.rtp.header.sequenceNumber = 101;
  same.rtp.frameType = kVideoFrameDelta;
  EXPECT_EQ(kCompleteSession, Insert(same));
  StreamPacket older = same;
  older.rtp.header.timestamp = 0;
  older.rtp.header.sequenceNumber = 99;
  EXPECT_EQ(kOldPacket, Insert(older));
  EXPECT_EQ(1, jb_->DiscardedPacketCount());
}

TEST_F(JitterBufferTest, The301stConsecutiveOldPacketFlushes) {
  PacketStreamBuilder b(100, 90000);
  b.AddVp8Frame(true, 1, 100);
  InsertAll(b);
  ASSERT_EQ(90000, DecodeNext());
  StreamPacket old = b.packets()[0];
  old.rtp.header.timestamp = 3000;
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(kOldPacket, Insert(old)) << i;
  EXPECT_EQ(kFlushIndicator, Insert(old));
  // Back in the initial state: a delta frame waits, a key frame goes.
  PacketStreamBuilder later(50, 1000);
  later.AddVp8Frame(false, 1, 100);
  later.AddVp8Frame(true, 1, 100);
  Insert(later.packets()[0]);
  EXPECT_EQ(-1, DecodeNext());
  Insert(later.packets()[1]);
  EXPECT_EQ(4000, DecodeNext());
}

TEST_F(JitterBufferTest, SmallKeyPacketIsFiledTwoTicksEarly) {
  PacketStreamBuilder b(10, 9000);
  b.AddVp8Frame(true, 1, 20);
  b.packets()[0].rtp.header.markerBit = false;  // the adjustment sets it
  EXPECT_EQ(kCompleteSession, InsertAll(b));
  uint32_t ts = 0;
  ASSERT_TRUE(jb_->WaitForCompleteFrame(0, &ts));
  EXPECT_EQ(9000u - 2, ts);
  VCMCodedFrame* frame = jb_->TakeFrameForDecoding(ts);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ(9000u, frame->TimeStamp());  // the sender's value again
  jb_->ReturnFrame(frame);
  // The decoded state holds T - 2: T - 1 is new, T - 3 old.
  StreamPacket p = b.packets()[0];
  p.rtp.frameType = kVideoFrameDelta;
  p.rtp.header.timestamp = 9000 - 3;
  EXPECT_EQ(kOldPacket, Insert(p));
  p.rtp.header.timestamp = 9000 - 1;
  p.rtp.header.sequenceNumber = 11;
  EXPECT_NE(kOldPacket, Insert(p));
}

class NackTest : public JitterBufferTest {
 protected:
  NackTest() {
    jb_->ConfigureNack(kNack, -1, -1);
    jb_->SetNackLimits(100, 1000, 0);
  }
  std::vector<uint16_t> Nacks(bool* key = nullptr) {
    bool request = false;
    std::vector<uint16_t> list = jb_->GetNackList(&request);
    if (key)
      *key = request;
    return list;
  }
};

TEST_F(NackTest, MissingNumbersAcrossTheWrap) {
  PacketStreamBuilder b(65534, 3000);
  b.AddVp8Frame(true, 1, 100);  // 65534
  b.SkipSequenceNumbers(3);     // 65535, 0, 1 lost
  b.AddVp8Frame(false, 1, 100);  // 2
  InsertAll(b);
  EXPECT_EQ((std::vector<uint16_t>{65535, 0, 1}), Nacks());
  StreamPacket zero = b.packets()[1];
  zero.rtp.header.sequenceNumber = 0;
  zero.rtp.header.timestamp = 4500;
  bool retransmitted = false;
  Insert(zero, &retransmitted);
  EXPECT_TRUE(retransmitted);
  EXPECT_EQ((std::vector<uint16_t>{65535, 1}), Nacks());
}

// The first packet to arrive after a reset need not be the oldest of its
// frame: over a link that reorders, the key frame's first packet may come
// after a later one. A packet lost between the two is asked for all the
// same, and once it is resent the key frame decodes; were it never asked
// for, the key frame would wait for it for ever and no frame would ever be
// decoded. A key frame whose own first packet is lost is asked for again.
TEST_F(NackTest, PacketsLostBeforeTheFirstOneReceivedAreAskedFor) {
  struct Case {
    const char* name;
    std::vector<size_t> arrive;  // indexes into the key frame's 4 packets
    std::vector<uint16_t> nacked;
    bool key_request;
  } cases[] = {
      {"in order, one lost", {0, 2, 3}, {101}, false},
      {"marker first, then the first", {3, 0}, {101, 102}, false},
      {"third, first, marker", {2, 0, 3}, {101}, false},
      {"second, marker, first", {1, 3, 0}, {102}, false},
      {"first packet lost", {2, 3}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jb_->Flush();
    PacketStreamBuilder b(100, 3000);
    b.AddVp8Frame(true, 4, 100);   // 100 .. 103
    b.AddVp8Frame(false, 1, 100);  // 104
    for (size_t i : c.arrive)
      Insert(b.packets()[i]);
    Insert(b.packets()[4]);
    bool key = false;
    EXPECT_EQ(c.nacked, Nacks(&key));
    EXPECT_EQ(c.key_request, key);
    if (c.key_request)
      continue;
    bool retransmitted = false;
    for (uint16_t seq : c.nacked) {
      Insert(b.packets()[seq - 100], &retransmitted);
      EXPECT_TRUE(retransmitted) << seq;
    }
    EXPECT_EQ(3000, DecodeNext());
    EXPECT_EQ(6000, DecodeNext());
    EXPECT_TRUE(Nacks().empty());
  }
}

// A key frame whose first packet comes late is dropped at first (it looks
// like a frame without a start) and a key frame is asked for; when its
// first packet then comes, the packets dropped with it are asked for
// again, in whatever order the rest arrives, and the key frame decodes.
TEST_F(NackTest, PacketsOfADroppedKeyFrameAreAskedForAgain) {
  struct Case {
    const char* name;
    std::vector<size_t> after;  // of the key frame's 6, after the drop
  } cases[] = {
      {"the first, then the rest", {0, 3, 4, 5}},
      {"the rest, then the first", {3, 4, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jb_->Flush();
    PacketStreamBuilder b(100, 3000);
    b.AddVp8Frame(true, 6, 100);   // 100 .. 105
    b.AddVp8Frame(false, 1, 100);  // 106
    Insert(b.packets()[1]);
    Insert(b.packets()[2]);
    bool key = false;
    EXPECT_TRUE(Nacks(&key).empty());
    EXPECT_TRUE(key);
    for (size_t i : c.after)
      Insert(b.packets()[i]);
    Insert(b.packets()[6]);
    EXPECT_EQ((std::vector<uint16_t>{101, 102}), Nacks(&key));
    EXPECT_FALSE(key);
    Insert(b.packets()[1]);
    Insert(b.packets()[2]);
    EXPECT_EQ(3000, DecodeNext());
    EXPECT_EQ(6000, DecodeNext());
    EXPECT_TRUE(Nacks().empty());
  }
}

TEST_F(NackTest, TooLargeListRecyclesUntilAKeyFrame) {
  struct Case {
    bool key;
    VCMInsertResult result;
  } cases[] = {{false, kFlushIndicator}, {true, kCompleteSession}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    jb_->Flush();
    jb_->SetNackLimits(10, 1000, 0);
    PacketStreamBuilder b(100, 3000);
    b.AddVp8Frame(true, 1, 100);   // 100, complete
    b.AddVp8Frame(false, 2, 100);  // 101 arrives, 102 not
    b.SkipSequenceNumbers(49);     // 103..151 lost too: 50 missing
    b.AddVp8Frame(c.key, 1, 100);  // 152
    Insert(b.packets()[0]);
    Insert(b.packets()[1]);
    EXPECT_EQ(c.result, Insert(b.packets()[3]));
    EXPECT_TRUE(Nacks().empty());
  }
}

// A missing number as old as the age limit is still asked for; one number
// later it is too old, and without a later key frame the buffer flushes.
TEST_F(NackTest, MissingPacketAtTheAgeLimitIsStillNacked) {
  jb_->SetNackLimits(100, 10, 0);
  PacketStreamBuilder b(100, 3000);
  b.AddVp8Frame(true, 1, 100);  // 100
  b.SkipSequenceNumbers(1);     // 101 lost
  for (int i = 0; i < 11; ++i)
    b.AddVp8Frame(false, 1, 100);  // 102 .. 112
  Insert(b.packets()[0]);
  for (size_t i = 1; i < b.packets().size(); ++i) {
    const uint16_t seq = b.packets()[i].rtp.header.sequenceNumber;
    SCOPED_TRACE(seq);
    const VCMInsertResult result = Insert(b.packets()[i]);
    if (seq - 101 <= 10) {
      EXPECT_NE(kFlushIndicator, result);
      EXPECT_EQ(std::vector<uint16_t>{101}, Nacks());
    } else {
      EXPECT_EQ(kFlushIndicator, result);
      EXPECT_TRUE(Nacks().empty());
    }
  }
}

TEST_F(NackTest, LongIncompleteSpanAsksForAKeyFrame) {
  jb_->SetNackLimits(100, 1000, 100);  // 100 ms = 9000 ticks
  PacketStreamBuilder b(100, 3000);
  b.AddVp8Frame(true, 1, 100);
  InsertAll(b);
  ASSERT_EQ(3000, DecodeNext());
  struct Case {
    uint32_t ts;
    bool key_request;
  } cases[] = {{6000, false}, {15000, false}, {15001, true}};
  uint16_t seq = 101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ts);
    PacketStreamBuilder f(seq, c.ts);
    f.AddVp8Frame(false, 2, 100);  // only the first packet arrives
    Insert(f.packets()[0]);
    seq = static_cast<uint16_t>(seq + 2);
    bool key = false;
    std::vector<uint16_t> list = Nacks(&key);
    EXPECT_EQ(c.key_request, key);
    if (c.key_request) {
      EXPECT_TRUE(list.empty());
    }
  }
}

// A key frame that comes while the picture is stuck ends the wait for the
// frames before it; once it has itself waited the longest incomplete time
// for a packet, another key frame is asked for, and its packet still is;
// and so for the next key frame, while the first still leads the buffer.
TEST_F(NackTest, KeyFrameWaitingTooLongAsksForAnother) {
  jb_->SetNackLimits(100, 1000, 100);  // 100 ms = 9000 ticks
  PacketStreamBuilder b(100, 3000);
  b.AddVp8Frame(true, 1, 100);
  InsertAll(b);
  ASSERT_EQ(3000, DecodeNext());
  struct Step {
    uint32_t ts;
    bool key;
    int packets;
    int lost;  // the index of the packet that never comes, or -1
    bool key_request;
    std::vector<uint16_t> nacks;
  } steps[] = {
      {6000, false, 2, 1, false, {}},          // the picture stops here
      {9000, true, 3, 1, false, {102, 104}},   // the key frame asked for
      {15001, false, 1, -1, false, {104}},     // the stuck frame given up
      {18000, false, 1, -1, false, {104}},     // the key frame waits 100 ms
      {18001, false, 1, -1, true, {104}},      // and more
      {24000, true, 3, 1, false, {110}},       // the next key frame
      {33000, false, 1, -1, false, {110}},     // waits 100 ms
      {33001, false, 1, -1, true, {110}},      // and more
  };
  uint16_t seq = 101;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ts);
    PacketStreamBuilder f(seq, step.ts);
    f.AddVp8Frame(step.key, step.packets, 100);
    for (int i = 0; i < step.packets; ++i) {
      if (i != step.lost)
        Insert(f.packets()[i]);
    }
    seq = static_cast<uint16_t>(seq + step.packets);
    bool key = false;
    EXPECT_EQ(step.nacks, Nacks(&key));
    EXPECT_EQ(step.key_request, key);
  }
  EXPECT_EQ(-1, DecodeNext());
}

// While the picture is stuck with no key frame in sight, the key frame
// asked for may come without its first packet, which alone tells a VP8
// frame's type: its packets are still asked for, so that the key frame
// is found and shown once its first packet is resent. Frames that all
// have their first packet are known not to be key frames: nothing is
// asked for them.
TEST_F(NackTest, KeyFrameMissingItsFirstPacketIsStillAskedFor) {
  jb_->SetNackLimits(100, 1000, 100);  // 100 ms = 9000 ticks
  PacketStreamBuilder b(100, 3000);
  b.AddVp8Frame(true, 1, 100);
  InsertAll(b);
  ASSERT_EQ(3000, DecodeNext());
  // 101, 102: the picture stops at a frame whose second packet is lost.
  PacketStreamBuilder stuck(101, 6000);
  stuck.AddVp8Frame(false, 2, 100);
  Insert(stuck.packets()[0]);
  // 103: a delta frame whole, past the longest incomplete time.
  PacketStreamBuilder late(103, 15001);
  late.AddVp8Frame(false, 1, 100);
  Insert(late.packets()[0]);
  bool key = false;
  EXPECT_TRUE(Nacks(&key).empty());
  EXPECT_TRUE(key);
  // 104 to 106: the key frame, its first packet lost.
  PacketStreamBuilder k(104, 18000);
  k.AddVp8Frame(true, 3, 100);
  Insert(k.packets()[1]);
  Insert(k.packets()[2]);
  const std::vector<uint16_t> list = Nacks(&key);
  EXPECT_TRUE(key);
  EXPECT_TRUE(std::find(list.begin(), list.end(), 104) != list.end())
      << list.size();
  // The resend of 104 brings the picture back at the key frame.
  Insert(k.packets()[0]);
  Nacks(&key);
  EXPECT_EQ(18000, DecodeNext());
}

// The frame event of a jitter buffer whose waits are cut short: a wait that
// is not woken times out after |kBoundMs| however long it asked for, and is
// counted, so a lost wake-up fails the test quickly instead of passing late.
// The test can also hold on until a decoder is really waiting.
class BoundedEvent : public EventWrapper {
 public:
  static constexpr uint32_t kBoundMs = 2000;
  BoundedEvent() : event_(EventWrapper::Create()) {}
  bool Set() override { return event_->Set(); }
  EventTypeWrapper Wait(uint32_t max_time) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++waits_;
    }
    waiting_.notify_all();
    const EventTypeWrapper result = event_->Wait(std::min(max_time, kBoundMs));
    if (result != kEventSignaled)
      ++timeouts_;
    return result;
  }
  // Until the |n|th wait has begun.
  void AwaitWait(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.wait(lock, [&] { return waits_ >= n; });
  }
  int timeouts() const { return timeouts_; }

 private:
  std::unique_ptr<EventWrapper> event_;
  std::mutex mutex_;
  std::condition_variable waiting_;
  int waits_ = 0;
  std::atomic<int> timeouts_{0};
};

TEST_F(JitterBufferTest, WaitingDecoderWokenByFrameAndReleasedByStop) {
  BoundedEvent* event = new BoundedEvent();
  jb_.reset(new VCMJitterBuffer(&clock_, event));
  jb_->Start();
  uint32_t ts = 0;
  bool got = false;
  std::thread decoder([&] { got = jb_->WaitForCompleteFrame(10000, &ts); });
  event->AwaitWait(1);
  PacketStreamBuilder b(7, 33000);
  b.AddVp8Frame(true, 2, 100);
  InsertAll(b);
  decoder.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(33000u, ts);
  EXPECT_EQ(0, event->timeouts()) << "the complete frame did not wake it";
  ASSERT_EQ(33000, DecodeNext());

  got = true;
  const int timeouts = event->timeouts();
  std::thread waiting([&] { got = jb_->WaitForCompleteFrame(10000, &ts); });
  event->AwaitWait(2);
  jb_->Stop();
  waiting.join();
  EXPECT_FALSE(got);
  EXPECT_EQ(timeouts, event->timeouts()) << "Stop did not release it";
  EXPECT_FALSE(jb_->WaitForCompleteFrame(0, &ts));
  EXPECT_EQ(nullptr, jb_->TakeFrameForDecoding(33000));
}

TEST_F(JitterBufferTest, PeekNeedsAnErrorTolerantMode) {
  PacketStreamBuilder b(7, 3000);
  b.AddVp8Frame(true, 1, 100);
  b.AddVp8Frame(false, 1, 100);
  InsertAll(b);
  uint32_t ts = 0;
  EXPECT_FALSE(jb_->PeekDecodableFrame(&ts));
  jb_->SetErrorMode(kWithErrors);
  EXPECT_TRUE(jb_->PeekDecodableFrame(&ts));
  EXPECT_EQ(3000u, ts);
}

// Decoding with errors files every frame as decodable, so the frames taken
// must still say whether their predecessor was lost: that flag is what makes
// the receiver ask for a key frame when NACK is off.
TEST_F(JitterBufferTest, WithErrorsAFrameAfterAWholeLostFrameIsMarkedMissing) {
  jb_->SetErrorMode(kWithErrors);
  PacketStreamBuilder b(7, 3000);
  b.AddVp8Frame(true, 2, 100);   // 3000
  b.AddVp8Frame(false, 2, 100);  // 6000
  b.AddVp8Frame(false, 2, 100);  // 9000, lost whole
  b.AddVp8Frame(false, 2, 100);  // 12000
  b.AddVp8Frame(false, 2, 100);  // 15000
  for (size_t i = 0; i < b.packets().size(); ++i) {
    if (i != 4 && i != 5)
      Insert(b.packets()[i]);
  }
  const struct {
    uint32_t timestamp;
    bool missing;
  } kExpected[] = {{3000, false}, {6000, false}, {12000, true}, {15000, false}};
  for (const auto& expected : kExpected) {
    uint32_t ts = 0;
    ASSERT_TRUE(jb_->PeekDecodableFrame(&ts));
    EXPECT_EQ(expected.timestamp, ts);
    VCMCodedFrame* frame = jb_->TakeFrameForDecoding(ts);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(expected.missing, frame->MissingFrame()) << ts;
    jb_->ReturnFrame(frame);
  }
}

TEST_F(JitterBufferTest, PoolStopsAt300FramesThenRecycles) {
  // Incomplete delta frames, each of a new timestamp, fill the pool.
  PacketStreamBuilder b(1000, 3000);
  for (int i = 0; i < 301; ++i)
    b.AddVp8Frame(false, 2, 10);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(kIncomplete, Insert(b.packets()[2 * i])) << i;
  EXPECT_EQ(300, jb_->PoolSize());
  // No key frame to recycle to: the 301st frame is refused.
  EXPECT_EQ(kFlushIndicator, Insert(b.packets()[600]));
  EXPECT_EQ(300, jb_->PoolSize());
  // The pool is free again after that.
  EXPECT_EQ(kIncomplete, Insert(b.packets()[601]));
  EXPECT_EQ(300, jb_->PoolSize());
}

TEST_F(JitterBufferTest, FullPoolRecyclesToAKeyFrame) {
  PacketStreamBuilder b(1000, 3000);
  b.AddVp8Frame(false, 2, 10);
  b.AddVp8Frame(true, 2, 100);  // large enough to be filed as sent
  for (int i = 0; i < 299; ++i)
    b.AddVp8Frame(false, 2, 10);
  for (int i = 0; i < 300; ++i)
    ASSERT_GT(Insert(b.packets()[2 * i]), 0) << i;
  EXPECT_EQ(kIncomplete, Insert(b.packets()[600]));
  EXPECT_EQ(300, jb_->PoolSize());
}

TEST_F(JitterBufferTest, ZeroSequenceAndTimestampResetsTheDecodedState) {
  PacketStreamBuilder b(100, 90000);
  b.AddVp8Frame(true, 1, 100);
  InsertAll(b);
  ASSERT_EQ(90000, DecodeNext());
  PacketStreamBuilder restart(0, 0);
  restart.AddVp8Frame(true, 1, 100);
  // Older by timestamp, but the sender restarted: accepted.
  EXPECT_EQ(kCompleteSession, InsertAll(restart));
  EXPECT_EQ(0, DecodeNext());
}

TEST_F(JitterBufferTest, AssemblesAReorderedStreamWithRetransmissions) {
  jb_->ConfigureNack(kNack, -1, -1);
  jb_->SetNackLimits(500, 1000, 0);
  PacketStreamBuilder b(65500, 0xFFFF0000u);
  b.AddVp8Frame(true, 5, 200);
  for (int i = 0; i < 30; ++i)
    b.AddVp8Frame(false, 3, 200);
  std::vector<StreamPacket> sent = b.packets();
  std::vector<StreamPacket> lost;
  // Every 7th packet lost, neighbours swapped, one duplicated.
  b.Duplicate(10);
  for (size_t i = 1; i + 1 < b.packets().size(); i += 9)
    b.Swap(i, i + 1);
  for (size_t i = 3; i < b.packets().size(); i += 6) {
    lost.push_back(b.packets()[i]);
    b.Drop(i);
  }
  int decoded = 0;
  for (const StreamPacket& p : b.packets()) {
    Insert(p);
    while (DecodeNext() != -1)
      ++decoded;
  }
  for (const StreamPacket& p : lost) {
    bool retransmitted = false;
    Insert(p, &retransmitted);
    while (DecodeNext() != -1)
      ++decoded;
  }
  EXPECT_EQ(31, decoded);
  bool key_request = true;
  EXPECT_TRUE(jb_->GetNackList(&key_request).empty());
  EXPECT_FALSE(key_request);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Inserts on a network thread, waits and takes on a decoding thread; the
// clock stands still, the frame event carries the hand-over.
TEST(JitterBufferThreadsTest, NetworkAndDecodingThreads) {
  SimulatedClock clock(1000000000);
  VCMJitterBuffer jb(&clock, EventWrapper::Create());
  jb.Start();
  jb.ConfigureNack(kNack, -1, -1);
  jb.SetNackLimits(100, 1000, 0);
  testing::PacketStreamBuilder b(65000, 0xFFFF0000u);
  b.AddVp8Frame(true, 3, 200);
  const int kFrames = 200;
  for (int i = 1; i < kFrames; ++i)
    b.AddVp8Frame(false, 3, 200);
  int decoded = 0;
  std::thread decoder([&] {
    while (decoded < kFrames) {
      uint32_t ts = 0;
      if (!jb.WaitForCompleteFrame(5000, &ts))
        break;
      VCMCodedFrame* frame = jb.TakeFrameForDecoding(ts);
      if (frame == nullptr)
        break;
      ++decoded;
      jb.ReturnFrame(frame);
    }
  });
  std::thread network([&] {
    for (const testing::StreamPacket& p : b.packets()) {
      bool retransmitted = false;
      jb.InsertPacket(p.Packet(), &retransmitted);
      bool key = false;
      jb.GetNackList(&key);
    }
  });
  network.join();
  decoder.join();
  EXPECT_EQ(kFrames, decoded);
  jb.Stop();
}

}  // namespace
}  // namespace webrtc
