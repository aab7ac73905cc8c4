// The screen capturer on a real X server (Xvfb) against what xwd and
// ImageMagick read from the same server, windows moved by xdotool, and a
// window left out of the image.

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"
#include "webrtc/modules/desktop_capture/screen_capturer.h"
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace webrtc {
namespace {

// Output of a shell command, or empty.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

class Collector : public DesktopCapturer::Callback {
 public:
  SharedMemory* CreateSharedMemory(size_t) override { return nullptr; }
  void OnWindowImage(WindowId, void*) override {}
  void OnCaptureCompleted(DesktopFrame* frame) override { last.reset(frame); }
  std::unique_ptr<DesktopFrame> last;
};

class ScreenCapturerXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(display_);
    windows_ = nyx_os::CreateX11WindowSystem(server_.name().c_str());
    graphics_ = nyx_os::CreateX11DesktopGraphics(server_.name().c_str());
    nyx_os::SetWindowSystem(windows_.get());
    nyx_os::SetDesktopGraphics(graphics_.get());
    capturer_.reset(ScreenCapturer::Create(DesktopCaptureOptions::CreateDefault()));
    capturer_->Start(&collector_);
  }
  void TearDown() override {
    capturer_.reset();
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
    graphics_.reset();
    windows_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  Window MakeWindow(int x, int y, int w, int h, unsigned long rgb) {
    XSetWindowAttributes a;
    a.background_pixel = rgb;
    Window win = XCreateWindow(display_, DefaultRootWindow(display_), x, y, w,
                               h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel, &a);
    XMapRaised(display_, win);
    XSync(display_, False);
    return win;
  }

  // The root window as xwd writes it, turned into BGRA by ImageMagick;
  // |crop| ("WxH+X+Y") cuts a part out.
  std::string Reference(const std::string& crop = "") {
    std::string command = "xwd -root -silent -display " + server_.name() +
                          " | convert xwd:- " +
                          (crop.empty() ? "" : "-crop " + crop + " +repage ") +
                          "-depth 8 bgra:-";
    return RunCommand(command);
  }

  std::string Pixels(const DesktopFrame& frame) {
    std::string out;
    for (int y = 0; y < frame.size().height(); ++y)
      out.append(reinterpret_cast<const char*>(frame.data() + y * frame.stride()),
                 frame.size().width() * 4);
    return out;
  }

  // A test pattern the differ and the comparison can tell apart.
  void PaintPattern() {
    GC gc = XCreateGC(display_, DefaultRootWindow(display_), 0, nullptr);
    for (int i = 0; i < 40; ++i) {
      XSetForeground(display_, gc, 0x010203u * (i * 6 + 1));
      XFillRectangle(display_, DefaultRootWindow(display_), gc, i * 31, i * 17,
                     97, 53);
    }
    XFreeGC(display_, gc);
    XSync(display_, False);
  }

  nyx_os::XvfbServer server_;
  Display* display_ = nullptr;
  std::unique_ptr<nyx_os::WindowSystem> windows_;
  std::unique_ptr<nyx_os::DesktopGraphics> graphics_;
  std::unique_ptr<ScreenCapturer> capturer_;
  Collector collector_;
};

TEST_F(ScreenCapturerXvfbTest, FullScreenAndOneMonitorMatchXwd) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xwd"), "xwd");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("convert"), "ImageMagick");
  PaintPattern();
  MakeWindow(200, 100, 300, 200, 0x336699);

  ASSERT_TRUE(capturer_->SelectScreen(kFullDesktopScreenId));
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  ASSERT_EQ(1280, collector_.last->size().width());
  ASSERT_EQ(720, collector_.last->size().height());
  std::string expected = Reference();
  ASSERT_EQ(expected.size(), 1280u * 720 * 4);
  EXPECT_TRUE(expected == Pixels(*collector_.last));

  // Two monitors side by side; the right one is its half of the root.
  int first_monitor_count = 0;
  XRRMonitorInfo* existing = XRRGetMonitors(display_, DefaultRootWindow(display_),
                                            True, &first_monitor_count);
  if (existing)
    XRRFreeMonitors(existing);
  for (int i = 0; i < 2; ++i) {
    XRRMonitorInfo* m = XRRAllocateMonitor(display_, 0);
    std::string name = "CAP" + std::to_string(i);
    m->name = XInternAtom(display_, name.c_str(), False);
    m->x = i * 640;
    m->y = 0;
    m->width = 640;
    m->height = 720;
    m->mwidth = 160;
    m->mheight = 180;
    m->primary = i == 0;
    m->automatic = False;
    XRRSetMonitor(display_, DefaultRootWindow(display_), m);
    XFree(m);
  }
  XSync(display_, False);
  ScreenCapturer::ScreenList screens;
  ASSERT_TRUE(capturer_->GetScreenList(&screens));
  ASSERT_GE(screens.size(), 2u);
  // The monitor that begins at x 640.
  ScreenId right = -1;
  for (ScreenId id : screens) {
    nyx_os::DisplayDevice device;
    if (graphics_->GetDisplayDevice(static_cast<int>(id), &device) &&
        device.rect.left == 640 && device.rect.width() == 640)
      right = id;
  }
  ASSERT_GE(right, 0);
  ASSERT_TRUE(capturer_->SelectScreen(right));
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  ASSERT_EQ(640, collector_.last->size().width());
  EXPECT_TRUE(Reference("640x720+640+0") == Pixels(*collector_.last));
}

TEST_F(ScreenCapturerXvfbTest, MovedWindowGivesOldAndNewAreas) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xdotool"), "xdotool");
  // On block boundaries, so that the changed blocks are the areas exactly.
  Window win = MakeWindow(64, 64, 96, 64, 0xcc3300);
  capturer_->Capture(DesktopRegion());
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  ASSERT_TRUE(collector_.last->updated_region().is_empty());

  std::string command = "xdotool windowmove --sync " + std::to_string(win) +
                        " 320 192 >/dev/null 2>&1";
  std::string env = "DISPLAY=" + server_.name() + " ";
  ASSERT_EQ(0, system((env + command).c_str()));
  XSync(display_, False);
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  DesktopRegion expected;
  expected.AddRect(DesktopRect::MakeXYWH(64, 64, 96, 64));
  expected.AddRect(DesktopRect::MakeXYWH(320, 192, 96, 64));
  EXPECT_TRUE(collector_.last->updated_region().Equals(expected));
}

TEST_F(ScreenCapturerXvfbTest, ExcludedWindowIsAbsent) {
  Window below = MakeWindow(100, 100, 200, 200, 0x00ff00);
  Window secret = MakeWindow(150, 150, 200, 200, 0xff00ff);
  Window above = MakeWindow(300, 300, 100, 100, 0x0000ff);
  (void)below;
  (void)above;
  capturer_->SetExcludedWindows({static_cast<WindowId>(secret)});
  capturer_->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  const DesktopFrame& f = *collector_.last;
  int magenta = 0;
  for (int y = 0; y < f.size().height(); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(f.data() + y * f.stride());
    for (int x = 0; x < f.size().width(); ++x)
      magenta += row[x] == 0xffff00ffu;
  }
  EXPECT_EQ(0, magenta);
  uint32_t covering;
  memcpy(&covering, f.GetFrameDataAtPos(DesktopVector(320, 320)), 4);
  EXPECT_EQ(0xff0000ffu, covering);
  uint32_t under;
  memcpy(&under, f.GetFrameDataAtPos(DesktopVector(120, 120)), 4);
  EXPECT_EQ(0xff00ff00u, under);
}

}  // namespace
}  // namespace webrtc
