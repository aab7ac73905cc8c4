// The window capturer and the cropping window capturer over the virtual
// desktop.

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/desktop_capture/cropping_window_capturer.h"
#include "webrtc/modules/desktop_capture/desktop_and_cursor_composer.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"
#include "webrtc/modules/desktop_capture/window_capturer_win.h"

namespace webrtc {
namespace {

// Records what the capturers deliver. It offers no shared memory, so frames have to bring their
// own.
class Collector : public DesktopCapturer::Callback {
 public:
  SharedMemory* CreateSharedMemory(size_t) override { return nullptr; }
  void OnWindowImage(WindowId window, void* dc) override {
    ++images;
    image_window = window;
    auto* target = static_cast<nyx_os::DrawingTarget*>(dc);
    image_width = target->width;
    // The pixel is read before the mark goes in, so a test can tell the window's own image from
    // what the hook drew over it.
    memcpy(&image_first_pixel, target->data, 4);
    // The annotation layer draws here; the frame must show it.
    uint32_t mark = 0xff00ff00;
    if (draw)
      memcpy(target->data, &mark, 4);
  }
  void OnCaptureCompleted(DesktopFrame* frame) override {
    ++frames;
    // The callback owns the frame. A failed capture passes null, which empties last and lets tests
    // check for failure.
    last.reset(frame);
  }
  uint32_t PixelAt(int x, int y) const {
    uint32_t v;
    // Four bytes are read as one number, with the first byte lowest on a little-endian machine: 11
    // 22 33 ff reads as 0xff332211. A frame must be present.
    memcpy(&v, last->GetFrameDataAtPos(DesktopVector(x, y)), 4);
    return v;
  }
  int frames = 0;
  int images = 0;
  bool draw = false;
  WindowId image_window = 0;
  int image_width = 0;
  uint32_t image_first_pixel = 0;
  std::unique_ptr<DesktopFrame> last;
};

class WindowCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One virtual desktop plays both roles, so a change to a window shows up in its list entry and
    // in its pixels alike.
    nyx_os::SetWindowSystem(&desktop_);
    nyx_os::SetDesktopGraphics(&desktop_);
    // This display lies left of the origin, so desktop coordinates and positions inside the whole
    // desktop's image differ by 200.
    desktop_.AddDisplay({-200, 0, 0, 200});
    desktop_.AddDisplay({0, 0, 400, 300});
    desktop_.set_background(0x202020);
  }
  void TearDown() override {
    // The globals must not outlive desktop_, which dies with the fixture.
    nyx_os::SetWindowSystem(nullptr);
    nyx_os::SetDesktopGraphics(nullptr);
  }
  // The process id must not be the test's own, or the capturer would leave the window out of its
  // list. A later window lies above the earlier ones.
  nyx_os::WindowId Add(const nyx_os::Rect& rect, uint32_t color,
                       uint32_t process, const std::u16string& title = u"t") {
    nyx_os::VirtualWindowSystem::Window w;
    w.title = title;
    w.rect = rect;
    w.process_id = process;
    nyx_os::WindowId id = desktop_.AddWindow(w);
    nyx_os::VirtualDesktop::WindowLook look;
    look.color = color;
    desktop_.SetWindowLook(id, look);
    return id;
  }
  void SetIconic(nyx_os::WindowId id, bool iconic) {
    nyx_os::VirtualWindowSystem::Window w;
    // The whole record is read and written back so that the other properties survive.
    desktop_.GetWindow(id, &w);
    w.iconic = iconic;
    desktop_.SetWindow(id, w);
  }

  nyx_os::VirtualDesktop desktop_;
  Collector collector_;
};

TEST_F(WindowCaptureTest, ListSelectMinimisedAndMaximised) {
  nyx_os::WindowId a = Add({10, 10, 110, 60}, 0x0000ff, 500, u"Notes");
  Add({0, 0, 5, 5}, 0, 501, u"");  // no title: not listed
  nyx_os::WindowId b = Add({20, 20, 60, 60}, 0xff0000, 502, u"Caf\u00e9");
  WindowCapturerWin capturer;
  WindowCapturer::WindowList list;
  ASSERT_TRUE(capturer.GetWindowList(&list));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(static_cast<WindowId>(b), list[0].id);  // topmost first
  // The accented letter U+00E9 takes two bytes in UTF-8: 0xc0 | 3 = c3 and 0x80 | 0x29 = a9.
  EXPECT_EQ("Caf\xc3\xa9", list[0].title);
  EXPECT_EQ("Notes", list[1].title);

  capturer.Start(&collector_);
  ASSERT_TRUE(capturer.SelectWindow(static_cast<WindowId>(a)));
  EXPECT_TRUE(capturer.BringSelectedWindowToFront());
  EXPECT_EQ(a, desktop_.foreground_window());
  // Selecting set the previous size to zero, so this capture cannot take the cheaper copy.
  capturer.Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  EXPECT_EQ(100, collector_.last->size().width());
  // The first capture asks the window to draw itself: covered parts too.
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(30, 30));
  EXPECT_TRUE(collector_.last->updated_region().Equals(
      DesktopRegion(DesktopRect::MakeWH(100, 50))));
  EXPECT_EQ(1, collector_.images);
  EXPECT_EQ(static_cast<WindowId>(a), collector_.image_window);

  SetIconic(a, true);
  // A refused selection keeps the earlier one, so the next capture still aims at this window and
  // meets the minimised case.
  EXPECT_FALSE(capturer.SelectWindow(static_cast<WindowId>(a)));
  capturer.Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  EXPECT_EQ(1, collector_.last->size().width());
  EXPECT_EQ(1, collector_.last->size().height());
  // Zero in all four bytes, alpha included.
  EXPECT_EQ(0u, collector_.PixelAt(0, 0));
  SetIconic(a, false);

  // Maximised: the frame borders on the left, right and bottom go.
  nyx_os::VirtualDesktop::WindowLook look = desktop_.GetWindowLook(a);
  look.maximized = true;
  desktop_.SetWindowLook(a, look);
  desktop_.set_frame_size(4, 3);
  capturer.Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  // 100 - 4 - 4 = 92 across and 50 - 3 = 47 down, as the top edge is not trimmed.
  EXPECT_EQ(92, collector_.last->size().width());
  EXPECT_EQ(47, collector_.last->size().height());

  // A closed window gives nothing.
  desktop_.RemoveWindow(a);
  capturer.Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);
}

TEST_F(WindowCaptureTest, PrintsOnSizeChangeOnly) {
  nyx_os::WindowId a = Add({10, 10, 110, 60}, 0x0000ff, 500);
  WindowCapturerWin capturer;
  capturer.Start(&collector_);
  ASSERT_TRUE(capturer.SelectWindow(static_cast<WindowId>(a)));
  capturer.Capture(DesktopRegion());
  // The size went from 0 x 0 to 100 x 50, hence one print. The second capture finds the size
  // unchanged and copies, so the blit count moves instead.
  EXPECT_EQ(1, desktop_.window_prints());
  capturer.Capture(DesktopRegion());
  EXPECT_EQ(1, desktop_.window_prints());
  EXPECT_EQ(1, desktop_.window_blits());
  nyx_os::VirtualWindowSystem::Window w;
  desktop_.GetWindow(a, &w);
  // A width of 110 differs from the last 100, which calls for a new print.
  w.rect.right += 10;
  desktop_.SetWindow(a, w);
  capturer.Capture(DesktopRegion());
  EXPECT_EQ(2, desktop_.window_prints());

  // Where windows draw themselves at any time, every capture prints.
  nyx_os::DesktopGraphics::Capabilities caps;
  caps.window_print_always = true;
  desktop_.set_capabilities(caps);
  capturer.Capture(DesktopRegion());
  EXPECT_EQ(3, desktop_.window_prints());

  // A failed print falls back to the copy; both failing is logged.
  nyx_os::VirtualDesktop::WindowLook look = desktop_.GetWindowLook(a);
  // Printing on every capture is still switched on, so the print is tried and fails although the
  // size is unchanged.
  look.print_fails = true;
  desktop_.SetWindowLook(a, look);
  capturer.Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  look.blit_fails = true;
  desktop_.SetWindowLook(a, look);
  // Must exist before the capture whose message it is to catch.
  rtc::LogCapture log(rtc::LS_ERROR);
  capturer.Capture(DesktopRegion());
  EXPECT_FALSE(collector_.last);
  EXPECT_TRUE(log.Contains("Both PrintWindow() and BitBlt() failed."));
}

TEST_F(WindowCaptureTest, FollowsSameProcessWindowAndBack) {
  nyx_os::WindowId shared = Add({10, 10, 110, 60}, 0x0000ff, 500);
  // It lies above the shared window and has a title, so only its process id keeps the search from
  // choosing it.
  Add({200, 10, 260, 60}, 0x00ff00, 777);  // another program
  WindowCapturerWin capturer;
  capturer.Start(&collector_);
  ASSERT_TRUE(capturer.SelectWindow(static_cast<WindowId>(shared)));
  capturer.Capture(DesktopRegion());
  ASSERT_EQ(100, collector_.last->size().width());

  // A slide show of the same program opens.
  nyx_os::WindowId show = Add({0, 0, 400, 300}, 0xffffff, 500);
  int switched_after = -1;
  // The search runs at intervals, not on each capture, so the test allows up to 32 captures and
  // does not depend on the exact one.
  for (int i = 1; i <= 32 && switched_after < 0; ++i) {
    capturer.Capture(DesktopRegion());
    if (collector_.last && collector_.last->size().width() == 400)
      switched_after = i;
  }
  ASSERT_GT(switched_after, 0);
  // It stays on the slide show while it exists.
  for (int i = 0; i < 40; ++i) {
    // Forty captures go beyond the 32 allowed above, to show that a repeated search does not drop
    // the slide show.
    capturer.Capture(DesktopRegion());
    ASSERT_EQ(400, collector_.last->size().width());
  }
  desktop_.RemoveWindow(show);
  int back_after = -1;
  for (int i = 1; i <= 32 && back_after < 0; ++i) {
    capturer.Capture(DesktopRegion());
    // The capture that finds the slide show gone may deliver null, hence the check; that failure
    // clears the found flag, and the following capture returns to the 100 wide window.
    if (collector_.last && collector_.last->size().width() == 100)
      back_after = i;
  }
  EXPECT_GT(back_after, 0);
}

TEST_F(WindowCaptureTest, CroppingUsesScreenOnlyWhenUncovered) {
  nyx_os::WindowId shared = Add({10, 10, 110, 60}, 0x0000ff, 500);
  nyx_os::DesktopGraphics::Capabilities caps;
  caps.screen_cropping = true;
  desktop_.set_capabilities(caps);

  std::unique_ptr<WindowCapturer> capturer(
      CroppingWindowCapturer::Create(DesktopCaptureOptions::CreateDefault()));
  // Checked first, because the static_cast below relies on this type to reach members that the
  // base class lacks.
  ASSERT_TRUE(dynamic_cast<CroppingWindowCapturerWin*>(capturer.get()));
  auto* cropping = static_cast<CroppingWindowCapturerWin*>(capturer.get());
  capturer->Start(&collector_);
  ASSERT_TRUE(capturer->SelectWindow(static_cast<WindowId>(shared)));
  EXPECT_TRUE(capturer->ShouldUseScreenCapturer());
  // The whole desktop begins at x -200: the window sits at 210 in it.
  EXPECT_TRUE(capturer->GetWindowRectInVirtualScreen().equals(
      DesktopRect::MakeLTRB(210, 10, 310, 60)));
  capturer->Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  EXPECT_TRUE(cropping->screen_capturer());
  EXPECT_EQ(100, collector_.last->size().width());
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(0, 0));
  // No print has happened, so the pixels came from the screen and not from the window drawing
  // itself.
  EXPECT_EQ(0, desktop_.window_prints());

  // A tool window of another program over it: the window's own image.
  nyx_os::WindowId tool = Add({100, 50, 150, 90}, 0xff0000, 900);
  EXPECT_FALSE(capturer->ShouldUseScreenCapturer());
  capturer->Capture(DesktopRegion());
  EXPECT_EQ(1, desktop_.window_prints());
  // Frame point (95, 45) is (105, 55) on the desktop, inside the strip from (100, 50) to (110, 60)
  // that the tool window covers. The shared window's colour there proves that its own image was
  // used.
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(95, 45));

  // The same window excluded does not count.
  capturer->SetExcludedWindows({static_cast<WindowId>(tool)});
  EXPECT_TRUE(capturer->ShouldUseScreenCapturer());
  // Titleless windows of the shared program and windows beside it neither.
  Add({0, 0, 400, 5}, 0, 500, u"");
  // Begins at x 300, well clear of the shared window's right edge at 110.
  Add({300, 200, 350, 250}, 0, 901);
  EXPECT_TRUE(capturer->ShouldUseScreenCapturer());

  // A translucent shared window is captured from its own image.
  nyx_os::VirtualDesktop::WindowLook look = desktop_.GetWindowLook(shared);
  look.layered = true;
  look.alpha = 200;
  desktop_.SetWindowLook(shared, look);
  EXPECT_FALSE(capturer->ShouldUseScreenCapturer());
  // Still layered but fully opaque, so the screen shows the same pixels as the window.
  look.alpha = 255;
  look.region = nyx_os::WindowRegionKind::kSimple;
  // The box is relative to the window. Moved by the window's corner (10, 10), it becomes (20, 10,
  // 60, 40) on the desktop.
  look.region_box = {10, 0, 50, 30};
  desktop_.SetWindowLook(shared, look);
  EXPECT_TRUE(capturer->ShouldUseScreenCapturer());
  EXPECT_TRUE(cropping->window_region_rect().equals(
      DesktopRect::MakeLTRB(20, 10, 60, 40)));
  look.region = nyx_os::WindowRegionKind::kComplex;
  desktop_.SetWindowLook(shared, look);
  EXPECT_FALSE(capturer->ShouldUseScreenCapturer());

  // Where the system cannot crop, never.
  look.region = nyx_os::WindowRegionKind::kNone;
  // The region is removed first, so that the missing capability is what decides the answer.
  desktop_.SetWindowLook(shared, look);
  desktop_.set_capabilities(nyx_os::DesktopGraphics::Capabilities());
  EXPECT_FALSE(capturer->ShouldUseScreenCapturer());
}

TEST_F(WindowCaptureTest, TopWindowContextStartsZeroed) {
  // No window is added in this test: 42, 7 and 8 are plain numbers that the constructor has to
  // store, while the other fields start out zero.
  TopWindowVerifierContext context(42, {7, 8});
  EXPECT_EQ(42, context.selected_window);
  EXPECT_EQ((WindowIdList{7, 8}), context.excluded_windows);
  EXPECT_FALSE(context.is_top_window);
  EXPECT_EQ(0u, context.selected_process_id);
  EXPECT_TRUE(context.window_region_rect.equals(DesktopRect()));
  // Before any selection nothing is on top.
  std::unique_ptr<WindowCapturer> capturer(
      CroppingWindowCapturer::Create(DesktopCaptureOptions::CreateDefault()));
  ASSERT_TRUE(capturer);
  EXPECT_FALSE(capturer->ShouldUseScreenCapturer());
}

TEST_F(WindowCaptureTest, ComposerDrawsCursorAndPassesWindowImage) {
  nyx_os::WindowId shared = Add({10, 10, 110, 60}, 0x0000ff, 500);
  nyx_os::CursorBitmaps arrow;
  arrow.width = 1;
  arrow.height = 1;
  arrow.has_color = true;
  arrow.mask.assign(4, 0);
  arrow.color = {0x11, 0x22, 0x33, 0xff};
  desktop_.SetCursor(3, arrow);
  // At (20, 20) on the desktop, which is (10, 10) in a window whose corner is at (10, 10).
  desktop_.SetCursorState({3, true, 20, 20});

  std::unique_ptr<WindowCapturer> window(
      CroppingWindowCapturer::Create(DesktopCaptureOptions::CreateDefault()));
  // Selected before the composer takes the capturer over, since release() leaves this pointer
  // empty.
  ASSERT_TRUE(window->SelectWindow(static_cast<WindowId>(shared)));
  DesktopAndCursorComposer composer(
      window.release(),
      MouseCursorMonitor::CreateForWindow(DesktopCaptureOptions::CreateDefault(),
                                          static_cast<WindowId>(shared)));
  collector_.draw = true;
  composer.Start(&collector_);
  composer.Capture(DesktopRegion());
  ASSERT_TRUE(collector_.last);
  // The composer sits between capturer and collector, so a count of 1 shows that it passed the
  // window image on.
  EXPECT_EQ(1, collector_.images);
  EXPECT_EQ(100, collector_.image_width);
  EXPECT_EQ(0xff0000ffu, collector_.image_first_pixel);
  EXPECT_EQ(0xff00ff00u, collector_.PixelAt(0, 0));     // drawn by the hook
  EXPECT_EQ(0xff332211u, collector_.PixelAt(10, 10));   // the cursor
  // Deleting the frame puts the window's pixel back (seen through a copy
  // taken before).
  collector_.last.reset();
  // Outside the window, so the second frame has no cursor to draw and must show the plain colour
  // at the old spot.
  desktop_.SetCursorState({3, true, 300, 200});  // elsewhere
  composer.Capture(DesktopRegion());
  EXPECT_EQ(0xff0000ffu, collector_.PixelAt(10, 10));
}

}  // namespace
}  // namespace webrtc
