// The annotation windows on a real X server (Xvfb): a stroke drawn with
// XTest through the input window over an application window, the screen
// grabbed with ImageMagick's import and compared with a reviewed golden,
// and the windows' X properties read back with xwininfo and xprop.

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_presenter.h"
#include "nyx_os/window_system.h"
#include "src/nyxbase/annotation/testing/recording_annotation_listener.h"
#include "src/nyxbase/annotation/testing/recording_annotation_module.h"
#include "src/nyxbase/annotation/win/annotationcapturewtl.h"
#include "src/nyxbase/annotation/win/drawwindow.h"
#include "src/nyxbase/annotation/win/overlaywindows.h"

// Last: Xlib's macros (None, Bool) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace rtcimp {
namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
    out.append(buffer, n);
  pclose(p);
  return out;
}

std::string Goldens() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return std::string(root ? root : ".") +
         "/sdk/nyxbase/src/nyxbase/annotation/win/testdata/goldens/";
}

// Runs the test thread's window messages until |done| or |ms| have passed.
template <class Done>
bool PumpUntil(Done done, int ms = 2000) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    nyx_os::PostQuitWindowMessage(0);
    nyx_os::WindowMessage m;
    while (nyx_os::GetWindowMessage(&m))
      nyx_os::DispatchWindowMessage(m);
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST(AnnotationWindowsX11Test, StrokeThroughTheInputWindowMatchesTheGolden) {
  NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("import"), "import (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("compare"),
                   "compare (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xwininfo"), "xwininfo");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xprop"), "xprop");
  nyx_os::XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const std::string name = server.name();
  Display* x = XOpenDisplay(name.c_str());
  ASSERT_NE(nullptr, x);
  int event_base, error_base, major, minor;
  ASSERT_TRUE(XTestQueryExtension(x, &event_base, &error_base, &major, &minor));

  // The application window the annotation lies over: white, 600 x 400.
  const int screen = DefaultScreen(x);
  const Window app = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 100, 600,
                                         400, 0, BlackPixel(x, screen),
                                         WhitePixel(x, screen));
  XSetWindowAttributes a;
  a.override_redirect = True;
  XChangeWindowAttributes(x, app, CWOverrideRedirect, &a);
  XMapWindow(x, app);
  XSync(x, False);

  std::unique_ptr<nyx_os::WindowPresenter> presenter =
      nyx_os::CreateX11WindowPresenter(name.c_str());
  std::unique_ptr<nyx_os::WindowSystem> windows =
      nyx_os::CreateX11WindowSystem(name.c_str());
  nyx_os::SetWindowPresenter(presenter.get());
  nyx_os::SetWindowSystem(windows.get());
  {
    RecordingAnnotationModule module;
    RecordingAnnotationListener listener;
    std::unique_ptr<AnnotationCapture> capture(
        AnnotationCapture::create(&module, false, false, nullptr));
    auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
    capture->setListener(&listener);
    ASSERT_EQ(0, capture->setApplicationWindow(vexo::nyx::WindowId(app), false));
    ASSERT_EQ(0, capture->start());
    const nyx_os::WindowId display = wtl->display_window()->hwnd();
    const nyx_os::WindowId draw = wtl->draw_window()->hwnd();
    ASSERT_TRUE(PumpUntil([&] {
      nyx_os::Rect r;
      return nyx_os::GetWindowScreenRect(display, &r) && r.left == 100 &&
             r.top == 100;
    }));
    capture->setLineColor(255, 0, 0, 255);
    capture->setLineWidth(6);
    capture->setFillColor(0, 0, 255, 96);
    capture->setCurrentType(vexo::nyx::att_rectangle);

    // A rectangle from (200, 200) to (500, 400) on the screen.
    XTestFakeMotionEvent(x, screen, 200, 200, 0);
    XSync(x, False);
    PumpUntil([] { return false; }, 30);
    XTestFakeButtonEvent(x, 1, True, 0);
    XSync(x, False);
    PumpUntil([] { return false; }, 30);
    for (int i = 1; i <= 10; ++i) {
      XTestFakeMotionEvent(x, screen, 200 + 30 * i, 200 + 20 * i, 0);
      XSync(x, False);
      PumpUntil([] { return false; }, 30);
    }
    XTestFakeButtonEvent(x, 1, False, 0);
    XSync(x, False);
    const bool drawn = PumpUntil([&] { return listener.calls().size() >= 2; });
    if (!drawn) {
      Window root_return, child_return;
      int rx, ry, wx, wy;
      unsigned mask;
      XQueryPointer(x, DefaultRootWindow(x), &root_return, &child_return, &rx,
                    &ry, &wx, &wy, &mask);
      ADD_FAILURE() << "pointer at " << rx << "," << ry << " over 0x"
                    << std::hex << child_return << ", input 0x"
                    << wtl->input_window() << "\n"
                    << Shell("DISPLAY=" + name + " xwininfo -root -tree");
      return;
    }
    EXPECT_EQ(tagPoint(100, 100), listener.calls()[0].start);
    EXPECT_EQ(tagPoint(400, 300), listener.calls()[0].end);

    const std::string grab = ::testing::TempDir() + "annotation_x11_grab.png";
    Shell("DISPLAY=" + name + " import -window root " + grab);
    const std::string diff = Shell("compare -metric AE -fuzz 10% " + grab + " " +
                                 Goldens() + "rectangle_over_window.png null: 2>&1");
    char* end = nullptr;
    const double differing = strtod(diff.c_str(), &end);
    ASSERT_TRUE(end != diff.c_str() && (*end == '\0' || *end == '\n' ||
                                        *end == ' '))
        << "compare failed: " << diff;
    EXPECT_LT(differing, 200) << "differing pixels: " << diff;
    if (getenv("NYX_KEEP_GRABS") == nullptr)
      remove(grab.c_str());

    // Override-redirect and above; click-through in select mode is an
    // empty input shape.
    char id[32];
    snprintf(id, sizeof(id), "0x%lx", static_cast<unsigned long>(display));
    const std::string info =
        Shell("DISPLAY=" + name + " xwininfo -id " + id + " -shape");
    EXPECT_NE(std::string::npos, info.find("Override Redirect State: yes"))
        << info;
    EXPECT_NE(std::string::npos, info.find("Depth: 32")) << info;
    const std::string prop =
        Shell("DISPLAY=" + name + " xprop -id " + id + " _NET_WM_STATE");
    EXPECT_NE(std::string::npos, prop.find("_NET_WM_STATE_ABOVE")) << prop;
    capture->setCurrentType(vexo::nyx::att_mouse);
    // xwininfo shows the bounding shape only; the input shape is asked
    // for directly.
    XSync(x, False);
    int count = -1, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(x, static_cast<Window>(draw), ShapeInput, &count,
                            &ordering);
    EXPECT_EQ(0, count);
    if (rects)
      XFree(rects);
    capture->setCurrentType(vexo::nyx::att_line);
    XSync(x, False);
    rects = XShapeGetRectangles(x, static_cast<Window>(draw), ShapeInput,
                                &count, &ordering);
    EXPECT_EQ(1, count);
    if (rects)
      XFree(rects);
    capture->stop();
  }
  nyx_os::SetWindowSystem(nullptr);
  nyx_os::SetWindowPresenter(nullptr);
  presenter.reset();
  XCloseDisplay(x);
}

}  // namespace
}  // namespace rtcimp
