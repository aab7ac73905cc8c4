// The controller with its windows on the headless desktop, with fake
// time: placement over window and desktop targets, the check thread that
// follows a moving target, start and stop, and input through the input
// window.

#include "src/nyxbase/annotation/win/annotationcapturewtl.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "nyx_os/virtual_window_system.h"
#include "src/nyxbase/annotation/drawtoolbar/toolbar.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/testing/recording_annotation_listener.h"
#include "src/nyxbase/annotation/testing/recording_annotation_module.h"
#include "src/nyxbase/annotation/win/drawwindow.h"
#include "src/nyxbase/annotation/win/overlaywindows.h"
#include "src/nyxbase/annotation/win/testing/window_fixture.h"
#include "nyx_os/snapshot_folder.h"
#include "nyx_os/virtual_desktop.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

// Runs the annotation controller against an in-memory desktop and checks where its windows land,
// how they stack, what they paint and what they report. The test thread calls start() and so owns
// the windows, while the check thread watches the target. To see a move, a test shifts the target,
// advances the fake clock, calls WakeTargetCheck(), which returns once the check thread has
// looked, and then calls Drain() to handle the posted placement. Leaving out a step or changing
// the order leaves the windows at their old place. The recording module and listener keep the
// callbacks for comparison.
nyx_os::Rect PlaceOf(nyx_os::WindowId w) {
  nyx_os::Rect r;
  EXPECT_TRUE(nyx_os::GetWindowScreenRect(w, &r));
  return r;
}

bool Same(const nyx_os::Rect& a, const nyx_os::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right &&
         a.bottom == b.bottom;
}

// Googletest builds a new fixture for each test, so monitors, target and controller start fresh.
// The target measures 800 by 600 and sits at 100, 100 on a 1920 by 1080 monitor, which is where
// the expected numbers below come from.
class AnnotationCaptureWTLTest : public WindowFixture {
 protected:
  AnnotationCaptureWTLTest() {
    monitor_ = desktop_.AddMonitor({0, 0, 1920, 1080}, true);
    nyx_os::VirtualWindowSystem::Window w;
    w.title = u"Notes";
    w.rect = {100, 100, 900, 700};
    target_ = desktop_.AddWindow(w);
    // Installed before the controller is created, so that it finds this desktop from the start.
    nyx_os::SetWindowSystem(&desktop_);
    // The cast is unchecked and relies on create() returning the controller with windows.
    capture_.reset(static_cast<AnnotationCaptureWTL*>(
        AnnotationCapture::create(&module_, true, true, nullptr)));
    capture_->setListener(&listener_);
  }
  ~AnnotationCaptureWTLTest() override {
    // Members are destroyed only after this body has run, so the controller must be released by
    // hand while the window system it uses is still installed.
    capture_.reset();
    nyx_os::SetWindowSystem(nullptr);
  }

  // Shifts both edges by the same amount, so the size stays. The controller learns of it only at
  // its next due check. A failed ASSERT here leaves this helper, not the calling test.
  void MoveTarget(int dx) {
    nyx_os::VirtualWindowSystem::Window w;
    ASSERT_TRUE(desktop_.GetWindow(target_, &w));
    w.rect.left += dx;
    w.rect.right += dx;
    desktop_.SetWindow(target_, w);
  }

  // Declared first and so destroyed last: the fake time outlasts the controller and its check
  // thread.
  rtc::ScopedFakeClock clock_;
  nyx_os::VirtualWindowSystem desktop_;
  nyx_os::MonitorId monitor_ = 0;
  nyx_os::WindowId target_ = 0;
  RecordingAnnotationModule module_;
  RecordingAnnotationListener listener_;
  std::unique_ptr<AnnotationCaptureWTL> capture_;
};

TEST_F(AnnotationCaptureWTLTest, WindowTargetPlacesTheOverlayAndFollowsIt) {
  vexo::nyx::WindowId none;
  // Before start() there is no input window, yet the call succeeds and hands back an invalid id.
  EXPECT_EQ(0, capture_->getMessageWindowId(none));
  EXPECT_FALSE(none.IsValid());
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  Drain();
  const nyx_os::Rect target{100, 100, 900, 700};
  EXPECT_TRUE(Same(target, PlaceOf(capture_->display_window()->hwnd())));
  EXPECT_TRUE(Same(target, PlaceOf(capture_->draw_window()->hwnd())));
  // Unlike the display and drawing windows, the input window covers the whole monitor, so its
  // coordinates differ from theirs by the target's origin.
  EXPECT_TRUE(Same(nyx_os::Rect{0, 0, 1920, 1080},
                   PlaceOf(capture_->input_window())));
  // The display rectangle is relative to the target: 900 - 100 by 700 - 100, with its origin at 0,
  // 0.
  EXPECT_EQ(tagRect(0, 0, 800, 600), capture_->GetContext()->GetDisplayRect());
  EXPECT_EQ(tagRect(0, 0, 800, 600),
            capture_->display_window()->display_rect());
  EXPECT_TRUE(screen_.IsShown(capture_->display_window()->hwnd()));
  EXPECT_TRUE(nyx_os::GetWindowExStyle(capture_->input_window()) &
              nyx_os::kExTopmost);
  vexo::nyx::WindowId window;
  capture_->getMessageWindowId(window);
  EXPECT_EQ(capture_->input_window(), window.id());
  capture_->getDisplayWindowId(window);
  EXPECT_EQ(capture_->display_window()->hwnd(), window.id());
  // The toolbar sits at the top centre of the target's size.
  const nyx_os::Rect bar = PlaceOf(capture_->toolbar_window()->hwnd());
  // This is 142 on the screen: the target's own left edge of 100 is not added.
  EXPECT_EQ((800 - 516) / 2, bar.left);
  EXPECT_EQ(capture_->input_window(),
            screen_.OwnerOf(capture_->toolbar_window()->hwnd()));

  // A move is seen at the next check, 100 ms after the last.
  ASSERT_TRUE(capture_->HasCheckThread());
  MoveTarget(10);
  // One millisecond short of the interval, so the forced look must find no check due and leave the
  // windows where they were.
  clock_.AdvanceMs(99);
  capture_->WakeTargetCheck();
  Drain();
  EXPECT_TRUE(Same(target, PlaceOf(capture_->display_window()->hwnd())));
  clock_.AdvanceMs(1);
  capture_->WakeTargetCheck();
  Drain();
  EXPECT_TRUE(Same(nyx_os::Rect{110, 100, 910, 700},
                   PlaceOf(capture_->display_window()->hwnd())));
  EXPECT_TRUE(Same(nyx_os::Rect{110, 100, 910, 700},
                   PlaceOf(capture_->draw_window()->hwnd())));
  // Shown again by the placement, the overlay keeps the toolbar (owned by
  // the input window) above the input window.
  const std::vector<nyx_os::WindowId> order = screen_.StackingOrder();
  // The stacking order runs from bottom to top, so a larger rank is nearer the viewer. A window
  // that is not in the list would get the rank past the end and look topmost.
  const auto rank = [&](nyx_os::WindowId w) {
    return std::find(order.begin(), order.end(), w) - order.begin();
  };
  EXPECT_LT(rank(capture_->display_window()->hwnd()),
            rank(capture_->draw_window()->hwnd()));
  EXPECT_LT(rank(capture_->draw_window()->hwnd()),
            rank(capture_->input_window()));
  EXPECT_LT(rank(capture_->input_window()),
            rank(capture_->toolbar_window()->hwnd()));
  // An unmoved target costs no placement.
  const int shown = screen_.LayeredUpdateCount(capture_->display_window()->hwnd());
  // The full interval passes, so a check is due; the count stays the same because the target's
  // rectangle did not change.
  clock_.AdvanceMs(100);
  capture_->WakeTargetCheck();
  Drain();
  EXPECT_EQ(shown,
            screen_.LayeredUpdateCount(capture_->display_window()->hwnd()));
}

TEST_F(AnnotationCaptureWTLTest, DesktopTargetHasNoThreadAndCoversTheMonitor) {
  const nyx_os::MonitorId second = desktop_.AddMonitor({1920, 0, 3200, 1024}, false);
  ASSERT_EQ(0, capture_->setDesktop(vexo::nyx::DesktopId(second, 1)));
  ASSERT_EQ(0, capture_->start());
  Drain();
  // Only window and whiteboard targets are followed, so a monitor target needs no thread.
  EXPECT_FALSE(capture_->HasCheckThread());
  const nyx_os::Rect monitor{1920, 0, 3200, 1024};
  EXPECT_TRUE(Same(monitor, PlaceOf(capture_->display_window()->hwnd())));
  EXPECT_TRUE(Same(monitor, PlaceOf(capture_->input_window())));
  // The monitor list follows changes: a monitor gone is unknown.
  desktop_.RemoveMonitor(second);
  EXPECT_EQ(1008, capture_->setDesktop(vexo::nyx::DesktopId(second, 1)));
}

TEST_F(AnnotationCaptureWTLTest, RefusesTargetsThatAreNotThere) {
  EXPECT_EQ(1008, capture_->setApplicationWindow(vexo::nyx::WindowId(0x999),
                                                 false));
  EXPECT_EQ(1008, capture_->setDesktop(vexo::nyx::DesktopId(0x777, 0)));
  // An unreadable monitor is left out of the list.
  nyx_os::VirtualWindowSystem::Monitor broken;
  broken.rect = {0, 0, 10, 10};
  broken.readable = false;
  const nyx_os::MonitorId bad = desktop_.AddMonitor(broken);
  EXPECT_EQ(1008, capture_->setDesktop(vexo::nyx::DesktopId(bad, 0)));
  // A monitor that can't be read gives an empty rectangle rather than an error.
  EXPECT_EQ(tagRect(), capture_->GetMonitorRectOfDesktop(
                           vexo::nyx::DesktopId(bad, 0)));
}

TEST_F(AnnotationCaptureWTLTest, StartsOnceAndNeedsATargetAgainAfterStop) {
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  const size_t windows = screen_.TopLevelWindows().size();
  // A second start() reports success but creates nothing, which the equal window counts show.
  EXPECT_EQ(0, capture_->start());
  EXPECT_EQ(windows, screen_.TopLevelWindows().size());
  Drain();
  EXPECT_EQ(0, capture_->stop());
  EXPECT_FALSE(capture_->HasCheckThread());
  EXPECT_EQ(0u, capture_->input_window());
  // stop() drops the target as well as the windows, so start() is refused with 1015 until a target
  // is set again.
  EXPECT_EQ(1015, capture_->start());
}

TEST_F(AnnotationCaptureWTLTest, InputWindowDrawsInDrawModeOnly) {
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  Drain();
  capture_->setLineColor(0, 0, 255, 255);
  capture_->setLineWidth(4);
  ASSERT_EQ(0, capture_->setCurrentType(vexo::nyx::att_line));
  const nyx_os::WindowId input = capture_->input_window();
  // In a drawing mode the input window must not be transparent to the pointer, or the strokes
  // would go to the windows below.
  EXPECT_FALSE(nyx_os::GetWindowExStyle(input) & nyx_os::kExTransparent);
  // Input window coordinates are the monitor's; the tools get the drawing
  // window's.
  // The tools read the pointer where it is when the message is handled.
  screen_.InjectMotion(input, 150, 200);
  // Each event is drained before the next is injected. If they were queued together, the press
  // would be handled with the pointer already at its later place, and the line would start there.
  Drain();
  screen_.InjectButton(input, 1, true, 150, 200);
  Drain();
  screen_.InjectMotion(input, 400, 200, 0x100);
  Drain();
  const nyx_os::WindowId draw = capture_->draw_window()->hwnd();
  EXPECT_EQ(0xFFu, Alpha(draw, 200, 100));  // the rubber band
  // The pointer leaves mid-drag: the line is finished.
  screen_.InjectLeave(input);
  Drain();
  ASSERT_EQ((std::vector<std::string>{"add", "addEx"}), listener_.ops());
  // The target's origin of 100, 100 is taken off: 150, 200 becomes 50, 100 and the end at 400, 200
  // becomes 300, 100. The pixel probed at 200, 100 lies between them.
  EXPECT_EQ(tagPoint(50, 100), listener_.calls()[0].start);
  EXPECT_EQ(tagPoint(300, 100), listener_.calls()[0].end);
  // The finished line is now on the display window; during the drag it was read from the drawing
  // window.
  EXPECT_EQ(0xFFu, Alpha(capture_->display_window()->hwnd(), 200, 100));

  capture_->setCurrentType(vexo::nyx::att_mouse);
  EXPECT_TRUE(nyx_os::GetWindowExStyle(input) & nyx_os::kExTransparent);
  EXPECT_TRUE(nyx_os::GetWindowExStyle(draw) & nyx_os::kExTransparent);
  // Switching to the mouse must add the transparent bit without losing the layered one.
  EXPECT_TRUE(nyx_os::GetWindowExStyle(draw) & nyx_os::kExLayered);
}

TEST_F(AnnotationCaptureWTLTest, OtherThreadsPaintWhileTheWindowsMove) {
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  Drain();
  // A room thread adds objects while the target moves and the window
  // thread places and paints.
  std::thread room([this] {
    // Each rectangle moves one pixel right, from 10 to 60 for the first to 29 to 79 for the last.
    // All twenty top edges therefore cross x 35 at y 10, the pixel read at the end.
    for (int i = 0; i < 20; ++i) {
      AnnotationObject* o = AnnotationObject::Create(vexo::nyx::att_rectangle);
      static_cast<Annotation2Point*>(o)->SetPoints(tagPoint(10 + i, 10),
                                                   tagPoint(60 + i, 60));
      o->SetLineColor(tagColor(255, 0, 0, 255));
      o->SetLineWidth(4);
      o->SetUserId("other");
      o->SetAnnotationId("a" + std::to_string(i));
      capture_->addOthersAnnotationObject(o);
    }
  });
  // Twenty moves of one pixel, each followed by a full interval, take the target from 100 to 120.
  for (int i = 0; i < 20; ++i) {
    MoveTarget(1);
    clock_.AdvanceMs(100);
    capture_->WakeTargetCheck();
    Drain();
  }
  // Joined before the last Drain(), so that paints caused by the final objects are handled before
  // the pixel is read.
  room.join();
  Drain();
  EXPECT_TRUE(Same(nyx_os::Rect{120, 100, 920, 700},
                   PlaceOf(capture_->display_window()->hwnd())));
  EXPECT_GT(Alpha(capture_->display_window()->hwnd(), 35, 10), 0xC0u);
}

time_t March3() {
  return 1772546709;  // 2026-03-03 14:05:09 UTC
}

TEST_F(AnnotationCaptureWTLTest, WhiteboardSnapshotAndHighlights) {
  // The file name carries a clock time, so the zone is pinned to make 14:05:09 UTC come out as
  // 140509 on any machine.
  setenv("TZ", "UTC", 1);
  tzset();
  nyx_os::VirtualDesktop pixels;
  pixels.AddDisplay({0, 0, 1920, 1080});
  nyx_os::SetDesktopGraphics(&pixels);
  nyx_os::SetSnapshotFolder(::testing::TempDir());
  capture_->SetWallClockForTesting(&March3);

  const vexo::nyx::WindowId first =
      capture_->CreateWhiteBoardWnd(0, 0, 400, 300, vexo::nyx::WindowId());
  // A second board replaces the first.
  const vexo::nyx::WindowId board =
      capture_->CreateWhiteBoardWnd(100, 100, 800, 600, vexo::nyx::WindowId());
  EXPECT_FALSE(nyx_os::IsChildWindow(first.id()));
  // The board is a child window even though no parent was given.
  ASSERT_TRUE(nyx_os::IsChildWindow(board.id()));
  capture_->SetWhiteBoardTitle(board, "Board");
  EXPECT_EQ("Board", screen_.TitleOf(board.id()));
  ASSERT_EQ(0, capture_->setApplicationWindow(board, true));
  ASSERT_EQ(0, capture_->start());
  Drain();
  // The board was asked for at 100, 100 but lands 50 pixels further right and down, and the
  // overlay follows its real place.
  EXPECT_TRUE(Same(nyx_os::Rect{150, 150, 950, 750},
                   PlaceOf(capture_->display_window()->hwnd())));
  EXPECT_EQ(board.id(), screen_.OwnerOf(capture_->display_window()->hwnd()));

  // Empties the record, so that the next Take() holds only what save() reports.
  module_.Take();
  EXPECT_EQ(0, capture_->save());
  EXPECT_EQ(std::vector<std::string>{"OnSaveBmpResult 0 Board_03_03_140509.bmp"},
            module_.Take());
  const std::string path = ::testing::TempDir() + "/Board_03_03_140509.bmp";
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  fseek(f, 0, SEEK_END);
  // 800 by 600 pixels at 4 bytes each are 1920000 bytes, plus 54 bytes of bitmap headers.
  EXPECT_EQ(1920054, ftell(f));
  fclose(f);
  remove(path.c_str());
  // A hostile title stays inside the folder.
  capture_->SetWhiteBoardTitle(board, "../../etc/x");
  capture_->save();
  // The slashes and the two leading dots become underscores, while the dots further in stay.
  // Without a separator the name can't lead to another folder.
  EXPECT_EQ(std::vector<std::string>{"OnSaveBmpResult 0 ___.._etc_x_03_03_140509.bmp"},
            module_.Take());
  remove((::testing::TempDir() + "/___.._etc_x_03_03_140509.bmp").c_str());

  // Highlight text on a board: cut, red, moved off the edges, shown to
  // the owner only.
  HighlightTextWindowWTL* tag = capture_->highlight_text_window();
  // On the screen the tag starts at 140, 155. That is left of the board's edge at 150, so it moves
  // 80 right, and above 172, so it moves 16 down. The ten letters are cut to seven and three dots.
  capture_->ShowHighlightText(tagPoint(-10, 5), tagPoint(70, 37),
                              tagColor(0, 0, 255, 255), "abcdefghij");
  EXPECT_EQ("abcdefg...", tag->text());
  EXPECT_EQ(tagRect(150 - 10 + 80, 150 + 5 + 16, 150 + 70 + 80, 150 + 37 + 16),
            tag->position());
  EXPECT_TRUE(tag->IsVisible());
  // Blue was passed in, but a tag on a board is painted red.
  EXPECT_EQ(0xFFFF0000u, screen_.GetPixel(tag->hwnd(), 2, 12));
  capture_->ShowHighlightText(tagPoint(100, 200), tagPoint(180, 232),
                              tagColor(0, 0, 255, 255), "abc");
  // Here x is inside the board and stays, while y is clear of the title bar, so the tag moves up
  // by 16.
  EXPECT_EQ(tagRect(250, 350 - 16, 330, 382 - 16), tag->position());
  capture_->HideHighlightText();
  EXPECT_FALSE(tag->IsVisible());
  EXPECT_FALSE(screen_.IsShown(tag->hwnd()));
  // The tag was hidden just before, so a window shown now could only come from the call below.
  listener_.owner = false;
  capture_->ShowHighlightText(tagPoint(100, 200), tagPoint(180, 232),
                              tagColor(0, 0, 255, 255), "abc");
  EXPECT_FALSE(screen_.IsShown(tag->hwnd()));
  capture_->stop();
  // The folder and the desktop graphics are set globally, not per fixture, so they are put back
  // for the tests that follow.
  nyx_os::SetSnapshotFolder("");
  nyx_os::SetDesktopGraphics(nullptr);
}

TEST_F(AnnotationCaptureWTLTest, BoardOverlayStaysOnTopAndIsTopmostWhenItFills) {
  // Both sides must be within 5 pixels of the 1920 by 1080 monitor. The third and fourth boards
  // each miss by 6 on one side only, which is enough to lose topmost.
  const struct {
    int width, height;
    bool topmost;
  } boards[] = {
      {1920, 1080, true}, {1915, 1075, true},  // within 5 pixels
      {1914, 1080, false}, {1920, 1074, false}, {800, 600, false},
  };
  for (const auto& b : boards) {
    SCOPED_TRACE(testing::Message() << b.width << "x" << b.height);
    // The board lands 50 pixels on, so at the screen's origin.
    const vexo::nyx::WindowId board = capture_->CreateWhiteBoardWnd(
        -50, -50, b.width, b.height, vexo::nyx::WindowId());
    ASSERT_EQ(0, capture_->setApplicationWindow(board, true));
    ASSERT_EQ(0, capture_->start());
    Drain();
    const nyx_os::WindowId input = capture_->input_window();
    EXPECT_EQ(b.topmost,
              (nyx_os::GetWindowExStyle(input) & nyx_os::kExTopmost) != 0);

    // Another window comes above; the next placement puts the overlay
    // back over it, the toolbar over all.
    nyx_os::WindowHandler* none = capture_.get();
    // The controller itself serves as the handler, since creating a window takes one and this
    // window's messages don't matter here.
    const nyx_os::WindowId other = nyx_os::CreateTopLevelWindow(
        0, nyx_os::Rect{0, 0, 10, 10}, "Other", nyx_os::kExLayered, none);
    nyx_os::ShowWindow(other);
    // The one pixel shift matters: a board that has not moved would bring no placement, and the
    // other window would stay on top.
    nyx_os::MoveWindow(board.id(), nyx_os::Rect{1, 0, 1 + b.width, b.height});
    clock_.AdvanceMs(100);
    capture_->WakeTargetCheck();
    Drain();
    // Listed from bottom to top, as StackingOrder() gives them.
    const std::vector<nyx_os::WindowId> expected = {
        board.id(), other, capture_->display_window()->hwnd(),
        capture_->draw_window()->hwnd(), input,
        capture_->toolbar_window()->hwnd()};
    std::vector<nyx_os::WindowId> seen;
    // Keeps just the six windows of interest, so that further windows on the screen don't disturb
    // the comparison.
    for (nyx_os::WindowId w : screen_.StackingOrder()) {
      if (std::find(expected.begin(), expected.end(), w) != expected.end())
        seen.push_back(w);
    }
    EXPECT_EQ(expected, seen);
    nyx_os::DestroyWindow(other);
    // The next round replaces the board, so the overlay is taken down first; the new board is then
    // set as the target that start() needs.
    capture_->stop();
  }
}

TEST_F(AnnotationCaptureWTLTest, SaveOfOtherTargetsWritesNothing) {
  nyx_os::SetSnapshotFolder(::testing::TempDir());
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  Drain();
  module_.Take();
  EXPECT_EQ(0, capture_->save());
  // A failed snapshot would still be reported to the module, so an empty record shows that save()
  // returned before trying one.
  EXPECT_TRUE(module_.Take().empty());
  nyx_os::SetSnapshotFolder("");
}

TEST_F(AnnotationCaptureWTLTest, CapturedFramesGetEveryObject) {
  ASSERT_EQ(0, capture_->setApplicationWindow(vexo::nyx::WindowId(target_),
                                              false));
  ASSERT_EQ(0, capture_->start());
  Drain();
  AnnotationObject* o = AnnotationObject::Create(vexo::nyx::att_rectangle);
  static_cast<Annotation2Point*>(o)->SetPoints(tagPoint(10, 10),
                                               tagPoint(60, 60));
  o->SetFillColor(tagColor(0, 255, 0, 255));
  o->SetUserId("other");
  o->SetAnnotationId("a1");
  capture_->addOthersAnnotationObject(o);
  // Opaque black, so that a painted pixel can be told from an untouched one.
  std::vector<uint32_t> pixels(800 * 600, 0xFF000000u);
  nyx_os::DrawingTarget frame;
  frame.data = reinterpret_cast<uint8_t*>(pixels.data());
  frame.width = 800;
  frame.height = 600;
  frame.stride = 800 * 4;
  // Frames are painted on a thread other than the window thread, as a capturer would do.
  std::thread capturer([&] {
    capture_->OnPreCaptured(nullptr, &frame);
    capture_->OnPreCaptured(nullptr, nullptr);  // nothing to paint into
  });
  capturer.join();
  // Row 35, column 35 is the middle of the rectangle from 10 to 60. The mask drops the alpha byte,
  // so only the green fill is compared.
  EXPECT_EQ(0x00FF00u, pixels[35 * 800 + 35] & 0xFFFFFF);
  EXPECT_EQ(0u, pixels[100 * 800 + 100] & 0xFFFFFF);
}

}  // namespace
}  // namespace rtcimp
