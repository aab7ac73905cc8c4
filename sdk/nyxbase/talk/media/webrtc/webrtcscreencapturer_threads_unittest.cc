// The adapter's three threads at once: the capture thread delivering while
// another thread changes the settings and the start thread stops and
// starts. Meant for ThreadSanitizer as much as for its checks.

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "talk/media/base/capturedframe.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

class CountingSink : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const CapturedFrame* frame) {
    if (frame->width == 96 && frame->height == 64)
      ++frames;
  }
  void OnWindowImage(void*, void*) { ++images; }
  std::atomic<int> frames{0};
  std::atomic<int> images{0};
};

TEST(WebRtcScreenCapturerThreadsTest, SettingsAndRestartsWhileDelivering) {
  nyx_os::VirtualDesktop desktop;
  nyx_os::SetWindowSystem(&desktop);
  nyx_os::SetDesktopGraphics(&desktop);
  desktop.AddDisplay({0, 0, 400, 300});
  nyx_os::VirtualWindowSystem::Window w;
  w.title = u"shared";
  w.rect = {10, 10, 106, 74};
  w.process_id = 55;
  nyx_os::WindowId window = desktop.AddWindow(w);
  w.title = u"other";
  w.rect = {200, 200, 260, 260};
  w.process_id = 56;
  nyx_os::WindowId other = desktop.AddWindow(w);

  {
    rtc::TestThread loop;
    rtc::scoped_refptr<WebRtcScreenCapturer> capturer(
        new rtc::RefCountedObject<WebRtcScreenCapturer>());
    CountingSink sink;
    capturer->SignalFrameCaptured.connect(&sink, &CountingSink::OnFrame);
    capturer->SignalWindowImage.connect(&sink, &CountingSink::OnWindowImage);
    ScreencastSource source;
    source.type = ScreencastSource::kWindow;
    source.window_id = static_cast<int32_t>(window);
    ASSERT_TRUE(capturer->Init(source));
    // 1000 frames a second: the 5 ms floor paces the real clock.
    const VideoFormat format(96, 64, 1000000, FOURCC_ARGB);
    ASSERT_EQ(CS_STARTING, capturer->Start(format));

    std::atomic<bool> done(false);
    std::thread settings([&] {
      bool layered = false;
      while (!done.load()) {
        capturer->SetExcludedWindows({static_cast<webrtc::WindowId>(other)});
        capturer->SetCaptureLayered(layered = !layered);
        std::this_thread::yield();
      }
    });
    for (int round = 0; round < 5; ++round) {
      int before = sink.frames.load();
      ASSERT_TRUE(loop.PumpUntil([&] { return sink.frames.load() >= before + 3; }));
      capturer->Stop();
      EXPECT_FALSE(capturer->IsRunning());
      ASSERT_EQ(CS_STARTING, capturer->Start(format));
    }
    done = true;
    // The start thread keeps taking frames until the capture stops: a
    // settings call may wait for the capture thread, which waits for it.
    capturer->Stop();
    settings.join();
    EXPECT_GT(sink.images.load(), 0);
  }
  nyx_os::SetWindowSystem(nullptr);
  nyx_os::SetDesktopGraphics(nullptr);
}

}  // namespace
}  // namespace cricket
