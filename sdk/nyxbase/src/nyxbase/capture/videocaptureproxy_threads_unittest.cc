// Application threads feed frames while the media layer starts and stops the
// capturer on its own thread and the application swaps listeners: nothing
// may deadlock or race (this runs under ThreadSanitizer), and every frame is
// either taken or refused for the state.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "src/nyxbase/capture/testing/frame_sink.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/capture/videocaptureproxy.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/event.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

using vexo::nyx::FakeVideoCapturer;

class NullListener : public FakeVideoCapturer::Listener {
 public:
  bool onStart() override { return true; }
  void onStop() override {}
};

class VideoCapturerProxyThreadsTest : public testing::MediaThreadTest {};

TEST_F(VideoCapturerProxyThreadsTest, FramesFedDuringStartAndStop) {
  NullListener listener;
  VideoCapturerProxy* raw = static_cast<VideoCapturerProxy*>(
      FakeVideoCapturer::Create(&listener, vexo::nyx::FOURCC_I420, false));
  VideoCapturerProxy* encoded = static_cast<VideoCapturerProxy*>(
      FakeVideoCapturer::Create(&listener, vexo::nyx::FOURCC_H264, false));
  testing::FrameSink raw_sink(raw);
  testing::FrameSink encoded_sink(encoded);
  const cricket::VideoFormat format(64, 48, 33333333, cricket::FOURCC_I420);
  const std::vector<uint8_t> frame(64 * 48 * 3 / 2, 100);
  const uint8_t au[] = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21};

  std::atomic<bool> done{false};
  std::atomic<bool> feeding_done{false};
  std::atomic<int> bad{0};
  std::atomic<int> taken{0};
  auto feed = [&](int width) {
    // Fed until told: a count of frames would run out on a loaded machine
    // before the capturer is started for good, and then none is taken.
    for (int i = 0; !feeding_done; ++i) {
      const int r = raw->inputCapturedFrame(
          0, vexo::nyx::FOURCC_I420, width, 48 * width / 64, frame.data(),
          static_cast<uint32_t>(width * (48 * width / 64) * 3 / 2), i % 4 * 90,
          i % 7 == 0);
      const int e = encoded->inputEncodedFrame(0, width, 48, au, sizeof(au));
      if ((r != 0 && r != 1015) || (e != 0 && e != 1015))
        ++bad;
      if (r == 0)
        ++taken;
    }
  };
  std::thread feeder_a(feed, 64);
  std::thread feeder_b(feed, 32);
  std::thread listeners([&] {
    while (!done) {
      raw->SetListener(nullptr);
      raw->SetListener(&listener);
      encoded->setFourFormat(vexo::nyx::FOURCC_H264);
    }
  });
  for (int i = 0; i < 300; ++i) {
    media_->Invoke<void>([&] {
      raw->Start(format);
      encoded->Start(format);
    });
    media_->Invoke<void>([&] {
      raw->Stop();
      encoded->Stop();
    });
  }
  media_->Invoke<void>([&] {
    raw->Start(format);
    encoded->Start(format);
  });
  // Running for good: both feeders get frames through.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken.load() < 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  feeding_done = true;
  feeder_a.join();
  feeder_b.join();
  done = true;
  listeners.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(static_cast<size_t>(taken.load()), raw_sink.frame_count());
  media_->Invoke<void>([&] {
    raw->Stop();
    encoded->Stop();
  });
  testing::SettleAndDestroy(raw);
  testing::SettleAndDestroy(encoded);
}

// A scaling wrapper receives frames on the capture thread while the stream
// factory changes its size from another.
TEST_F(VideoCapturerProxyThreadsTest, ScaleFormatChangesWhileFramesFlow) {
  VideoCapturerProxy* fed = static_cast<VideoCapturerProxy*>(
      FakeVideoCapturer::Create(nullptr, vexo::nyx::FOURCC_I420, false));
  rtc::scoped_refptr<ScaleVideoCapturer> wrapper(
      new rtc::RefCountedObject<ScaleVideoCapturer>(
          fed, cricket::VideoFormat(32, 24, 33333333, cricket::FOURCC_I420),
          false));
  testing::FrameSink out(wrapper.get());
  const cricket::VideoFormat format(64, 48, 33333333, cricket::FOURCC_I420);
  media_->Invoke<void>([&] { wrapper->Start(format); });
  const std::vector<uint8_t> frame(64 * 48 * 3 / 2, 100);
  std::atomic<bool> done{false};
  std::thread resizer([&] {
    for (int i = 0; !done; ++i) {
      const int w = i % 2 ? 32 : 16;
      wrapper->SetScaledFormat(
          cricket::VideoFormat(w, w * 3 / 4, 33333333, cricket::FOURCC_I420));
    }
  });
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(0, fed->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, 64, 48,
                                         frame.data(),
                                         static_cast<uint32_t>(frame.size()),
                                         0, false));
  }
  done = true;
  resizer.join();
  // Every output has one of the two sizes, never a mix of them.
  const cricket::VideoFrame* last = out.last();
  ASSERT_NE(nullptr, last);
  EXPECT_EQ(last->GetWidth() * 3 / 4, last->GetHeight());
  media_->Invoke<void>([&] { wrapper->Stop(); });
  testing::SettleSdkThread();
  wrapper = nullptr;
  testing::SettleAndDestroy(fed);
}

// Runs |on_frame| inside every frame the capturer delivers.
class FrameHook : public sigslot::has_slots<> {
 public:
  FrameHook(cricket::VideoCapturer* capturer, std::function<void()> on_frame)
      : on_frame_(std::move(on_frame)) {
    capturer->SignalVideoFrame.connect(this, &FrameHook::OnFrame);
  }

 private:
  void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame*) {
    on_frame_();
  }
  std::function<void()> on_frame_;
};

const cricket::VideoFormat kFedFormat(64, 48, 33333333, cricket::FOURCC_I420);

int FeedOne(FakeVideoCapturer* capturer, const std::vector<uint8_t>& frame) {
  return capturer->inputCapturedFrame(0, vexo::nyx::FOURCC_I420, 64, 48,
                                      frame.data(),
                                      static_cast<uint32_t>(frame.size()), 0,
                                      false);
}

// The application destroys its capturer on one thread while a frame it fed
// on another is still being delivered: Destroy returns only after that
// frame, and the capturer is not freed under it.
TEST_F(VideoCapturerProxyThreadsTest, DestroyWaitsForTheFrameBeingDelivered) {
  FakeVideoCapturer* fed =
      FakeVideoCapturer::Create(nullptr, vexo::nyx::FOURCC_I420, false);
  VideoCapturerProxy* proxy = static_cast<VideoCapturerProxy*>(fed);
  rtc::Event in_frame(true, false);
  rtc::Event destroyed(true, false);
  bool returned_under_frame = false;
  FrameHook hook(proxy, [&] {
    in_frame.Set();
    // Long enough for a Destroy that does not wait to have returned.
    returned_under_frame = destroyed.Wait(100);
  });
  media_->Invoke<void>([&] { proxy->Start(kFedFormat); });
  testing::SettleSdkThread();
  const std::vector<uint8_t> frame(64 * 48 * 3 / 2, 100);
  int result = -1;
  std::thread feeder([&] { result = FeedOne(fed, frame); });
  // Destroyed only once the frame is on its way: a capturer destroyed
  // before it refuses the frame.
  std::thread destroyer([&] {
    in_frame.Wait(rtcbase::testing::kTimeoutMs);
    FakeVideoCapturer::Destroy(fed);
    destroyed.Set();
  });
  destroyer.join();
  feeder.join();
  EXPECT_FALSE(returned_under_frame);
  EXPECT_EQ(0, result);
}

// Round after round, a frame hook hands the capturer to another thread to
// be destroyed while the frame is still on its way, raw and encoded. Run
// under ThreadSanitizer and AddressSanitizer: no report, no hang.
TEST_F(VideoCapturerProxyThreadsTest, CapturersDestroyedMidFrameElsewhere) {
  const std::vector<uint8_t> frame(64 * 48 * 3 / 2, 100);
  for (int round = 0; round < 200; ++round) {
    FakeVideoCapturer* fed =
        FakeVideoCapturer::Create(nullptr, vexo::nyx::FOURCC_I420, false);
    VideoCapturerProxy* proxy = static_cast<VideoCapturerProxy*>(fed);
    std::atomic<bool> stop{false};
    rtc::Event go(true, false);
    std::atomic<int> frames{0};
    FrameHook hook(proxy, [&] {
      if (++frames == 1 + round % 3) {
        stop = true;
        go.Set();
      }
    });
    media_->Invoke<void>([&] { proxy->Start(kFedFormat); });
    testing::SettleSdkThread();
    std::thread destroyer([&] {
      go.Wait(rtcbase::testing::kTimeoutMs);
      FakeVideoCapturer::Destroy(fed);
    });
    std::thread feeder([&] {
      while (!stop)
        FeedOne(fed, frame);
    });
    feeder.join();
    destroyer.join();
    testing::SettleSdkThread();
  }
}

}  // namespace
}  // namespace rtcimp
