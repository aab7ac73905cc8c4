// A window of a real X server (Xvfb) shared through the capture manager
// reaches a renderer at the requested rate, counted on the fake clock; the
// cursor comes from XFixes.

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"
#include "talk/media/base/capturemanager.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/webrtc/webrtcscreencapturer.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/modules/desktop_capture/mouse_cursor.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>

namespace cricket {
namespace {

// Shares a window of a live X server with a renderer and reads the cursor image, with X11
// implementations behind the window and graphics layers. The fixture starts the server, opens a
// connection for drawing and installs both layers as the current ones, so they have to be in place
// before a capturer is set up. The sharing test then alternates between moving the fake clock by
// the worker's scheduled wait and pumping its own thread, on which frames are delivered.
const int64_t k15Fps = 66666666;

class ScreenShareXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
    std::string error;
    // A fatal assertion leaves SetUp early and skips the test body, but TearDown still runs, so it
    // must cope with a display that was never opened.
    ASSERT_TRUE(server_.Start(&error)) << error;
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(display_);
    windows_ = nyx_os::CreateX11WindowSystem(server_.name().c_str());
    graphics_ = nyx_os::CreateX11DesktopGraphics(server_.name().c_str());
    nyx_os::SetWindowSystem(windows_.get());
    nyx_os::SetDesktopGraphics(graphics_.get());
  }
  void TearDown() override {
    // The setters were given raw pointers while the fixture keeps ownership, so both are cleared
    // before the objects behind them are destroyed.
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
    graphics_.reset();
    windows_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  // Declared first and so destroyed last: the server outlives the connections that TearDown
  // closes.
  nyx_os::XvfbServer server_;
  Display* display_ = nullptr;
  std::unique_ptr<nyx_os::WindowSystem> windows_;
  std::unique_ptr<nyx_os::DesktopGraphics> graphics_;
};

TEST_F(ScreenShareXvfbTest, SharedWindowReachesRendererAtRequestedRate) {
  XSetWindowAttributes a;
  a.background_pixel = 0x2060a0;
  // CWBackPixel tells Xlib that background_pixel is the one attribute to read; the rest of the
  // structure stays uninitialised.
  Window win = XCreateWindow(display_, DefaultRootWindow(display_), 40, 30,
                             320, 240, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWBackPixel, &a);
  XStoreName(display_, win, "shared");
  XMapRaised(display_, win);
  // Waits until the server has handled the requests so far. The capture goes through another
  // connection, which might otherwise look for the window before it exists.
  XSync(display_, False);

  rtc::ScopedFakeClock clock;
  rtc::TestThread loop;
  rtc::scoped_refptr<WebRtcScreenCapturer> capturer(
      new rtc::RefCountedObject<WebRtcScreenCapturer>());
  ScreencastSource source;
  source.type = ScreencastSource::kWindow;
  // X resource ids leave their top three bits clear, so the cast to 32 signed bits loses nothing.
  source.window_id = static_cast<int32_t>(win);
  source.name = "shared";
  ASSERT_TRUE(capturer->Init(source));

  CaptureManager manager;
  FakeVideoRenderer renderer;
  const VideoFormat format(320, 240, k15Fps, FOURCC_ARGB);
  ASSERT_TRUE(manager.StartVideoCapture(capturer.get(), format));
  ASSERT_TRUE(manager.AddVideoRenderer(capturer.get(), &renderer));
  ASSERT_TRUE(capturer->worker());

  // Ten intervals of the fake clock: ten frames, none in between.
  const int frames = 10;
  for (int i = 1; i <= frames; ++i) {
    // Read before the clock moves, so that the schedule made by this round's capture counts as
    // new.
    int schedules = capturer->worker()->schedules();
    clock.AdvanceMs(static_cast<uint32_t>(capturer->worker()->last_wait_ms()));
    // The frame arrives while the capture thread is still inside its delivery, before it schedules
    // the next capture. Waiting for the frame alone could leave last_wait_ms() stale and move the
    // clock in the middle of a capture.
    ASSERT_TRUE(loop.PumpUntil([&] {
      return renderer.num_rendered_frames() >= i &&
             capturer->worker()->schedules() > schedules;
    })) << "frame " << i;
    // The clock stands still during the capture, so nothing is taken off: 66666666 ns is 66 whole
    // milliseconds.
    EXPECT_EQ(66, capturer->worker()->last_wait_ms());
  }
  // Gives a surplus frame the chance to arrive, so that the exact count below means something.
  loop.PumpBriefly();
  EXPECT_EQ(frames, renderer.num_rendered_frames());
  EXPECT_EQ(320, renderer.width());
  EXPECT_EQ(240, renderer.height());

  manager.RemoveVideoRenderer(capturer.get(), &renderer);
  manager.StopVideoCapture(capturer.get(), format);
  EXPECT_FALSE(capturer->IsRunning());
}

TEST_F(ScreenShareXvfbTest, CursorFromXFixes) {
  // With no source window the move is absolute: the pointer lands at (200, 100) of the root
  // window.
  XWarpPointer(display_, 0, DefaultRootWindow(display_), 0, 0, 0, 0, 200, 100);
  XSync(display_, False);
  nyx_os::CursorState state;
  ASSERT_TRUE(graphics_->GetCursorState(&state));
  std::unique_ptr<webrtc::MouseCursor> cursor(
      webrtc::CreateMouseCursorFromHCursor(nullptr, state.shape_id));
  ASSERT_TRUE(cursor);
  const webrtc::DesktopFrame* image = cursor->image();
  ASSERT_GT(image->size().width(), 0);
  // Premultiplied once: no colour byte exceeds its alpha.
  bool premultiplied = true;
  // Keeps the alpha check from passing on a blank image, where 0 <= 0 holds for every pixel.
  bool any_opaque = false;
  for (int y = 0; y < image->size().height(); ++y) {
    for (int x = 0; x < image->size().width(); ++x) {
      const uint8_t* p = image->GetFrameDataAtPos(webrtc::DesktopVector(x, y));
      // The fourth byte is alpha. Half-transparent white passes as 128, 128, 128, 128, while
      // unmultiplied 255s over alpha 128 fail.
      premultiplied = premultiplied && p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3];
      any_opaque = any_opaque || p[3] == 255;
    }
  }
  EXPECT_TRUE(premultiplied);
  EXPECT_TRUE(any_opaque);
  EXPECT_GE(cursor->hotspot().x(), 0);
  EXPECT_LT(cursor->hotspot().x(), image->size().width());
}

}  // namespace
}  // namespace cricket
