// The screen capturer adapter over the virtual desktop, on the fake clock.

#include "talk/media/webrtc/webrtcscreencapturer.h"

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "talk/media/base/capturedframe.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
namespace {

// Drives the capturer from Init to Stop against a simulated desktop, and checks the wait and
// letterbox arithmetic on their own. Captures run on the capturer's thread, but frames reach the
// sink only while the test thread pumps or otherwise serves deliveries. Tests therefore move the
// fake clock by the scheduled wait, then pump until the frame has come and the next capture is
// scheduled. The desktop can use up fake time during a copy, which makes the measured capture time
// exact.
const int64_t k15Fps = 66666666;

TEST(ScreenCaptureWorkerTest, WaitFromIntervalAndCaptureTime) {
  // The interval is cut to whole milliseconds before the capture time comes off: 33333333 ns gives
  // 33, less 10 is 23. The table expects a positive remainder unchanged, even 1 ms; the 5 ms apply
  // once it is zero or negative, as with 66 - 100 or 0 - 3.
  struct Case {
    int64_t interval_ns;
    uint32_t elapsed_ms;
    int wait_ms;
  } cases[] = {
      {k15Fps, 20, 46},      // 66 - 20
      {k15Fps, 0, 66},
      {k15Fps, 65, 1},
      {k15Fps, 66, 5},       // nothing left: the 5 ms floor
      {k15Fps, 100, 5},      // slower than the interval
      {33333333, 10, 23},
      {0, 3, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.wait_ms, ScreenCaptureWorker::ComputeWaitMs(c.interval_ns,
                                                            c.elapsed_ms))
        << c.interval_ns << " " << c.elapsed_ms;
  }
}

TEST(ScreenCaptureWorkerTest, LetterboxRect) {
  // The smaller of the two scale factors decides. 1280x720 into 640x480 halves to 640x360, leaving
  // (480 - 360) / 2 = 60 rows above, so it spans 60 to 420. 480x640 scales by 0.75 to 360x480,
  // leaving 140 columns on each side. Right and bottom are exclusive, and a source without width
  // gives all zeros.
  struct Case {
    int tw, th, sw, sh, left, top, right, bottom;
  } cases[] = {
      {1366, 768, 1366, 768, 0, 0, 1366, 768},
      {640, 480, 1280, 720, 0, 60, 640, 420},   // wider source: bars above
      {640, 480, 480, 640, 140, 0, 500, 480},   // taller source: bars beside
      {640, 480, 0, 480, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LetterboxRect r = ComputeLetterboxRect(c.tw, c.th, c.sw, c.sh);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.right, r.right);
    EXPECT_EQ(c.bottom, r.bottom);
  }
}

// Screen copies take |copy_ms| of the fake clock.
class SlowDesktop : public nyx_os::VirtualDesktop {
 public:
  bool CopyScreen(const nyx_os::Rect& rect, bool include_layered,
                  const std::vector<nyx_os::WindowId>& excluded,
                  const nyx_os::DrawingTarget& target) override {
    // The clock moves inside the copy, so the worker measures this time as part of its capture.
    // The pointer is null until the fixture sets it.
    if (clock && copy_ms)
      clock->AdvanceMs(copy_ms);
    return VirtualDesktop::CopyScreen(rect, include_layered, excluded, target);
  }
  rtc::FakeClock* clock = nullptr;
  // Atomic because the test thread changes it while the capture thread may be reading it.
  std::atomic<uint32_t> copy_ms{0};
};

class FrameSink : public sigslot::has_slots<> {
 public:
  // Copies the values the tests check instead of keeping the frame pointer for later.
  void OnFrame(VideoCapturer*, const CapturedFrame* frame) {
    ++frames;
    width = frame->width;
    height = frame->height;
    fourcc = frame->fourcc;
    // A frame shorter than one pixel leaves first_pixel as it was rather than being read past its
    // end. On a little-endian machine the copied word reads as 0xAARRGGBB.
    if (frame->data_size >= 4)
      memcpy(&first_pixel, frame->data, 4);
    size = frame->data_size;
    time_stamp = frame->time_stamp;
    elapsed_time = frame->elapsed_time;
  }
  void OnWindowImage(void* window, void* dc) {
    ++images;
    image_window = window;
    // The untyped context has to point to a DrawingTarget here. It is copied, so the test can look
    // at it after the callback has returned.
    target = *static_cast<nyx_os::DrawingTarget*>(dc);
  }
  int frames = 0;
  int width = 0, height = 0;
  uint32_t fourcc = 0, first_pixel = 0, size = 0;
  // Starts at -1 so that a time of 0 on the fake clock can be told from no frame at all.
  int64_t time_stamp = -1, elapsed_time = -1;
  int images = 0;
  void* image_window = nullptr;
  nyx_os::DrawingTarget target;
};

class WebRtcScreenCapturerTest : public ::testing::Test {
 protected:
  // The desktop is installed before the capturer exists, and the sink is connected before a test
  // can start a capture, so no frame goes uncounted.
  void SetUp() override {
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetDesktopGraphics(&desktop_);
    desktop_.clock = &clock_;
    desktop_.set_background(0x405060);
    capturer_ = new rtc::RefCountedObject<WebRtcScreenCapturer>();
    capturer_->SignalFrameCaptured.connect(&sink_, &FrameSink::OnFrame);
    capturer_->SignalWindowImage.connect(&sink_, &FrameSink::OnWindowImage);
  }
  void TearDown() override {
    // The capturer goes first, while the desktop it captures from is still installed.
    capturer_ = nullptr;
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }
  // One paced capture: the clock moves by the scheduled wait (and stands
  // still while the capture runs, so that its measured time is the
  // desktop's), then the frame comes.
  bool NextFrame() {
    // Both counts are taken before the clock moves, because the capture can begin as soon as its
    // wait is over.
    int before = sink_.frames;
    int schedules = capturer_->worker()->schedules();
    clock_.AdvanceMs(static_cast<uint32_t>(capturer_->worker()->last_wait_ms()));
    // Waiting for the new schedule as well makes last_wait_ms() current for the next call and
    // keeps the clock from moving during a capture.
    return loop_.PumpUntil([&] {
      return sink_.frames > before &&
             capturer_->worker()->schedules() > schedules;
    });
  }

  // Declared before the desktop, which holds a pointer to it, and so destroyed after it.
  rtc::ScopedFakeClock clock_;
  rtc::TestThread loop_;
  SlowDesktop desktop_;
  FrameSink sink_;
  rtc::scoped_refptr<WebRtcScreenCapturer> capturer_;
};

TEST_F(WebRtcScreenCapturerTest, PacesAndDeliversEvenFrames) {
  desktop_.AddDisplay({0, 0, 1365, 767});
  ScreencastSource source;
  source.type = ScreencastSource::kScreen;
  source.screen_id = -1;
  source.name = "desk";
  // Created before Init so that the messages of Init are collected too.
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_TRUE(capturer_->Init(source));
  EXPECT_EQ("screen_-1", capturer_->GetId());
  EXPECT_TRUE(capturer_->IsScreen());
  EXPECT_TRUE(log.Contains("WebRtcScreenCapturer::Init,source:desk"));
  ASSERT_TRUE(capturer_->capture_thread());
  EXPECT_EQ("desktopCaptureThread", capturer_->capture_thread()->name());

  // Set before Start, which makes a first capture itself; that capture already has to take 20 ms.
  desktop_.copy_ms = 20;
  const VideoFormat format(1366, 768, k15Fps, FOURCC_ARGB);
  EXPECT_EQ(CS_STARTING, capturer_->Start(format));
  EXPECT_TRUE(capturer_->IsRunning());
  // The capture inside Start came before the capturer ran: dropped.
  loop_.PumpBriefly();
  EXPECT_EQ(0, sink_.frames);
  // 66 ms of interval less the 20 ms copy.
  EXPECT_EQ(46, capturer_->worker()->last_wait_ms());
  // The refused second Start leaves the running capture alone, as the next frame shows.
  EXPECT_EQ(CS_FAILED, capturer_->Start(format));
  EXPECT_TRUE(log.Contains("The capturer is already running"));

  ASSERT_TRUE(NextFrame());
  EXPECT_EQ(1366, sink_.width);
  EXPECT_EQ(768, sink_.height);
  EXPECT_EQ(FOURCC_ARGB, sink_.fourcc);
  EXPECT_EQ(1366u * 768 * 4, sink_.size);
  // Scaled up by a pixel each way: the colour survives the filter, give
  // or take its rounding at the edge.
  for (int shift = 0; shift < 32; shift += 8) {
    // Compares one byte at a time, since a rounding difference in a high byte would be huge in the
    // whole word. The expected word is the background with full alpha.
    int got = (sink_.first_pixel >> shift) & 0xff;
    int want = (0xff405060u >> shift) & 0xff;
    EXPECT_NEAR(want, got, 3) << shift;
  }

  // Frames at the requested rate on the fake clock: one each 66 ms, none
  // in between, 15 in a second, each stamped with its capture time.
  desktop_.copy_ms = 0;
  // The wait still pending is the 46 ms left by the slow copy. This capture takes no time, so the
  // one after it is 66 ms away.
  ASSERT_TRUE(NextFrame());
  EXPECT_EQ(static_cast<int64_t>(rtc::TimeNanos()), sink_.time_stamp);
  EXPECT_EQ(sink_.time_stamp, sink_.elapsed_time);
  const int64_t first_ns = sink_.time_stamp;
  EXPECT_EQ(66, capturer_->worker()->last_wait_ms());
  int start_frames = sink_.frames;
  // Each round splits the interval into 60 + 6 ms: at 60 the count must not have moved, at 66
  // exactly one frame is due.
  for (int i = 1; i <= 15; ++i) {
    clock_.AdvanceMs(60);
    loop_.PumpBriefly();
    ASSERT_EQ(start_frames + i - 1, sink_.frames) << "early, frame " << i;
    clock_.AdvanceMs(6);
    // Reading this after the clock has moved is still early enough: the capture thread schedules
    // again only after its delivery, and that waits for this thread to pump.
    int schedules = capturer_->worker()->schedules();
    ASSERT_TRUE(loop_.PumpUntil([&] {
      return sink_.frames == start_frames + i &&
             capturer_->worker()->schedules() > schedules;
    })) << "frame " << i;
    // Waits are whole milliseconds, so the stamps step by 66 ms exactly; the fifteenth lies 990 ms
    // after the first.
    EXPECT_EQ(first_ns + i * 66 * int64_t{1000000}, sink_.time_stamp)
        << "frame " << i;
  }

  capturer_->Stop();
  EXPECT_FALSE(capturer_->IsRunning());
  EXPECT_FALSE(capturer_->capture_thread());
  int after_stop = sink_.frames;
  // Longer than seven intervals (7 * 66 = 462), so a capture left running would show up.
  clock_.AdvanceMs(500);
  loop_.PumpBriefly();
  EXPECT_EQ(after_stop, sink_.frames);

  // A new start builds the thread and the worker again from the source.
  EXPECT_EQ(CS_STARTING, capturer_->Start(format));
  EXPECT_TRUE(log.Contains("WebRtcScreenCapturer::Start, reused after init."));
  ASSERT_TRUE(NextFrame());
  capturer_->Stop();
}

TEST_F(WebRtcScreenCapturerTest, StopReleasesDeliveryWaitingForStartThread) {
  desktop_.AddDisplay({0, 0, 64, 64});
  ScreencastSource source;
  source.type = ScreencastSource::kScreen;
  ASSERT_TRUE(capturer_->Init(source));
  ASSERT_EQ(CS_STARTING, capturer_->Start(VideoFormat(64, 64, k15Fps, FOURCC_ARGB)));
  // The next capture runs and its delivery waits for this thread, which
  // does not pump.
  int copies = desktop_.screen_copies();
  // More than the 66 ms wait, so the next capture is due.
  clock_.AdvanceMs(100);
  // The fake clock stands still in this loop, so the limit uses the system tick. The signed
  // difference survives a wrap: from 256 ticks before the wrap the deadline becomes 4744, yet the
  // difference is still -5000.
  const uint32_t deadline = rtc::SystemTickMs() + 5000;
  while (desktop_.screen_copies() == copies &&
         static_cast<int32_t>(rtc::SystemTickMs() - deadline) < 0) {
    std::this_thread::yield();
  }
  ASSERT_GT(desktop_.screen_copies(), copies);
  // Stop has to let the waiting delivery go; with this thread blocked in Stop and the capture
  // thread waiting for it, neither would go on.
  capturer_->Stop();
  EXPECT_FALSE(capturer_->IsRunning());
  loop_.PumpBriefly();
  // Covers both captures: the one inside Start and the one released by Stop were dropped, not
  // queued for a later pump.
  EXPECT_EQ(0, sink_.frames);
}

TEST_F(WebRtcScreenCapturerTest, MinimisedWindowGivesKeptBlackFrames) {
  desktop_.AddDisplay({0, 0, 400, 300});
  nyx_os::VirtualWindowSystem::Window w;
  w.title = u"slides";
  // 100x50, the same as the format below, so nothing is scaled and the pixel can be compared
  // exactly.
  w.rect = {10, 10, 110, 60};
  w.process_id = 77;
  nyx_os::WindowId window = desktop_.AddWindow(w);
  nyx_os::VirtualDesktop::WindowLook look;
  look.color = 0x00ff00;
  desktop_.SetWindowLook(window, look);

  ScreencastSource source;
  source.type = ScreencastSource::kWindow;
  source.window_id = static_cast<int32_t>(window);
  ASSERT_TRUE(capturer_->Init(source));
  EXPECT_FALSE(capturer_->IsScreen());
  // Init also brings the shared window to the front.
  EXPECT_EQ(window, desktop_.foreground_window());
  ASSERT_EQ(CS_STARTING, capturer_->Start(VideoFormat(100, 50, k15Fps, FOURCC_ARGB)));
  ASSERT_TRUE(NextFrame());
  EXPECT_EQ(100, sink_.width);
  EXPECT_EQ(0xff00ff00u, sink_.first_pixel);
  // The window image reached the annotation slot with its drawing target.
  EXPECT_GT(sink_.images, 0);
  EXPECT_EQ(reinterpret_cast<void*>(static_cast<intptr_t>(window)),
            sink_.image_window);
  EXPECT_EQ(window, sink_.target.window);
  EXPECT_EQ(100, sink_.target.width);
  EXPECT_EQ(50, sink_.target.height);
  // 100 pixels of 4 bytes, with no padding between rows.
  EXPECT_EQ(400, sink_.target.stride);

  w.iconic = true;
  // Replaces the window's state while the capture is running, so the same worker meets the change.
  desktop_.SetWindow(window, w);
  ASSERT_TRUE(NextFrame());
  EXPECT_EQ(100, sink_.width);
  EXPECT_EQ(50, sink_.height);
  // Alpha is zero too: the black frame is all zero bytes, not 0xff000000. Its size still follows
  // the format, not the minimised window.
  EXPECT_EQ(0u, sink_.first_pixel);
  capturer_->Stop();
}

TEST_F(WebRtcScreenCapturerTest, InitFailuresAndFormats) {
  desktop_.AddDisplay({0, 0, 64, 64});
  rtc::LogCapture log(rtc::LS_INFO);
  ScreencastSource source;
  source.type = ScreencastSource::kWindow;
  // No window was added to the desktop, so no id can be found.
  source.window_id = 12345;
  EXPECT_FALSE(capturer_->Init(source));
  EXPECT_TRUE(log.Contains("SelectWindow failed. window:12345"));
  source.type = ScreencastSource::kScreen;
  source.screen_id = 9;
  EXPECT_FALSE(capturer_->Init(source));
  EXPECT_TRUE(log.Contains("SelectScreen failed. screen:9"));

  // A source of no known kind: nothing to start.
  source.type = 0;
  // Init accepts the unknown kind and Start refuses it. The id ends in 0, although the source
  // still holds screen 9.
  ASSERT_TRUE(capturer_->Init(source));
  EXPECT_EQ("screen_0", capturer_->GetId());
  EXPECT_EQ(CS_FAILED, capturer_->Start(VideoFormat(64, 64, k15Fps, FOURCC_ARGB)));
  EXPECT_FALSE(capturer_->IsRunning());

  VideoFormat best;
  EXPECT_TRUE(capturer_->GetBestCaptureFormat(
      VideoFormat(1920, 1080, 33333333, FOURCC_ARGB), &best));
  // Size and interval come back as requested, while the ARGB of the request turns into I420.
  EXPECT_EQ(VideoFormat(1920, 1080, 33333333, FOURCC_I420), best);
  EXPECT_TRUE(log.Contains("ScreenCapturer use high fps:"));
  EXPECT_TRUE(log.Contains("Failed to find best capture format, fall back to "
                           "the requested format "));
  // The earlier message stays in the log, so Contains would match it again; an unchanged count
  // shows that the 100 ms interval logs nothing new.
  size_t high = log.Count("ScreenCapturer use high fps:");
  EXPECT_TRUE(capturer_->GetBestCaptureFormat(
      VideoFormat(640, 480, 100000000, FOURCC_ARGB), &best));
  EXPECT_EQ(high, log.Count("ScreenCapturer use high fps:"));
  // Without a place for the result the call reports failure.
  EXPECT_FALSE(capturer_->GetBestCaptureFormat(best, nullptr));

  std::vector<uint32_t> fourccs;
  ASSERT_TRUE(capturer_->GetPreferredFourccs(&fourccs));
  EXPECT_EQ(std::vector<uint32_t>{FOURCC_ARGB}, fourccs);
  EXPECT_TRUE(capturer_->IsScreencast());
  capturer_->OnCaptureDelayChanged(12);
  EXPECT_TRUE(log.Contains("Capture delay changed to 12 ms"));
}

}  // namespace
}  // namespace cricket
