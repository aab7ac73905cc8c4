// The transparent window base and the drawing window on the headless
// desktop: what is shown after redraws and renders, click-through, the
// release of the surfaces, paint requests, and the tool rendering through
// the windows (previews, commits, Draw with and without update).

#include "src/nyxbase/annotation/win/transparentwindow.h"

#include <cairo.h>

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtool.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/annotation/win/drawwindow.h"
#include "src/nyxbase/annotation/win/testing/window_fixture.h"
#include "src/nyxbase/annotation/win/windowtoolrenderer.h"

namespace rtcimp {
namespace {

// Paints the squares it is given, opaque red.
class SquaresWindow : public TransparentWindowWTL {
 public:
  void DrawInternal(cairo_t* cr) override {
    ++draws;
    cairo_set_source_rgb(cr, 1, 0, 0);
    for (const nyx_os::Rect& r : squares)
      cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
  }
  std::vector<nyx_os::Rect> squares;
  int draws = 0;
};

using TransparentWindowTest = WindowFixture;

constexpr uint32_t kLayered = nyx_os::kExLayered;

TEST_F(TransparentWindowTest, RedrawShowsOnlyWhatIsPaintedNow) {
  SquaresWindow w;
  w.squares = {{10, 10, 20, 20}};
  ASSERT_TRUE(w.CreateWindowAt(0, {100, 100, 300, 200}, "Squares", kLayered));
  EXPECT_EQ(0xFFu, Alpha(w.hwnd(), 15, 15));
  EXPECT_EQ(0xFF0000u, Rgb(w.hwnd(), 15, 15));
  EXPECT_EQ(0u, Alpha(w.hwnd(), 50, 50));

  w.squares.clear();
  w.redraw();
  EXPECT_EQ(0u, Alpha(w.hwnd(), 15, 15));

  // Renders add to the picture; a redraw between them keeps the second.
  w.squares = {{0, 0, 5, 5}};
  w.render();
  w.squares = {{50, 50, 60, 60}};
  w.render();
  EXPECT_EQ(0xFFu, Alpha(w.hwnd(), 2, 2));
  EXPECT_EQ(0xFFu, Alpha(w.hwnd(), 55, 55));
  w.redraw();
  EXPECT_EQ(0u, Alpha(w.hwnd(), 2, 2));
  EXPECT_EQ(0xFFu, Alpha(w.hwnd(), 55, 55));

  // The picture is shown at the window's place on the desktop.
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(w.hwnd(), &r));
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(200, r.bottom);
}

TEST_F(TransparentWindowTest, ClickThroughToggleKeepsTheWindowLayered) {
  SquaresWindow w;
  ASSERT_TRUE(w.CreateWindowAt(0, {0, 0, 50, 50}, "Squares",
                               kLayered | nyx_os::kExTopmost));
  EXPECT_TRUE(w.setMouseTransparent(true));
  EXPECT_EQ(kLayered | nyx_os::kExTransparent | nyx_os::kExTopmost,
            nyx_os::GetWindowExStyle(w.hwnd()));
  EXPECT_TRUE(w.setMouseTransparent(false));
  EXPECT_EQ(kLayered | nyx_os::kExTopmost,
            nyx_os::GetWindowExStyle(w.hwnd()));
  // A window made without the layered bit gets it with its first picture.
  SquaresWindow plain;
  ASSERT_TRUE(plain.CreateWindowAt(0, {0, 0, 50, 50}, "Plain", 0));
  EXPECT_EQ(kLayered, nyx_os::GetWindowExStyle(plain.hwnd()));
}

TEST_F(TransparentWindowTest, ReleasesTheSurfaceOnceWhateverGoesFirst) {
  const int before = TransparentWindowWTL::LiveSurfaces();
  {
    auto w = std::make_unique<SquaresWindow>();
    ASSERT_TRUE(w->CreateWindowAt(0, {0, 0, 40, 40}, "Squares", kLayered));
    EXPECT_EQ(before + 1, TransparentWindowWTL::LiveSurfaces());
    w->redraw();
    EXPECT_EQ(before + 1, TransparentWindowWTL::LiveSurfaces());
    w->DestroyWindow();
    EXPECT_FALSE(w->IsWindow());
    EXPECT_EQ(before, TransparentWindowWTL::LiveSurfaces());
    // Operations on a window that is gone do nothing.
    w->render();
    w->redraw();
    EXPECT_EQ(before, TransparentWindowWTL::LiveSurfaces());
  }
  EXPECT_EQ(before, TransparentWindowWTL::LiveSurfaces());
  {
    SquaresWindow w;  // The object goes with its window still there.
    ASSERT_TRUE(w.CreateWindowAt(0, {0, 0, 40, 40}, "Squares", kLayered));
  }
  EXPECT_EQ(before, TransparentWindowWTL::LiveSurfaces());
  EXPECT_TRUE(screen_.TopLevelWindows().empty());
}

TEST_F(TransparentWindowTest, EmptyClientKeepsTheOldPicture) {
  SquaresWindow w;
  w.squares = {{0, 0, 10, 10}};
  ASSERT_TRUE(w.CreateWindowAt(0, {0, 0, 40, 40}, "Squares", kLayered));
  const int draws = w.draws;
  ASSERT_TRUE(nyx_os::MoveWindow(w.hwnd(), {0, 0, 0, 0}));
  w.rebuild();
  EXPECT_EQ(draws, w.draws);
}

// The drawing window with the tool rendering of a line tool in a context
// whose display and drawing windows are real windows.
class DrawWindowTest : public WindowFixture {
 protected:
  DrawWindowTest() {
    EXPECT_TRUE(display_.CreateWindowAt(0, kPlace, "DisplayWindowWTL",
                                        kLayered | nyx_os::kExTopmost));
    EXPECT_TRUE(draw_.CreateWindowAt(
        0, kPlace, "DrawToolDrawWndWTL",
        kLayered | nyx_os::kExToolWindow | nyx_os::kExTopmost));
    context_.SetDisplayRect(tagRect(0, 0, 400, 300));
    context_.SetAnnotationRect(tagRect(0, 0, 400, 300));
    context_.SetDisplayWindow(vexo::nyx::WindowId(display_.hwnd()));
    context_.SetDrawWindow(vexo::nyx::WindowId(draw_.hwnd()));
    context_.SetLineColor(tagColor(0, 0, 255, 255));
    context_.SetLineWidth(4);
    context_.SetRenderer(&renderer_);
  }

  static constexpr nyx_os::Rect kPlace{100, 100, 500, 400};
  SquaresWindow display_;
  DrawWindowWTL draw_;
  WindowToolRenderer renderer_{&display_, &draw_};
  NYXContext context_;
};

TEST_F(DrawWindowTest, IsClearAfterCreationAndAfterEachPaintRequest) {
  for (int x : {0, 200, 399})
    EXPECT_EQ(0u, Alpha(draw_.hwnd(), x, 150));
  std::unique_ptr<DrawTool> line(DrawTool::Create(vexo::nyx::att_line));
  line->TouchDown(tagPoint(10, 150), context_);
  line->MoveTo(tagPoint(300, 150), context_);
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 200, 150));
  EXPECT_EQ(0xFFu, Rgb(draw_.hwnd(), 200, 150));  // blue

  // A paint request mid-drag removes the rubber band and comes once.
  ASSERT_TRUE(nyx_os::InvalidateWindow(draw_.hwnd()));
  nyx_os::WindowMessage m;
  ASSERT_TRUE(nyx_os::GetWindowMessage(&m));
  EXPECT_EQ(nyx_os::kMsgPaint, m.message);
  nyx_os::DispatchWindowMessage(m);
  EXPECT_EQ(0u, Alpha(draw_.hwnd(), 200, 150));
  nyx_os::PostQuitWindowMessage(0);
  EXPECT_FALSE(nyx_os::GetWindowMessage(&m));
  EXPECT_EQ(1, draw_.paints());

  // The next move paints it again.
  line->MoveTo(tagPoint(310, 150), context_);
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 200, 150));
}

TEST_F(DrawWindowTest, PreviewCoversTheWholeResizedWindow) {
  ASSERT_TRUE(nyx_os::MoveWindow(draw_.hwnd(), {100, 100, 700, 500}));
  context_.SetDisplayRect(tagRect(0, 0, 600, 400));
  std::unique_ptr<DrawTool> line(DrawTool::Create(vexo::nyx::att_line));
  line->TouchDown(tagPoint(450, 350), context_);
  line->MoveTo(tagPoint(590, 350), context_);
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 550, 350));
}

TEST_F(DrawWindowTest, PreviewCommitAndDrawReachTheirSurfaces) {
  std::unique_ptr<DrawTool> line(DrawTool::Create(vexo::nyx::att_line));
  const int shown = screen_.LayeredUpdateCount(display_.hwnd());
  line->TouchDown(tagPoint(10, 50), context_);
  line->MoveTo(tagPoint(200, 50), context_);
  // The preview is in the drawing window only.
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 100, 50));
  EXPECT_EQ(0u, Alpha(display_.hwnd(), 100, 50));
  EXPECT_EQ(shown, screen_.LayeredUpdateCount(display_.hwnd()));
  line->TouchUp(tagPoint(200, 50), context_);
  EXPECT_EQ(0xFFu, Alpha(display_.hwnd(), 100, 50));
  EXPECT_EQ(shown + 1, screen_.LayeredUpdateCount(display_.hwnd()));

  // An object in its own style: Draw without update paints the surface
  // but shows nothing new; with update it is shown.
  std::unique_ptr<AnnotationObject> other(
      AnnotationObject::Create(vexo::nyx::att_rectangle));
  static_cast<Annotation2Point*>(other.get())->SetPoints(tagPoint(20, 100),
                                                   tagPoint(60, 140));
  other->SetLineColor(tagColor(0, 255, 0, 255));
  other->SetFillColor(tagColor(0, 255, 0, 255));
  other->SetLineWidth(2);
  EXPECT_TRUE(other->Draw(context_, false));
  EXPECT_EQ(shown + 1, screen_.LayeredUpdateCount(display_.hwnd()));
  EXPECT_EQ(0u, Alpha(display_.hwnd(), 40, 120));
  // The drawing window shows the object alone.
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 40, 120));
  EXPECT_EQ(0u, Alpha(draw_.hwnd(), 100, 50));
  EXPECT_TRUE(other->Draw(context_, true));
  EXPECT_EQ(0x00FF00u, Rgb(display_.hwnd(), 40, 120));
  EXPECT_EQ(0xFFu, Alpha(display_.hwnd(), 100, 50));

  // A disabled object paints nothing and still succeeds.
  std::unique_ptr<AnnotationObject> off(
      AnnotationObject::Create(vexo::nyx::att_rectangle));
  static_cast<Annotation2Point*>(off.get())->SetPoints(tagPoint(300, 200),
                                                   tagPoint(350, 250));
  off->SetEnable(false);
  const int updates = screen_.LayeredUpdateCount(draw_.hwnd());
  EXPECT_TRUE(off->Draw(context_, true));
  EXPECT_EQ(0u, Alpha(display_.hwnd(), 325, 225));
  EXPECT_EQ(updates, screen_.LayeredUpdateCount(draw_.hwnd()));

  // A full repaint ends with the drawing window's own empty picture.
  draw_.redraw();
  EXPECT_EQ(0u, Alpha(draw_.hwnd(), 40, 120));
}

TEST_F(DrawWindowTest, OtherThreadsHandTheirPicturesToTheWindowThread) {
  std::unique_ptr<AnnotationObject> object(
      AnnotationObject::Create(vexo::nyx::att_rectangle));
  static_cast<Annotation2Point*>(object.get())->SetPoints(tagPoint(20, 100),
                                                   tagPoint(60, 140));
  object->SetLineWidth(2);
  object->SetLineColor(tagColor(255, 0, 0, 255));
  const int draw_updates = screen_.LayeredUpdateCount(draw_.hwnd());
  const int display_updates = screen_.LayeredUpdateCount(display_.hwnd());
  std::thread room([&] { object->Draw(context_, true); });
  room.join();
  EXPECT_EQ(draw_updates, screen_.LayeredUpdateCount(draw_.hwnd()));
  EXPECT_EQ(display_updates, screen_.LayeredUpdateCount(display_.hwnd()));
  Drain();
  EXPECT_EQ(draw_updates + 1, screen_.LayeredUpdateCount(draw_.hwnd()));
  EXPECT_EQ(display_updates + 1, screen_.LayeredUpdateCount(display_.hwnd()));
  EXPECT_EQ(0xFFu, Alpha(display_.hwnd(), 20, 120));
}

}  // namespace
}  // namespace rtcimp
