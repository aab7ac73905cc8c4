// The recorder's capture on a real X server (Xvfb): a red root and a blue
// window, listed and captured by the ids the lists give (a window by its
// X11 id in decimal).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"
#include "src/nyxbase/screenrecorder/nyxvideocapture.h"
#include "webrtc/base/event.h"
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

extern char** environ;

namespace rtcimp {
namespace {

class CentreColour : public vexo::nyx::INYXVideoCapture::IListener {
 public:
  void onCapturedFrameData(int64_t, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, int32_t width, int32_t height,
                           int32_t yPitch, int32_t uPitch, int32_t vPitch,
                           int32_t) override {
    std::lock_guard<std::mutex> hold(lock_);
    width_ = width;
    height_ = height;
    // A quarter in: the pointer sits in the middle of the screen.
    y_ = y[height / 4 * yPitch + width / 4];
    u_ = u[height / 8 * uPitch + width / 8];
    v_ = v[height / 8 * vPitch + width / 8];
    arrived_.Set();
  }
  // Waits, within a bound, for a picture whose luma is |y|. A window
  // redirected for copying shows only what is drawn after that, so
  // |repaint| draws again meanwhile, as a program does on exposure.
  template <class Repaint>
  bool WaitForLuma(int y, Repaint repaint) {
    for (int i = 0; i < 100; ++i) {
      arrived_.Wait(100);
      repaint();
      std::lock_guard<std::mutex> hold(lock_);
      if (width_ && abs(y_ - y) <= 4)
        return true;
    }
    return false;
  }
  void Get(int* w, int* h, int* y, int* u, int* v) {
    std::lock_guard<std::mutex> hold(lock_);
    *w = width_;
    *h = height_;
    *y = y_;
    *u = u_;
    *v = v_;
  }

 private:
  std::mutex lock_;
  int width_ = 0, height_ = 0, y_ = 0, u_ = 0, v_ = 0;
  rtc::Event arrived_{false, false};
};

class VideoCaptureXvfbTest : public ::testing::Test {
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
  }
  void TearDown() override {
    if (owner_ > 0) {
      kill(owner_, SIGKILL);
      waitpid(owner_, nullptr, 0);
    }
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
    graphics_.reset();
    windows_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  // The lists leave this process's own windows out: the window is made
  // to belong to a child that only waits.
  void GiveToAnotherProcess(Window win) {
    const char* argv[] = {"sleep", "60", nullptr};
    ASSERT_EQ(0, posix_spawnp(&owner_, "sleep", nullptr, nullptr,
                              const_cast<char**>(argv), environ));
    unsigned long pid = static_cast<unsigned long>(owner_);
    XChangeProperty(display_, win, XInternAtom(display_, "_NET_WM_PID", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
  }

  nyx_os::XvfbServer server_;
  pid_t owner_ = 0;
  Display* display_ = nullptr;
  std::unique_ptr<nyx_os::WindowSystem> windows_;
  std::unique_ptr<nyx_os::DesktopGraphics> graphics_;
};

TEST_F(VideoCaptureXvfbTest, CapturesTheRootAndAWindowByTheListedIds) {
  Window root = DefaultRootWindow(display_);
  GC gc = XCreateGC(display_, root, 0, nullptr);
  XSetForeground(display_, gc, 0xff0000);
  XFillRectangle(display_, root, gc, 0, 0, 1280, 720);
  XFreeGC(display_, gc);
  XSetWindowAttributes a;
  a.background_pixel = 0x0000ff;
  Window win = XCreateWindow(display_, root, 800, 400, 320, 240, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel, &a);
  XStoreName(display_, win, "recorded window");
  GiveToAnotherProcess(win);
  XMapRaised(display_, win);
  XSync(display_, False);

  std::vector<vexo::nyx::ScreenWindow> list;
  ASSERT_EQ(0, vexo::nyx::INYXVideoCapture::getScreenWnds(list));
  const vexo::nyx::ScreenWindow* screen = nullptr;
  const vexo::nyx::ScreenWindow* window = nullptr;
  for (const vexo::nyx::ScreenWindow& entry : list) {
    if (entry.name == "Desktop_primary")
      screen = &entry;
    if (entry.type == 2 && entry.id == std::to_string(win))
      window = &entry;
  }
  ASSERT_TRUE(screen);
  ASSERT_TRUE(window) << "window " << win << " not listed";
  EXPECT_EQ("recorded window", window->name);

  struct Case {
    const vexo::nyx::ScreenWindow* source;
    bool red;
  } cases[] = {{screen, true}, {window, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source->id);
    vexo::nyx::INYXVideoCapture* capture =
        vexo::nyx::INYXVideoCapture::create();
    CentreColour colour;
    capture->setListener(&colour);
    capture->setFrameRate(30);
    capture->setVideoSize(640, 360);
    capture->setDevice(*c.source);
    ASSERT_EQ(0, capture->start());
    EXPECT_TRUE(colour.WaitForLuma(c.red ? 81 : 41, [&] {
      XClearWindow(display_, win);
      XSync(display_, False);
    }));
    EXPECT_EQ(0, capture->stop());
    vexo::nyx::INYXVideoCapture::destroy(capture);
    int w, h, y, u, v;
    colour.Get(&w, &h, &y, &u, &v);
    EXPECT_EQ(640, w);
    EXPECT_EQ(360, h);
    if (c.red) {  // BT.601 red: Y 81, V 240
      EXPECT_NEAR(81, y, 4);
      EXPECT_NEAR(240, v, 4);
    } else {      // blue: Y 41, U 240
      EXPECT_NEAR(41, y, 4);
      EXPECT_NEAR(240, u, 4);
    }
  }
}

}  // namespace
}  // namespace rtcimp
