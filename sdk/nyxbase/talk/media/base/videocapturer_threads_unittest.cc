// The capturer and the capture manager across threads, for the thread
// sanitizer: a capture thread feeds frames while the capturer's own thread
// attaches renderers, mutes and unmutes; two users on two threads share a
// capturer through the capture manager on its worker thread.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/capturemanager.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"

namespace cricket {
namespace {

// Nanoseconds between frames: 1000000000 / 30, rounded down.
const int64_t k30Fps = 33333333;

class CountingSink : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const VideoFrame* frame) {
    if (frame->GetWidth() == 64)
      ++frames;
  }
  // Atomic because OnFrame counts on the thread that delivers the frame, here the feeding one.
  std::atomic<int> frames{0};
};

TEST(VideoCapturerThreadsTest, FeedingWhileRenderersAttachAndMuteChanges) {
  rtc::TestThread start_thread;
  rtc::scoped_refptr<FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<FakeVideoCapturer>(start_thread.thread()));
  CaptureManager manager;
  const VideoFormat format(64, 48, k30Fps, FOURCC_I420);
  capturer->ResetSupportedFormats({format});
  ASSERT_TRUE(manager.StartVideoCapture(capturer.get(), format));

  std::atomic<bool> done(false);
  std::atomic<int> fed(0);
  // I420 takes 64 * 48 = 3072 bytes of luma and half as many of chroma, 4608 in all.
  std::vector<uint8_t> sample(64 * 48 * 3 / 2, 0x50);
  std::thread runner([&] {
    CapturedFrame frame(FOURCC_I420, 64, 48, 0, 0, sample.data(),
                        static_cast<uint32_t>(sample.size()), false);
    while (!done.load()) {
      capturer->CaptureFrame(frame);
      ++fed;
    }
  });
  FakeVideoRenderer renderers[4];
  CountingSink sinks[4];
  // Both sides overlap: the rounds start once frames flow, and go on
  // until many frames went by.
  while (fed.load() < 10)
    std::this_thread::yield();
  // Ends only when both limits are met: at least 200 rounds and at least 2000 fed frames.
  for (int round = 0; round < 200 || fed.load() < 2000; ++round) {
    FakeVideoRenderer* renderer = &renderers[round % 4];
    manager.AddVideoRenderer(capturer.get(), renderer);
    capturer->SignalVideoFrame.connect(&sinks[round % 4], &CountingSink::OnFrame);
    // Mutes on rounds 0, 10, 20 and unmutes on 5, 15, 25, so renderers come and go in both states.
    if (round % 10 == 0)
      capturer->Mute(true);
    if (round % 10 == 5)
      capturer->Mute(false);
    // Runs what the feeding thread has posted, such as the pause after the black frames.
    start_thread.thread()->ProcessMessages(0);
    manager.RemoveVideoRenderer(capturer.get(), renderer);
    capturer->SignalVideoFrame.disconnect(&sinks[round % 4]);
  }
  // Must come before join(), which would otherwise wait forever. After the join nothing feeds the
  // renderers and sinks on this stack any more.
  done = true;
  runner.join();
  EXPECT_GT(fed.load(), 0);
  // The last round may have left the capturer muted.
  capturer->Mute(false);
  manager.StopVideoCapture(capturer.get(), format);
}

TEST(VideoCapturerThreadsTest, TwoUsersOnTwoThreadsThroughTheWorker) {
  rtc::Thread worker;
  ASSERT_TRUE(worker.Start());
  rtc::scoped_refptr<FakeVideoCapturer> capturer;
  std::unique_ptr<CaptureManager> manager;
  // Both objects are built on the worker and released there at the end, so that their whole use
  // stays on one thread.
  worker.Invoke<void>([&] {
    capturer = new rtc::RefCountedObject<FakeVideoCapturer>(&worker);
    manager.reset(new CaptureManager());
  });
  const VideoFormat vga(640, 480, k30Fps, FOURCC_I420);
  const VideoFormat qvga(320, 240, k30Fps, FOURCC_I420);
  std::atomic<int> failures(0);
  auto user = [&](const VideoFormat& mine, const VideoFormat& other) {
    FakeVideoRenderer renderer;
    for (int i = 0; i < 100; ++i) {
      // Invoke blocks until the worker has run the whole body, so the two users' bodies take turns
      // instead of interleaving, and the locals captured by reference stay alive.
      bool ok = worker.Invoke<bool>([&] {
        bool started = manager->StartVideoCapture(capturer.get(), mine);
        manager->AddVideoRenderer(capturer.get(), &renderer);
        capturer->CaptureCustomFrame(64, 48, FOURCC_I420);
        // Changes to the other user's format and back, so the stop below still names the format
        // this user holds.
        if (i % 7 == 0) {
          manager->RestartVideoCapture(capturer.get(), mine, other,
                                       CaptureManager::kForceRestart);
          manager->RestartVideoCapture(capturer.get(), other, mine,
                                       CaptureManager::kRequestRestart);
        }
        manager->RemoveVideoRenderer(capturer.get(), &renderer);
        // A failed start is not stopped, and the round counts as one failure.
        return started && manager->StopVideoCapture(capturer.get(), mine);
      });
      if (!ok)
        ++failures;
    }
  };
  std::thread first(user, vga, qvga);
  std::thread second(user, qvga, vga);
  first.join();
  second.join();
  EXPECT_EQ(0, failures.load());
  worker.Invoke<void>([&] {
    // Every successful start was paired with a stop, so nothing may still be capturing.
    EXPECT_FALSE(capturer->IsRunning());
    manager.reset();
    capturer = nullptr;
  });
  worker.Stop();
}

}  // namespace
}  // namespace cricket
