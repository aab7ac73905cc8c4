// The X11 desktop graphics against a real server (Xvfb): a window of known
// colour on the screen copy, its own image while covered, the exclusion of
// a window, the monitors and the cursor.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/desktop_graphics.h"
// After gtest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"

namespace nyx_os {
namespace {

struct Image {
  Image(int w, int h) : pixels(static_cast<size_t>(w) * h) {
    target.data = reinterpret_cast<uint8_t*>(pixels.data());
    target.width = w;
    target.height = h;
    target.stride = w * 4;
  }
  uint32_t at(int x, int y) const { return pixels[y * target.width + x]; }
  std::vector<uint32_t> pixels;
  DrawingTarget target;
};

class X11DesktopGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(nullptr); }
  void Start(const char* without_extension) {
    NYX_REQUIRE_TOOL(XvfbServer::Available(), "Xvfb");
    std::string error;
    ASSERT_TRUE(server_.Start(&error, -1, "1280x720x24", without_extension))
        << error;
    display_ = XOpenDisplay(server_.name().c_str());
    ASSERT_TRUE(display_);
    graphics_ = CreateX11DesktopGraphics(server_.name().c_str());
  }
  void TearDown() override {
    graphics_.reset();
    if (display_)
      XCloseDisplay(display_);
  }

  // A mapped top-level window filled with |rgb|.
  Window MakeWindow(int x, int y, int w, int h, unsigned long rgb) {
    XSetWindowAttributes a;
    a.background_pixel = rgb;
    a.override_redirect = False;
    Window win = XCreateWindow(display_, DefaultRootWindow(display_), x, y, w,
                               h, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel, &a);
    XMapRaised(display_, win);
    XSync(display_, False);
    return win;
  }

  XvfbServer server_;
  Display* display_ = nullptr;
  std::unique_ptr<DesktopGraphics> graphics_;
};

TEST_F(X11DesktopGraphicsTest, CopiesScreenWindowsAndLeavesExcludedOut) {
  Rect screen = graphics_->GetVirtualScreenRect();
  EXPECT_EQ(1280, screen.width());
  EXPECT_EQ(720, screen.height());
  DisplayDevice device;
  ASSERT_TRUE(graphics_->GetDisplayDevice(0, &device));
  EXPECT_EQ(1280, device.rect.width());
  EXPECT_FALSE(graphics_->GetDisplayDevice(5, &device));

  // A known background under everything else.
  MakeWindow(0, 0, 400, 300, 0x00ff00);
  Window red = MakeWindow(100, 100, 200, 100, 0xff0000);
  Window blue = MakeWindow(250, 150, 100, 100, 0x0000ff);

  Image image(400, 300);
  Rect area{0, 0, 400, 300};
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, image.target));
  EXPECT_EQ(0xffff0000u, image.at(150, 120));
  EXPECT_EQ(0xff0000ffu, image.at(260, 160));

  // Composed without the red window: the background shows where it was,
  // from its edge to where blue covers it; blue stays.
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {red}, image.target));
  for (auto [x, y] : {std::pair{100, 100}, {150, 120}, {249, 199}, {299, 149}})
    EXPECT_EQ(0xff00ff00u, image.at(x, y)) << x << "," << y;
  EXPECT_EQ(0xff0000ffu, image.at(260, 160));
  EXPECT_EQ(0xff00ff00u, image.at(99, 99));
  // Both excluded: the background shows under both, never black.
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {red, blue}, image.target));
  EXPECT_EQ(0xff00ff00u, image.at(150, 120));
  EXPECT_EQ(0xff00ff00u, image.at(260, 160));
  EXPECT_EQ(0xff00ff00u, image.at(340, 240));
  // Still right on a copy where the screen did not change.
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {red}, image.target));
  EXPECT_EQ(0xff00ff00u, image.at(150, 120));

  // Its own image shows red even where blue covers it.
  Image own(200, 100);
  ASSERT_TRUE(graphics_->CopyWindow(red, 0, 0, true, own.target));
  EXPECT_EQ(0xffff0000u, own.at(10, 10));
  EXPECT_EQ(0xffff0000u, own.at(170, 70));
  ASSERT_TRUE(graphics_->CopyWindow(red, 0, 0, false, own.target));
  EXPECT_EQ(0xff0000ffu, own.at(170, 70));

  EXPECT_EQ(blue, graphics_->WindowFromPoint(260, 160));
  EXPECT_EQ(red, graphics_->WindowFromPoint(110, 110));

  // A rectangle off the screen or of the wrong size fails cleanly.
  EXPECT_FALSE(graphics_->CopyScreen({0, 0, 10, 10}, true, {}, image.target));
  EXPECT_FALSE(graphics_->CopyWindow(0x1fffff00, 0, 0, true, own.target));
}

// Buffers named by a content id get only the damaged parts written again:
// each must still equal a whole copy, and the changes reported against the
// previous buffer must cover what was drawn.
TEST_F(X11DesktopGraphicsTest, KeptBuffersMatchWholeCopiesAndReportChanges) {
  Rect area{0, 0, 640, 480};
  Image a(640, 480), b(640, 480), whole(640, 480);
  a.target.content_id = 1;
  b.target.content_id = 2;
  ScreenChanges changes;
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, a.target));
  b.target.previous_content_id = 1;
  b.target.changes = &changes;
  a.target.previous_content_id = 2;
  a.target.changes = &changes;
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, b.target));
  EXPECT_TRUE(changes.known);
  EXPECT_TRUE(changes.rects.empty());

  struct Step {
    int x, y, w, h;
    unsigned long rgb;
  } steps[] = {{10, 20, 50, 40, 0xff0000},
               {600, 400, 100, 100, 0x00ff00},  // partly off the area
               {30, 30, 5, 5, 0x0000ff},
               {700, 10, 20, 20, 0xffffff}};  // outside the area
  Image* next = &a;
  for (const Step& step : steps) {
    MakeWindow(step.x, step.y, step.w, step.h, step.rgb);
    ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, next->target));
    ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, whole.target));
    EXPECT_EQ(whole.pixels, next->pixels) << step.x;
    // And the whole copy is the screen as the server has it now.
    XImage* truth = XGetImage(display_, DefaultRootWindow(display_), 0, 0, 640,
                              480, AllPlanes, ZPixmap);
    ASSERT_TRUE(truth);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x)
        wrong += (XGetPixel(truth, x, y) | 0xff000000u) != whole.at(x, y);
    }
    XDestroyImage(truth);
    EXPECT_EQ(0, wrong) << step.x;
    ASSERT_TRUE(changes.known);
    Rect drawn{std::min(step.x, 640), std::min(step.y, 480),
               std::min(step.x + step.w, 640), std::min(step.y + step.h, 480)};
    // Only about what was drawn: a little around it at most.
    int64_t reported = 0;
    for (const Rect& r : changes.rects)
      reported += static_cast<int64_t>(r.width()) * r.height();
    EXPECT_LE(reported,
              static_cast<int64_t>(drawn.width() + 16) * (drawn.height() + 16))
        << step.x;
    for (int y = drawn.top; y < drawn.bottom; ++y) {
      for (int x = drawn.left; x < drawn.right; ++x) {
        bool covered = false;
        for (const Rect& r : changes.rects)
          covered |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        ASSERT_TRUE(covered) << x << "," << y;
      }
    }
    next = next == &a ? &b : &a;
  }
  // An excluded window makes the copy composed: nothing is known after.
  Window top = MakeWindow(5, 5, 20, 20, 0x123456);
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {top}, next->target));
  EXPECT_FALSE(changes.known);
  next = next == &a ? &b : &a;
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, next->target));
  ASSERT_TRUE(graphics_->CopyScreen(area, true, {}, whole.target));
  EXPECT_EQ(whole.pixels, next->pixels);
  EXPECT_FALSE(changes.known);
}

class X11DesktopGraphicsNoCompositeTest : public X11DesktopGraphicsTest {
 protected:
  void SetUp() override { Start("Composite"); }
};

TEST_F(X11DesktopGraphicsNoCompositeTest, BlacksOutExcludedWindows) {
  MakeWindow(0, 0, 400, 300, 0x00ff00);
  Window red = MakeWindow(100, 100, 200, 100, 0xff0000);
  MakeWindow(250, 150, 100, 100, 0x0000ff);
  Image image(400, 300);
  ASSERT_TRUE(
      graphics_->CopyScreen({0, 0, 400, 300}, true, {red}, image.target));
  EXPECT_EQ(0xff000000u, image.at(150, 120));
  EXPECT_EQ(0xff000000u, image.at(299, 149));
  EXPECT_EQ(0xff0000ffu, image.at(260, 160));
  EXPECT_EQ(0xff00ff00u, image.at(99, 99));
}

TEST_F(X11DesktopGraphicsTest, CursorThroughXFixes) {
  XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 321,
               123);
  XSync(display_, False);
  CursorState state;
  ASSERT_TRUE(graphics_->GetCursorState(&state));
  EXPECT_EQ(321, state.x);
  EXPECT_EQ(123, state.y);
  CursorBitmaps shape;
  ASSERT_TRUE(graphics_->GetCursorBitmaps(state.shape_id, &shape));
  EXPECT_GT(shape.width, 0);
  EXPECT_TRUE(shape.premultiplied);
  EXPECT_EQ(static_cast<size_t>(shape.width) * shape.height * 4,
            shape.color.size());
  EXPECT_FALSE(graphics_->LoadMagnifier());
}

}  // namespace
}  // namespace nyx_os
