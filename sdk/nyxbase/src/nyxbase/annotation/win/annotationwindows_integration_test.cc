// The annotation windows on a real X server (Xvfb): a stroke drawn with
// XTest through the input window over an application window, the screen
// grabbed with ImageMagick's import and compared with a reviewed golden,
// and the windows' X properties read back with xwininfo and xprop; a
// click that falls through the overlay in select mode; the whiteboard's
// stacking, title, icon and snapshot; the toolbar strip's cursor.

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cairo.h>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/snapshot_folder.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_presenter.h"
#include "nyx_os/window_system.h"
#include "src/nyxbase/annotation/testing/recording_annotation_listener.h"
#include "src/nyxbase/annotation/testing/recording_annotation_module.h"
#include "src/nyxbase/annotation/drawtoolbar/toolbar.h"
#include "src/nyxbase/annotation/win/annotationcapturewtl.h"
#include "src/nyxbase/annotation/win/drawwindow.h"
#include "src/nyxbase/annotation/win/overlaywindows.h"

// Last: Xlib's macros (None, Bool) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace rtcimp {
namespace {

// Runs the command through the shell and returns what it wrote to standard output. Standard error
// is included only if the command itself adds 2>&1, and the exit status is dropped. A tool that
// can't start therefore gives an empty or partial string, so callers check the text they get back.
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

// Falls back to the current directory when NYX_SOURCE_ROOT is unset. The result ends in a slash,
// so a file name can be appended directly.
std::string Goldens() {
  const char* root = getenv("NYX_SOURCE_ROOT");
  return std::string(root ? root : ".") +
         "/sdk/nyxbase/src/nyxbase/annotation/win/testdata/goldens/";
}

// Runs the test thread's window messages until |done| or |ms| have passed.
template <class Done>
bool PumpUntil(Done done, int ms = 2000) {
  // The steady clock keeps the deadline right even if the wall clock is changed while waiting.
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Posted anew each round so that the loop below has a message to end on. Control then reaches
    // done() instead of waiting for more input.
    nyx_os::PostQuitWindowMessage(0);
    nyx_os::WindowMessage m;
    while (nyx_os::GetWindowMessage(&m))
      nyx_os::DispatchWindowMessage(m);
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Checks once more after the deadline, so a condition that came true during the last sleep still
  // counts.
  return done();
}

// The condition is never true, so messages are pumped for the whole time. A plain sleep would not
// do, because the annotation's windows get their messages dispatched on this same thread.
void Idle(int ms) {
  PumpUntil([] { return false; }, ms);
}

// Gives the form that xprop takes after -id, for example 255 as 0xff. The buffer holds the longest
// 64-bit value: 2 characters of prefix, 16 digits and the terminator.
std::string Hex(unsigned long id) {
  char text[32];
  snprintf(text, sizeof(text), "0x%lx", id);
  return text;
}

// A real X server with the annotation's presenter, window system and
// screen grab connected to it, and a connection of the test's own that
// plays the user (XTest) and the other programs.
class AnnotationX11Test : public ::testing::Test {
 protected:
  // The server has to run before its name is read, and every connection here uses that name. The
  // three desktop objects are handed over as raw pointers while the fixture keeps ownership, which
  // is why TearDown must take them back before deleting them.
  void SetUp() override {
    NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xprop"), "xprop");
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
    name_ = server_.name();
    x_ = XOpenDisplay(name_.c_str());
    ASSERT_NE(nullptr, x_);
    int event_base, error_base, major, minor;
    ASSERT_TRUE(
        XTestQueryExtension(x_, &event_base, &error_base, &major, &minor));
    presenter_ = nyx_os::CreateX11WindowPresenter(name_.c_str());
    windows_ = nyx_os::CreateX11WindowSystem(name_.c_str());
    graphics_ = nyx_os::CreateX11DesktopGraphics(name_.c_str());
    nyx_os::SetWindowPresenter(presenter_.get());
    nyx_os::SetWindowSystem(windows_.get());
    nyx_os::SetDesktopGraphics(graphics_.get());
  }
  // The global pointers are cleared first, so nothing can reach an object that is being deleted.
  // The objects then go in reverse order of creation, all while the server is still running.
  void TearDown() override {
    nyx_os::SetDesktopGraphics(nullptr);
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetWindowPresenter(nullptr);
    graphics_.reset();
    windows_.reset();
    presenter_.reset();
    // Still null when SetUp ended before the display was opened, since TearDown runs in that case
    // too.
    if (x_)
      XCloseDisplay(x_);
  }

  // An override-redirect white window of another program, shown on top.
  Window OtherProgramWindow(int x, int y, int width, int height,
                            long event_mask = 0) {
    const int screen = DefaultScreen(x_);
    const Window w =
        XCreateSimpleWindow(x_, DefaultRootWindow(x_), x, y, width, height, 0,
                            BlackPixel(x_, screen), WhitePixel(x_, screen));
    // Only the two fields named in the mask are read, so the rest of the structure may stay unset.
    // Override-redirect must be in place before the window is mapped, because the server looks at
    // it then.
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.event_mask = event_mask;
    XChangeWindowAttributes(x_, w, CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(x_, w);
    // Waits until the server has handled the requests. The annotation uses other connections, and
    // the window must exist for them before its id is passed on.
    XSync(x_, False);
    return w;
  }

  // Takes screen coordinates. XSync gets the fake motion to the server, and the short idle lets
  // the annotation's windows handle it before the next step.
  void PointerTo(int x, int y) {
    XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, 0);
    XSync(x_, False);
    Idle(30);
  }
  // Presses or releases button 1 wherever the pointer is, so PointerTo comes first. It pumps
  // messages afterwards for the same reason.
  void Button(bool press) {
    XTestFakeButtonEvent(x_, 1, press, 0);
    XSync(x_, False);
    Idle(30);
  }

  // xprop is a separate client and sees only what has already reached the server. The UTF-8 locale
  // makes it print a non-ASCII title as text, which the title test compares against.
  std::string Xprop(nyx_os::WindowId w, const std::string& properties) {
    return Shell("DISPLAY=" + name_ + " LC_ALL=C.UTF-8 xprop -id " +
                 Hex(static_cast<unsigned long>(w)) + " " + properties);
  }

  // Top-level windows of the screen, bottom first, of those in |among|.
  std::vector<unsigned long> Stacking(const std::vector<unsigned long>& among) {
    // XQueryTree lists children from bottom to top, and the result keeps that order whatever the
    // order of |among|. Comparing the result with the list passed in thus checks both that every
    // window is there and that they are stacked as listed; windows not listed are ignored.
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> out;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children,
                    &count))
      return out;
    for (unsigned i = 0; i < count; ++i) {
      for (unsigned long w : among) {
        if (children[i] == w)
          out.push_back(w);
      }
    }
    if (children)
      XFree(children);
    return out;
  }

  // Declared first so that it is destroyed last, after anything that may still be connected to it.
  nyx_os::XvfbServer server_;
  std::string name_;
  Display* x_ = nullptr;
  std::unique_ptr<nyx_os::WindowPresenter> presenter_;
  std::unique_ptr<nyx_os::WindowSystem> windows_;
  std::unique_ptr<nyx_os::DesktopGraphics> graphics_;
  // The captures are locals of the test bodies and are given pointers to these two, which outlive
  // them as fixture members.
  RecordingAnnotationModule module_;
  RecordingAnnotationListener listener_;
};

TEST_F(AnnotationX11Test, StrokeThroughTheInputWindowMatchesTheGolden) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("import"), "import (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("compare"),
                   "compare (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("xwininfo"), "xwininfo");
  Display* x = x_;
  const std::string& name = name_;
  const int screen = DefaultScreen(x);

  // The application window the annotation lies over: white, 600 x 400.
  const Window app = OtherProgramWindow(100, 100, 600, 400);
  {
    RecordingAnnotationModule& module = module_;
    RecordingAnnotationListener& listener = listener_;
    std::unique_ptr<AnnotationCapture> capture(
        AnnotationCapture::create(&module, false, false, nullptr));
    auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
    capture->setListener(&listener);
    ASSERT_EQ(0, capture->setApplicationWindow(vexo::nyx::WindowId(app), false));
    ASSERT_EQ(0, capture->start());
    const nyx_os::WindowId display = wtl->display_window()->hwnd();
    const nyx_os::WindowId draw = wtl->draw_window()->hwnd();
    // The display window must lie over the application window before any input is sent, or the
    // stroke could start before the overlay is in place.
    ASSERT_TRUE(PumpUntil([&] {
      nyx_os::Rect r;
      return nyx_os::GetWindowScreenRect(display, &r) && r.left == 100 &&
             r.top == 100;
    }));
    // Colour, width and fill all show in the golden image, so changing one of them calls for a new
    // golden.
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
    // The last step, i = 10, lands on (200 + 300, 200 + 200) = (500, 400). Pumping after each step
    // lets the input window follow the drag as a series of moves rather than one jump.
    for (int i = 1; i <= 10; ++i) {
      XTestFakeMotionEvent(x, screen, 200 + 30 * i, 200 + 20 * i, 0);
      XSync(x, False);
      PumpUntil([] { return false; }, 30);
    }
    XTestFakeButtonEvent(x, 1, False, 0);
    XSync(x, False);
    // Waits for two listener calls, though only the first one's points are checked below.
    const bool drawn = PumpUntil([&] { return listener.calls().size() >= 2; });
    // On a timeout, reports the window under the pointer next to the input window's id, along with
    // the whole window tree. That tells whether the stroke went to some other window.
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
    // The listener gets points relative to the application window at (100, 100): screen (200, 200)
    // becomes (100, 100), and (500, 400) becomes (400, 300).
    EXPECT_EQ(tagPoint(100, 100), listener.calls()[0].start);
    EXPECT_EQ(tagPoint(400, 300), listener.calls()[0].end);

    const std::string grab = ::testing::TempDir() + "annotation_x11_grab.png";
    Shell("DISPLAY=" + name + " import -window root " + grab);
    // compare prints its metric on standard error, hence the redirection, and null: discards the
    // difference image. AE counts the pixels that differ by more than the fuzz.
    const std::string diff = Shell("compare -metric AE -fuzz 10% " + grab + " " +
                                 Goldens() + "rectangle_over_window.png null: 2>&1");
    char* end = nullptr;
    // Tells a count from an error message. For "12 (0.1)" parsing stops at the space and gives 12;
    // for a message that starts with a word nothing is parsed, end stays at the start, and the
    // assertion shows the text.
    const double differing = strtod(diff.c_str(), &end);
    ASSERT_TRUE(end != diff.c_str() && (*end == '\0' || *end == '\n' ||
                                        *end == ' '))
        << "compare failed: " << diff;
    // Leaves room for small rendering differences, out of the 600 x 400 = 240000 pixels of the
    // application window alone.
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
    // Depth 32 gives the window an alpha channel beside its 24 colour bits, which a see-through
    // overlay needs.
    EXPECT_NE(std::string::npos, info.find("Depth: 32")) << info;
    const std::string prop =
        Shell("DISPLAY=" + name + " xprop -id " + id + " _NET_WM_STATE");
    EXPECT_NE(std::string::npos, prop.find("_NET_WM_STATE_ABOVE")) << prop;
    capture->setCurrentType(vexo::nyx::att_mouse);
    // xwininfo shows the bounding shape only; the input shape is asked
    // for directly.
    XSync(x, False);
    // Starts at -1 so that a count never written can't pass for an empty shape.
    int count = -1, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(x, static_cast<Window>(draw), ShapeInput, &count,
                            &ordering);
    EXPECT_EQ(0, count);
    if (rects)
      XFree(rects);
    // Choosing a drawing tool again must bring the input region back, as a single rectangle.
    capture->setCurrentType(vexo::nyx::att_line);
    XSync(x, False);
    rects = XShapeGetRectangles(x, static_cast<Window>(draw), ShapeInput,
                                &count, &ordering);
    EXPECT_EQ(1, count);
    if (rects)
      XFree(rects);
    capture->stop();
  }
}

TEST_F(AnnotationX11Test, InSelectModeAClickFallsThroughTheOverlay) {
  const Window app = OtherProgramWindow(100, 100, 600, 400, ButtonPressMask);
  std::unique_ptr<AnnotationCapture> capture(
      AnnotationCapture::create(&module_, true, true, nullptr));
  auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
  capture->setListener(&listener_);
  ASSERT_EQ(0, capture->setApplicationWindow(vexo::nyx::WindowId(app), false));
  ASSERT_EQ(0, capture->start());
  const nyx_os::WindowId display = wtl->display_window()->hwnd();
  ASSERT_TRUE(PumpUntil([&] {
    nyx_os::Rect r;
    return nyx_os::GetWindowScreenRect(display, &r) && r.left == 100 &&
           r.top == 100;
  }));
  // The overlay lies above the program's window, the toolbar that the
  // input window owns over all.
  const std::vector<unsigned long> overlay = {
      app, static_cast<unsigned long>(display),
      static_cast<unsigned long>(wtl->draw_window()->hwnd()),
      static_cast<unsigned long>(wtl->input_window()),
      static_cast<unsigned long>(wtl->toolbar_window()->hwnd())};
  // The list is written bottom first, so equality also proves that all five windows are on the
  // screen.
  EXPECT_EQ(overlay, Stacking(overlay));

  // Takes every queued press on the program's window without blocking and says whether there was
  // one. It consumes what it finds, so a second call returns false until a new click arrives.
  const auto pressed_on_app = [&] {
    XEvent e;
    bool any = false;
    while (XCheckWindowEvent(x_, app, ButtonPressMask, &e))
      any = true;
    return any;
  };
  // Gives the child of the root window that holds the pointer. The test relies on the server
  // passing over a window whose input shape is empty, so in select mode the answer is the
  // program's window.
  const auto window_under_pointer = [&] {
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &rx, &ry, &wx,
                  &wy, &mask);
    return child;
  };
  // Select mode comes twice, to show that click-through returns after a drawing tool has taken it
  // away.
  const struct {
    vexo::nyx::AnnotationToolType tool;
    bool through;
  } modes[] = {{vexo::nyx::att_mouse, true},
               {vexo::nyx::att_line, false},
               {vexo::nyx::att_mouse, true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.tool);
    capture->setCurrentType(m.tool);
    XSync(x_, False);
    // Adding the tool's value to x gives different tools different points, so the pointer really
    // moves from one round to the next.
    PointerTo(300 + m.tool, 300);
    EXPECT_EQ(m.through, window_under_pointer() == app);
    // Empties the queue, so a press left from an earlier round isn't counted for this one.
    pressed_on_app();
    Button(true);
    Button(false);
    XSync(x_, False);
    // An expected press ends the wait as soon as it arrives. Its absence can only be shown by
    // waiting out the full time, so that case is kept to 200 ms.
    EXPECT_EQ(m.through, PumpUntil(pressed_on_app, m.through ? 2000 : 200));
  }
  capture->stop();
}

// A whiteboard of the screen's size: its overlay stacks over it in the
// order display, drawing, input, toolbar, comes back over a window that
// was raised meanwhile, and the input window is topmost; one smaller by
// more than 5 pixels is not.
TEST_F(AnnotationX11Test, BoardOverlayStacksOverTheBoardAndFollowsTheFivePixelRule) {
  // On a 1280 x 720 screen the second board is exactly 5 pixels short both ways (1280 - 1275, 720
  // - 715) and still counts. The third is 6 short in width alone, which is enough to fail.
  const struct {
    int width, height;
    bool above;
  } boards[] = {{1280, 720, true}, {1275, 715, true}, {1274, 720, false}};
  for (const auto& b : boards) {
    SCOPED_TRACE(testing::Message() << b.width << "x" << b.height);
    std::unique_ptr<AnnotationCapture> capture(
        AnnotationCapture::create(&module_, true, true, nullptr));
    auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
    capture->setListener(&listener_);
    // The board appears 50 pixels right of and below the position given, as in the snapshot test,
    // where (100, 50) leads to (150, 100). Passing -50 thus puts it at the screen's origin.
    const vexo::nyx::WindowId board =
        wtl->CreateWhiteBoardWnd(-50, -50, b.width, b.height,
                                 vexo::nyx::WindowId());
    ASSERT_NE(0u, board.id());
    ASSERT_EQ(0, capture->setApplicationWindow(board, true));
    ASSERT_EQ(0, capture->start());
    ASSERT_NE(nullptr, wtl->toolbar_window());
    const nyx_os::WindowId input = wtl->input_window();
    const std::vector<unsigned long> expected = {
        static_cast<unsigned long>(board.id()),
        static_cast<unsigned long>(wtl->display_window()->hwnd()),
        static_cast<unsigned long>(wtl->draw_window()->hwnd()),
        static_cast<unsigned long>(input),
        static_cast<unsigned long>(wtl->toolbar_window()->hwnd())};
    // Compares presence with the expected value, so for the smallest board it requires that the
    // state is absent.
    const auto state_is = [&](bool above) {
      XSync(x_, False);
      return (Xprop(input, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") !=
              std::string::npos) == above;
    };
    EXPECT_TRUE(PumpUntil([&] { return state_is(b.above); }))
        << Xprop(input, "_NET_WM_STATE");

    std::vector<unsigned long> with_other = expected;
    // The new window is raised over everything, but the expected list has it right above the
    // board. The check therefore passes only once all four overlay windows have come back over it.
    const Window other = OtherProgramWindow(0, 0, 200, 200);
    with_other.insert(with_other.begin() + 1, other);
    // Moves the board one pixel to the right and keeps its size, since the rectangle's right edge
    // moves along with its left.
    nyx_os::MoveWindow(board.id(),
                       nyx_os::Rect{1, 0, 1 + b.width, b.height});
    EXPECT_TRUE(PumpUntil([&] { return Stacking(with_other) == with_other; }))
        << "stacking wrong";
    // Asked again because moving and restacking must not change whether the input window is
    // topmost.
    EXPECT_TRUE(state_is(b.above));
    // The server lives on through the loop, so this window would otherwise still be there in the
    // next round.
    XDestroyWindow(x_, other);
    capture->stop();
  }
}

TEST_F(AnnotationX11Test, BoardTitleAndProgramIconReachTheWindowManager) {
  // A 2 x 1 icon: opaque green, then red at half alpha.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
  cairo_surface_flush(s);
  // Cairo stores ARGB32 premultiplied: full red at alpha 0x80 is written as 0x80800000. Because
  // the pixels are written directly, the surface is flushed before and marked dirty after.
  uint32_t* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  p[0] = 0xFF00FF00u;
  p[1] = 0x80800000u;
  cairo_surface_mark_dirty(s);
  const std::string icon = ::testing::TempDir() + "x11_program_icon.png";
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_write_to_png(s, icon.c_str()));
  cairo_surface_destroy(s);
  // Set before the board is created, because the board's icon property is read right after
  // creation.
  nyx_os::SetProgramIconFile(icon);

  std::unique_ptr<AnnotationCapture> capture(
      AnnotationCapture::create(&module_, false, false, nullptr));
  auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
  const vexo::nyx::WindowId board =
      wtl->CreateWhiteBoardWnd(100, 100, 400, 300, vexo::nyx::WindowId());
  ASSERT_NE(0u, board.id());
  XSync(x_, False);
  std::string props = Xprop(board.id(), "WM_NAME _NET_WM_NAME _NET_WM_ICON");
  EXPECT_NE(std::string::npos, props.find("WM_NAME(STRING) = \"Whiteboard\""))
      << props;
  EXPECT_NE(std::string::npos,
            props.find("_NET_WM_NAME(UTF8_STRING) = \"Whiteboard\""))
      << props;
  // Width, height, then the pixels as 0xAARRGGBB, not premultiplied.
  const std::string raw = Shell("DISPLAY=" + name_ + " xprop -id " +
                                Hex(static_cast<unsigned long>(board.id())) +
                                " -f _NET_WM_ICON 32c '$0+\n' _NET_WM_ICON");
  // The format option makes xprop print the raw numbers. The expected text is "2, 1, 4278255360,
  // 2164195328"; the last value is 0x80FF0000, as the half-transparent red is 0xFF again once the
  // alpha is divided out.
  EXPECT_NE(std::string::npos,
            raw.find("2, 1, " + std::to_string(0xFF00FF00u) + ", " +
                     std::to_string(0x80FF0000u)))
      << raw;

  // The three escaped bytes are one UTF-8 character that the Latin-1 STRING type can't hold.
  // WM_NAME is therefore expected to change its type to UTF8_STRING, where the plain title above
  // used STRING.
  wtl->SetWhiteBoardTitle(board, "Board \xe4\xbc\x9a");
  XSync(x_, False);
  props = Xprop(board.id(), "WM_NAME _NET_WM_NAME");
  EXPECT_NE(std::string::npos,
            props.find("_NET_WM_NAME(UTF8_STRING) = \"Board \xe4\xbc\x9a\""))
      << props;
  EXPECT_NE(std::string::npos, props.find("WM_NAME(UTF8_STRING)")) << props;
  // The window named need not be the board.
  const Window app = OtherProgramWindow(600, 100, 100, 100);
  wtl->SetWhiteBoardTitle(vexo::nyx::WindowId(app), "Notes");
  XSync(x_, False);
  props = Xprop(app, "WM_NAME");
  EXPECT_NE(std::string::npos, props.find("WM_NAME(STRING) = \"Notes\""))
      << props;
  // The icon file is a process-wide setting, so it is cleared before the file is deleted and later
  // tests run.
  nyx_os::SetProgramIconFile("");
  remove(icon.c_str());
}

TEST_F(AnnotationX11Test, TheToolbarStripShowsTheMoveCursor) {
  int event_base, error_base;
  ASSERT_TRUE(XFixesQueryExtension(x_, &event_base, &error_base));
  std::unique_ptr<AnnotationCapture> capture(
      AnnotationCapture::create(&module_, true, true, nullptr));
  auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
  capture->setListener(&listener_);
  const vexo::nyx::WindowId board =
      wtl->CreateWhiteBoardWnd(-50, -50, 1280, 720, vexo::nyx::WindowId());
  ASSERT_EQ(0, capture->setApplicationWindow(board, true));
  ASSERT_EQ(0, capture->start());
  // Gives the toolbar time to settle before its rectangle is read, since the points below are
  // counted from that rectangle.
  Idle(100);
  nyx_os::Rect bar;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(wtl->toolbar_window()->hwnd(), &bar));
  // Moves the pointer and returns the hot spot of the cursor then shown, which stands in for the
  // cursor's identity. Without an image it stays (-1, -1); if that happened each time, the test
  // would fail, as it needs two different values.
  const auto cursor_at = [&](int x, int y) {
    PointerTo(x, y);
    XSync(x_, False);
    XFixesCursorImage* image = XFixesGetCursorImage(x_);
    std::pair<int, int> hot(-1, -1);
    if (image) {
      hot = {image->xhot, image->yhot};
      XFree(image);
    }
    return hot;
  };
  // All three points lie 30 pixels below the bar's top. The strip is at 10 pixels from the left
  // edge, while 50 and 104 are past it, so the last one checks that the move cursor goes away
  // again.
  const auto over_button = cursor_at(bar.left + 50, bar.top + 30);
  const auto over_strip = cursor_at(bar.left + 10, bar.top + 30);
  const auto back = cursor_at(bar.left + 104, bar.top + 30);
  // The move cursor's hot spot is its centre, the arrow's its tip.
  EXPECT_NE(over_button, over_strip);
  EXPECT_GT(over_strip.first, over_button.first);
  EXPECT_EQ(over_button, back);
  capture->stop();
}

TEST_F(AnnotationX11Test, BoardSnapshotIsTheScreenAreaAsABmp) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("identify"),
                   "identify (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("import"), "import (imagemagick)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("compare"),
                   "compare (imagemagick)");
  // tzset makes the C library take up the new TZ. With the fixed clock set below, local time no
  // longer depends on the machine or the moment.
  setenv("TZ", "UTC", 1);
  tzset();
  nyx_os::SetSnapshotFolder(::testing::TempDir());
  std::unique_ptr<AnnotationCapture> capture(
      AnnotationCapture::create(&module_, false, false, nullptr));
  auto* wtl = static_cast<AnnotationCaptureWTL*>(capture.get());
  capture->setListener(&listener_);
  wtl->SetWallClockForTesting([]() -> time_t { return 1772546709; });
  // An 800 x 600 board at (150, 100).
  const vexo::nyx::WindowId board =
      wtl->CreateWhiteBoardWnd(100, 50, 800, 600, vexo::nyx::WindowId());
  wtl->SetWhiteBoardTitle(board, "Board");
  ASSERT_EQ(0, capture->setApplicationWindow(board, true));
  ASSERT_EQ(0, capture->start());
  Idle(100);
  capture->setLineColor(255, 0, 0, 255);
  capture->setLineWidth(6);
  capture->setCurrentType(vexo::nyx::att_rectangle);
  // A rectangle from board point (100, 100) to (400, 300).
  PointerTo(250, 200);
  Button(true);
  // Ends at screen (550, 400), which is board point (400, 300) once the board's origin (150, 100)
  // is subtracted.
  for (int i = 1; i <= 10; ++i)
    PointerTo(250 + 30 * i, 200 + 20 * i);
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return listener_.calls().size() >= 2; }));
  Idle(100);

  // Drops what was reported so far, so that the single report expected below can only come from
  // save().
  module_.Take();
  EXPECT_EQ(0, capture->save());
  const std::vector<std::string> reported = module_.Take();
  ASSERT_EQ(1u, reported.size());
  // The file name is the text after the last space. If there were no space, rfind's npos plus 1
  // would wrap to 0 and give the whole report, and the next check would fail.
  const std::string name = reported[0].substr(reported[0].rfind(' ') + 1);
  EXPECT_EQ("OnSaveBmpResult 0 " + name, reported[0]);
  const std::string path = ::testing::TempDir() + "/" + name;
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f) << path;
  // Larger than the expected file, so one that is too long shows up in the size check instead of
  // being cut to fit. The right size is 54 header bytes + 800 x 600 x 4 = 1920054.
  std::vector<uint8_t> bmp(2000000);
  bmp.resize(fread(bmp.data(), 1, bmp.size(), f));
  fclose(f);
  EXPECT_EQ(1920054u, bmp.size());
  EXPECT_EQ("BMP3 800 600\n",
            Shell("identify -format '%m %w %h\\n' " + path + " 2>&1"));
  // Unpacks the two headers, 14 + 40 bytes, little-endian and without padding. The positive height
  // of 600 means that rows are stored bottom first, which the pixel lookup below relies on.
  EXPECT_EQ("BM 1920054 0 0 54 40 800 600 1 32 0 1920000 0 0 0 0\n",
            Shell("/usr/bin/python3 -c \"import struct,sys; "
                  "h=struct.unpack('<2sIHHIIiiHHIIiiII', open(sys.argv[1],'rb')"
                  ".read(54)); print(h[0].decode(), *h[1:])\" " + path));
  // The left edge of the rectangle, half way down, is red, its inside is
  // not; rows are stored bottom first.
  ASSERT_EQ(1920054u, bmp.size());
  // Points at the blue, green, red and fourth byte of a board pixel, with y counted from the top.
  // For (100, 200) the row is 599 - 200 = 399, so the offset is 54 + (399 * 800 + 100) * 4 =
  // 1277254. Needs x below 800 and y below 600.
  const auto pixel = [&](int x, int y) {
    return &bmp[54 + (static_cast<size_t>(599 - y) * 800 + x) * 4];
  };
  int reddest = 0;
  // The range spans the 6 pixel wide line around x = 100 with some background on either side. Blue
  // and green must be low at every point, but only the reddest one has to show the line, so its
  // exact edges don't matter.
  for (int x = 96; x <= 104; ++x) {
    const uint8_t* p = pixel(x, 200);
    EXPECT_LT(p[0], 40);
    EXPECT_LT(p[1], 40);
    reddest = std::max<int>(reddest, p[2]);
  }
  EXPECT_GT(reddest, 100);
  // The middle of the rectangle, (100 + 400) / 2 by (100 + 300) / 2. No red here means that the
  // shape is outlined, not filled with the line colour.
  EXPECT_LT(pixel(250, 200)[2], 40);
  EXPECT_LT(pixel(100, 400)[2], 40);  // below the rectangle
  // And the whole file is what the screen shows there.
  const std::string grab = ::testing::TempDir() + "x11_board_grab.png";
  Shell("DISPLAY=" + name_ + " import -window root -crop 800x600+150+100 +repage " +
        grab);
  const std::string diff =
      Shell("compare -metric AE -fuzz 2% " + path + " " + grab + " null: 2>&1");
  // Only the count before the first space or newline is compared, so "0 (0)" passes as "0". Unlike
  // the golden comparison, not one pixel may differ beyond the fuzz.
  EXPECT_EQ("0", diff.substr(0, diff.find_first_of(" \n"))) << diff;
  // Setting NYX_KEEP_GRABS leaves both the grab and the snapshot in place for a look after a
  // failure.
  if (getenv("NYX_KEEP_GRABS") == nullptr) {
    remove(grab.c_str());
    remove(path.c_str());
  }
  capture->stop();
  // The snapshot folder is process-wide as well, so it is cleared for the tests that follow.
  nyx_os::SetSnapshotFolder("");
}

}  // namespace
}  // namespace rtcimp
