#include "webrtc/common_video/i420_buffer_pool.h"

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/global_i420_buffer_pool.h"
#include "webrtc/common_video/video_frame.h"

namespace webrtc {
namespace {

rtc::scoped_refptr<I420BufferPool> NewPool() {
  return new rtc::RefCountedObject<I420BufferPool>();
}

TEST(I420BufferPoolTest, HandsABufferOutAgainOnceOnlyThePoolHoldsIt) {
  rtc::scoped_refptr<I420BufferPool> pool = NewPool();
  rtc::scoped_refptr<VideoFrameBuffer> first = pool->CreateBuffer(640, 480);
  const uint8_t* first_y = first->data(kYPlane);
  // Still held: a second request gets a buffer of its own.
  rtc::scoped_refptr<VideoFrameBuffer> second = pool->CreateBuffer(640, 480);
  EXPECT_NE(first_y, second->data(kYPlane));
  EXPECT_EQ(2u, pool->size());
  first = nullptr;
  rtc::scoped_refptr<VideoFrameBuffer> third = pool->CreateBuffer(640, 480);
  EXPECT_EQ(first_y, third->data(kYPlane));
  EXPECT_EQ(2u, pool->size());
  // The handle writes into the pooled memory.
  EXPECT_EQ(third->data(kYPlane), third->MutableData(kYPlane));
  EXPECT_EQ(nullptr, third->native_handle());
}

TEST(I420BufferPoolTest, AnotherGeometryDiscardsTheOldBuffers) {
  rtc::scoped_refptr<I420BufferPool> pool = NewPool();
  rtc::scoped_refptr<VideoFrameBuffer> held = pool->CreateBuffer(640, 480);
  pool->CreateBuffer(640, 480);  // idle at once
  EXPECT_EQ(2u, pool->size());
  memset(held->MutableData(kYPlane), 0x5A, 640 * 480);

  rtc::scoped_refptr<VideoFrameBuffer> small = pool->CreateBuffer(320, 240);
  EXPECT_EQ(1u, pool->size());
  EXPECT_EQ(320, small->width());
  // The buffer still in a frame stays valid after the pool dropped it.
  EXPECT_EQ(640, held->width());
  EXPECT_EQ(0x5A, held->data(kYPlane)[640 * 480 - 1]);
}

TEST(I420BufferPoolTest, StrideFormMatchesStridesToo) {
  rtc::scoped_refptr<I420BufferPool> pool = NewPool();
  rtc::scoped_refptr<VideoFrameBuffer> a =
      pool->CreateBuffer(640, 480, 640, 320, 320);
  rtc::scoped_refptr<VideoFrameBuffer> b =
      pool->CreateBuffer(640, 480, 640, 320, 320);
  const uint8_t* a_y = a->data(kYPlane);
  EXPECT_NE(a_y, b->data(kYPlane));
  a = nullptr;
  EXPECT_EQ(a_y, pool->CreateBuffer(640, 480, 640, 320, 320)->data(kYPlane));
  // Other strides of the same size are another geometry.
  rtc::scoped_refptr<VideoFrameBuffer> wide =
      pool->CreateBuffer(640, 480, 704, 352, 352);
  EXPECT_EQ(704, wide->stride(kYPlane));
  EXPECT_EQ(1u, pool->size());
}

TEST(I420BufferPoolTest, LogsGrowthOfThePlainForm) {
  rtc::LogCapture capture(rtc::LS_INFO);
  rtc::scoped_refptr<I420BufferPool> pool = NewPool();
  rtc::scoped_refptr<VideoFrameBuffer> a = pool->CreateBuffer(64, 48);
  rtc::scoped_refptr<VideoFrameBuffer> b = pool->CreateBuffer(64, 48);
  EXPECT_TRUE(capture.Contains(
      ": webrtc::I420BufferPool::CreateBuffer: 1 buffers_:2 64x48"));
  pool->CreateBuffer(64, 48, 64, 32, 32);
  EXPECT_EQ(2u, capture.Count("webrtc::I420BufferPool::CreateBuffer"));
}

TEST(I420BufferPoolTest, ClearBuffersLeavesHeldBuffersAlive) {
  rtc::scoped_refptr<I420BufferPool> pool = NewPool();
  rtc::scoped_refptr<VideoFrameBuffer> held = pool->CreateBuffer(32, 32);
  const uint8_t* held_y = held->data(kYPlane);
  pool->ClearBuffers();
  EXPECT_EQ(0u, pool->size());
  EXPECT_EQ(32, held->height());
  held = nullptr;
  // The pool forgot it, so a new one is made (and may land elsewhere).
  const int32_t created = I420Buffer::num_created;
  pool->CreateBuffer(32, 32);
  EXPECT_EQ(created + 1, I420Buffer::num_created);
  (void)held_y;
}

TEST(GlobalI420BufferPoolTest, KeysOfTheTwoForms) {
  EXPECT_EQ((640u << 16) | 480u, GlobalI420BufferPool::Key(640, 480));
  EXPECT_EQ(((640u << 16) | 480u) + 512u * 640 + 32u * 320 + 2u * 320,
            GlobalI420BufferPool::Key(640, 480, 640, 320, 320));
}

TEST(GlobalI420BufferPoolTest, GeometriesSharingAKeyStillGetTheirOwnBuffers) {
  // 32*320 + 2*320 == 32*336 + 2*64: one key, two stride layouts.
  ASSERT_EQ(GlobalI420BufferPool::Key(640, 480, 640, 320, 320),
            GlobalI420BufferPool::Key(640, 480, 640, 336, 64));
  GlobalI420BufferPool* global = GlobalI420BufferPool::Instance();
  rtc::scoped_refptr<VideoFrameBuffer> a =
      global->CreateBuffer(640, 480, 640, 320, 320);
  rtc::scoped_refptr<VideoFrameBuffer> b =
      global->CreateBuffer(640, 480, 640, 336, 64);
  EXPECT_EQ(320, a->stride(kUPlane));
  EXPECT_EQ(336, b->stride(kUPlane));
  EXPECT_EQ(64, b->stride(kVPlane));
  EXPECT_NE(a->data(kYPlane), b->data(kYPlane));
}

class GlobalPoolPurgeTest : public ::testing::Test {
 protected:
  // Whether asking for |size| reuses a buffer (the pool survived) rather
  // than constructing one.
  bool Reuses(int size) {
    const int32_t created = I420Buffer::num_created;
    global_->CreateBuffer(size, size);
    return I420Buffer::num_created == created;
  }

  rtc::ScopedFakeClock clock_{0xFFFF0000u};  // the purge crosses the wrap
  GlobalI420BufferPool* global_ = GlobalI420BufferPool::Instance();
};

TEST_F(GlobalPoolPurgeTest, DropsPoolsIdleOverAMinuteAtMostEveryTwoMinutes) {
  global_->Clear();  // purge clock starts now (T)
  EXPECT_EQ(0u, global_->pool_count());
  clock_.AdvanceMs(59999);
  EXPECT_FALSE(Reuses(22));  // pool 22 last used at T+59999
  clock_.AdvanceMs(1);
  EXPECT_FALSE(Reuses(24));  // pool 24 last used at T+60000
  EXPECT_EQ(2u, global_->pool_count());

  // T+120000: the first purge. 24 idle exactly 60000 ms stays, 22 idle
  // 60001 ms goes.
  clock_.AdvanceMs(60000);
  EXPECT_TRUE(Reuses(24));
  EXPECT_EQ(1u, global_->pool_count());
  EXPECT_FALSE(Reuses(22));

  // Within 120000 ms of that purge nothing goes, however idle.
  clock_.AdvanceMs(119999);
  EXPECT_TRUE(Reuses(24));
  EXPECT_EQ(2u, global_->pool_count());
  // The next purge drops 22 (idle 240000 - 120000 > 60000), keeps 24.
  clock_.AdvanceMs(1);
  EXPECT_TRUE(Reuses(24));
  EXPECT_EQ(1u, global_->pool_count());
  global_->Clear();
}

TEST_F(GlobalPoolPurgeTest, ClearDropsEveryPoolButNotTheBuffersInFrames) {
  global_->Clear();
  rtc::scoped_refptr<VideoFrameBuffer> held = global_->CreateBuffer(30, 30);
  global_->CreateBuffer(40, 40);
  EXPECT_EQ(2u, global_->pool_count());
  const int32_t destroyed = I420Buffer::num_destroyed;
  global_->Clear();
  EXPECT_EQ(0u, global_->pool_count());
  EXPECT_EQ(destroyed + 1, I420Buffer::num_destroyed);  // the idle 40x40
  EXPECT_EQ(30, held->width());
  held = nullptr;
  EXPECT_EQ(destroyed + 2, I420Buffer::num_destroyed);
}

// Capture, decoding and rendering draw from the global pool on their own
// threads; frames of two geometries come and go on four threads at once.
TEST(GlobalI420BufferPoolThreadTest, FourThreadsOfTwoGeometries) {
  GlobalI420BufferPool* global = GlobalI420BufferPool::Instance();
  std::atomic<int> wrong(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      const int width = t % 2 ? 96 : 64;
      const int height = t % 2 ? 64 : 48;
      VideoFrame keep;
      for (int i = 0; i < 500; ++i) {
        VideoFrame frame;
        frame.CreateEmptyFrame(width, height, width, (width + 1) / 2,
                               (width + 1) / 2);
        // A buffer handed to two frames at once would be overwritten here.
        uint8_t mark = static_cast<uint8_t>(t * 50 + i);
        memset(frame.buffer(kYPlane), mark, width * height);
        if (frame.width() != width ||
            frame.buffer(kYPlane)[width * height - 1] != mark)
          ++wrong;
        if (i % 7 == 0)
          keep = frame;  // sometimes a buffer outlives the loop turn
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(global, GlobalI420BufferPool::Instance());
}

}  // namespace
}  // namespace webrtc
