/*
 * Tests the stream and its frame queue mostly on a fake clock: StartStepped runs the stream
 * without a thread, the test advances the clock and makes each pass by hand, and a Recorder notes
 * what came out and when. This makes release times exact to the millisecond. The last test alone
 * uses the real thread and real time, with a producer running against repeated Stop and Start.
 */
#include "webrtc/modules/video_render/incoming_video_stream.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

// Remembers the frames it gets (their RTP timestamps tell them apart) and
// the fake time they came at.
class Recorder : public VideoRenderCallback {
 public:
  int32_t RenderFrame(const uint32_t stream_id,
                      const VideoFrame& frame) override {
    // In the thread test the frames arrive on the stream's thread while the test thread reads, so
    // every access takes the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    stream_ids_.push_back(stream_id);
    timestamps_.push_back(frame.timestamp());
    times_.push_back(TickTime::MillisecondTimestamp());
    widths_.push_back(frame.width());
    changed_.notify_all();
    return 0;
  }
  // Returns a copy, so the caller can compare it while more frames come in.
  std::vector<uint32_t> timestamps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamps_;
  }
  std::vector<int64_t> times() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }
  std::vector<int> widths() {
    std::lock_guard<std::mutex> lock(mutex_);
    return widths_;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamps_.size();
  }
  // Waits (bounded) until |n| frames came.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before waiting, so frames that came earlier count. The limit turns
    // a stream that delivers nothing into a failed test instead of a hang.
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return timestamps_.size() >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> stream_ids_;
  std::vector<uint32_t> timestamps_;
  std::vector<int64_t> times_;
  std::vector<int> widths_;
};

// The picture itself does not matter; the timestamp, or the width for the still images, tells
// which frame arrived.
VideoFrame Frame(uint32_t timestamp, int64_t render_time_ms, int width = 32) {
  VideoFrame frame = test::FrameGenerator(width, 16).Frame(1);
  frame.set_timestamp(timestamp);
  frame.set_render_time_ms(render_time_ms);
  return frame;
}

class IncomingVideoStreamTest : public ::testing::Test {
 protected:
  IncomingVideoStreamTest() : stream_(5) {
    // Moves well past 0, which the stream reads as no frame shown yet, and leaves room for render
    // times in the past.
    clock_.AdvanceMs(100000);
    stream_.SetRenderCallback(&render_);
  }
  int64_t Now() { return TickTime::MillisecondTimestamp(); }
  void Pass() { EXPECT_TRUE(stream_.IncomingVideoStreamProcess()); }

  // Members are destroyed in reverse order, so the stream goes before the recorder it points to
  // and the clock goes last.
  rtc::ScopedFakeClock clock_;
  Recorder render_;
  IncomingVideoStream stream_;
};

TEST_F(IncomingVideoStreamTest, ReleasesAFrameAtItsRenderTimeLessTheDelay) {
  ASSERT_EQ(0, stream_.StartStepped());
  const int64_t start = Now();
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(1, start + 50)));
  Pass();
  // The frame is due at start + 50 and the delay is 10 ms by default, so its release is at start +
  // 40; at 39 it is still held.
  clock_.AdvanceMs(39);
  Pass();
  EXPECT_EQ(0u, render_.count());
  clock_.AdvanceMs(1);
  Pass();
  ASSERT_EQ(1u, render_.count());
  EXPECT_EQ(start + 40, render_.times()[0]);
}

TEST_F(IncomingVideoStreamTest, HandsOnOnlyTheNewestOfTheDueFrames) {
  ASSERT_EQ(0, stream_.StartStepped());
  const int64_t start = Now();
  // Due at start + 21, 22 and 23, so after 100 ms all three may go, while frame 4 has to wait
  // until start + 490. The second pass shows that frames 1 and 2 were dropped, not merely put off.
  for (uint32_t i = 1; i <= 3; ++i)
    ASSERT_EQ(0, stream_.RenderFrame(5, Frame(i, start + 20 + i)));
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(4, start + 500)));
  clock_.AdvanceMs(100);
  Pass();
  Pass();
  EXPECT_EQ(std::vector<uint32_t>({3}), render_.timestamps());
}

TEST(VideoRenderFramesTest, RefusesLateAndFarFramesAndBoundsTheDelay) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceMs(100000);
  const int64_t now = TickTime::MillisecondTimestamp();
  VideoRenderFrames frames;
  // An empty queue answers with a fixed wait of 200 ms.
  EXPECT_EQ(200u, frames.TimeToNextFrameRelease());
  // Late frames are taken only into an empty queue.
  EXPECT_EQ(1, frames.AddFrame(Frame(1, now - 600)));
  EXPECT_EQ(-1, frames.AddFrame(Frame(2, now - 600)));
  // Exactly 500 ms late is still accepted with another frame queued; the result is the new length
  // of the queue.
  EXPECT_EQ(2, frames.AddFrame(Frame(3, now - 500)));
  EXPECT_EQ(0u, frames.TimeToNextFrameRelease());
  // Taking frame 3 also discards the older frame 1, which is why the next accepted frame makes the
  // length 1 again.
  EXPECT_EQ(3u, frames.FrameToRender().timestamp());
  // One millisecond beyond the limit of 10 s ahead; the next line sits on the limit and passes.
  EXPECT_EQ(-1, frames.AddFrame(Frame(4, now + 10001)));
  EXPECT_EQ(1, frames.AddFrame(Frame(5, now + 10000)));
  // 10000 ms ahead less the default delay of 10 ms.
  EXPECT_EQ(9990u, frames.TimeToNextFrameRelease());
  EXPECT_TRUE(frames.FrameToRender().IsZeroSize());

  struct Case {
    uint32_t delay;
    int32_t result;
  };
  // Both ends of the range and their neighbours outside it. The 500 has to stay last, as the check
  // after the loop relies on it: 10000 - 500 = 9500.
  const Case kCases[] = {{9, -1}, {501, -1}, {10, 0}, {500, 0}};
  for (const Case& c : kCases)
    EXPECT_EQ(c.result, frames.SetRenderDelay(c.delay)) << c.delay;
  // 500 stayed from the last good call.
  EXPECT_EQ(9500u, frames.TimeToNextFrameRelease());
  EXPECT_EQ(0, frames.ReleaseAllFrames());
  EXPECT_EQ(0u, frames.size());
}

TEST_F(IncomingVideoStreamTest, LateFrameIntoAnEmptyQueueIsShownAtOnce) {
  ASSERT_EQ(0, stream_.StartStepped());
  // 600 ms late would be refused behind another frame, but here nothing else is queued.
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(1, Now() - 600)));
  Pass();
  EXPECT_EQ(std::vector<uint32_t>({1}), render_.timestamps());
}

TEST_F(IncomingVideoStreamTest, RenderDelayChangesOnlyWhileStopped) {
  EXPECT_EQ(-1, stream_.SetExpectedRenderDelay(9));
  EXPECT_EQ(-1, stream_.SetExpectedRenderDelay(501));
  EXPECT_EQ(0, stream_.SetExpectedRenderDelay(500));
  ASSERT_EQ(0, stream_.StartStepped());
  EXPECT_EQ(-1, stream_.SetExpectedRenderDelay(10));
  // The 500 ms delay is in force: a frame due in 500 ms goes now.
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(1, Now() + 500)));
  Pass();
  EXPECT_EQ(1u, render_.count());
}

TEST_F(IncomingVideoStreamTest, StoppedStreamRefusesFrames) {
  EXPECT_EQ(-1, stream_.RenderFrame(5, Frame(1, Now())));
  ASSERT_EQ(0, stream_.StartStepped());
  Pass();
  EXPECT_EQ(0u, render_.count());
  ASSERT_EQ(0, stream_.Stop());
  EXPECT_EQ(-1, stream_.RenderFrame(5, Frame(1, Now())));
  // A pass after Stop ends the thread's loop.
  EXPECT_FALSE(stream_.IncomingVideoStreamProcess());
}

TEST_F(IncomingVideoStreamTest, ShowsTheStartImageUntilTheFirstFrame) {
  Recorder external;
  ASSERT_EQ(0, stream_.SetStartImage(Frame(100, 0, 64)));
  ASSERT_EQ(0, stream_.StartStepped());
  // Each pass without a due frame sends the image again, so two passes give two entries of width
  // 64.
  Pass();
  clock_.AdvanceMs(100);
  Pass();
  EXPECT_EQ(std::vector<int>({64, 64}), render_.widths());

  stream_.SetExternalCallback(&external);
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(1, Now())));
  Pass();
  // The real frame went only to the external callback; and once a frame
  // was shown the start image is not shown again.
  EXPECT_EQ(std::vector<uint32_t>({1}), external.timestamps());
  clock_.AdvanceMs(100);
  Pass();
  // Still the two start images: last_render_time_ms_ is now set and no time-out image was given,
  // so this pass sends nothing.
  EXPECT_EQ(2u, render_.count());
}

TEST_F(IncomingVideoStreamTest, ShowsTheTimeoutImageWhenFramesStop) {
  ASSERT_EQ(0, stream_.SetTimeoutImage(Frame(200, 0, 48), 1000));
  ASSERT_EQ(0, stream_.StartStepped());
  const int64_t shown = Now();
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(1, shown)));
  Pass();
  // At exactly shown + 1000 the time-out has not passed, since the comparison is strict; one more
  // millisecond brings the image, and later passes repeat it.
  clock_.AdvanceMs(1000);
  Pass();
  EXPECT_EQ(std::vector<int>({32}), render_.widths());
  clock_.AdvanceMs(1);
  Pass();
  clock_.AdvanceMs(100);
  Pass();
  EXPECT_EQ(std::vector<int>({32, 48, 48}), render_.widths());
}

TEST_F(IncomingVideoStreamTest, MeasuresTheIncomingRate) {
  ASSERT_EQ(0, stream_.StartStepped());
  // The first frame closes the (empty) first period.
  ASSERT_EQ(0, stream_.RenderFrame(5, Frame(0, Now())));
  // The 25th frame comes 25 * 40 = 1000 ms after the first and closes the period, giving 1000 * 25
  // / 1000 = 25. The first frame is not among them, because closing its period reset the count.
  for (uint32_t i = 1; i <= 25; ++i) {
    clock_.AdvanceMs(40);
    stream_.RenderFrame(5, Frame(i, Now()));
  }
  EXPECT_EQ(25u, stream_.IncomingRate());
}

// The stream's own thread against a producer and the owner's Stop and Start
// (run under ThreadSanitizer); real time, bounded waits.
TEST(IncomingVideoStreamThreadTest, DeliversOnItsThreadAndStopsCleanly) {
  // Declared before the stream so that it outlives the stream's thread.
  Recorder render;
  IncomingVideoStream stream(9);
  stream.SetRenderCallback(&render);
  ASSERT_EQ(0, stream.Start());
  // A second Start on a running stream returns 0 and creates no other thread.
  ASSERT_EQ(0, stream.Start());
  ASSERT_EQ(0, stream.RenderFrame(9, Frame(1, TickTime::MillisecondTimestamp())));
  ASSERT_TRUE(render.WaitFor(1));

  std::atomic<bool> done{false};
  std::thread producer([&] {
    uint32_t ts = 2;
    // The result is ignored because the stream refuses frames between a Stop and the next Start.
    while (!done)
      stream.RenderFrame(9, Frame(ts++, TickTime::MillisecondTimestamp()));
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0, stream.Stop());
    // Even rounds run without a callback, so passes also meet a null one while frames are due.
    stream.SetRenderCallback(i % 2 ? &render : nullptr);
    ASSERT_EQ(0, stream.Start());
  }
  stream.SetRenderCallback(&render);
  const size_t before = render.count();
  ASSERT_TRUE(render.WaitFor(before + 1));
  ASSERT_EQ(0, stream.Stop());
  done = true;
  producer.join();
  // The thread has ended and the producer is joined, so the count can no longer move; the refused
  // frame below must leave it as it is.
  const size_t after_stop = render.count();
  EXPECT_EQ(-1, stream.RenderFrame(9, Frame(1, TickTime::MillisecondTimestamp())));
  EXPECT_EQ(after_stop, render.count());
}

}  // namespace
}  // namespace webrtc
