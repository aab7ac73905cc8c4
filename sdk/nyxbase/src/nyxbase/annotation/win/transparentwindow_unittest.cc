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
  // Shown with the rest of its batch, when the window thread's loop turns.
  EXPECT_EQ(shown + 1, screen_.LayeredUpdateCount(display_.hwnd()));
  Drain();
  EXPECT_EQ(shown + 2, screen_.LayeredUpdateCount(display_.hwnd()));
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

// Every pixel a window shows.
std::vector<uint32_t> Shown(nyx_os::VirtualWindowPresenter& screen,
                            nyx_os::WindowId w) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      pixels.push_back(screen.GetPixel(w, x, y));
  return pixels;
}

TEST_F(DrawWindowTest, ABatchOfReceivedObjectsIsShownOnceAsItsChangedPart) {
  // Objects of other participants in one batch: shapes with pens, fills,
  // arrowheads and round caps that reach past their points.
  struct Received {
    vexo::nyx::AnnotationToolType tool;
    tagPoint start, end;
    int width;
    int arrow;
  };
  const Received batch[] = {
      {vexo::nyx::att_line, {120, 60}, {200, 90}, 6, vexo::nyx::line_arrow_both},
      {vexo::nyx::att_rectangle, {150, 100}, {190, 130}, 3,
       vexo::nyx::line_arrow_none},
      {vexo::nyx::att_ellipse, {210, 70}, {260, 120}, 5,
       vexo::nyx::line_arrow_none},
      {vexo::nyx::att_arrow, {130, 140}, {170, 160}, 1,
       vexo::nyx::line_arrow_none},
      {vexo::nyx::att_polyline, {140, 80}, {240, 150}, 8,
       vexo::nyx::line_arrow_end},
  };
  std::vector<std::unique_ptr<AnnotationObject>> objects;
  for (const Received& r : batch) {
    objects.emplace_back(AnnotationObject::Create(r.tool));
    AnnotationObject* o = objects.back().get();
    if (r.tool == vexo::nyx::att_polyline) {
      for (const tagPoint& p :
           {r.start, tagPoint(190, 145), tagPoint(170, 70), r.end})
        static_cast<AnnotationMultiPoint*>(o)->AddPoint(p);
    } else
      static_cast<Annotation2Point*>(o)->SetPoints(r.start, r.end);
    o->SetLineWidth(r.width);
    o->SetLineArrow(static_cast<vexo::nyx::LineArrowType>(r.arrow));
    o->SetLineColor(tagColor(200, 30, 90, 200));
    o->SetFillColor(tagColor(20, 160, 40, 120));
  }
  display_.redraw();
  const int display_updates = screen_.LayeredUpdateCount(display_.hwnd());
  const int draw_updates = screen_.LayeredUpdateCount(draw_.hwnd());
  for (auto& o : objects)
    EXPECT_TRUE(o->Draw(context_, true));
  EXPECT_EQ(display_updates, screen_.LayeredUpdateCount(display_.hwnd()));
  EXPECT_EQ(draw_updates, screen_.LayeredUpdateCount(draw_.hwnd()));
  Drain();
  // One present of each window for the batch.
  EXPECT_EQ(display_updates + 1, screen_.LayeredUpdateCount(display_.hwnd()));
  EXPECT_EQ(draw_updates + 1, screen_.LayeredUpdateCount(draw_.hwnd()));
  // The display's covers the shapes, not the whole window.
  const nyx_os::Rect part = screen_.LastLayeredUpdate(display_.hwnd());
  EXPECT_LE(part.left, 120 - 6 * 7);
  EXPECT_GE(part.right, 260);
  EXPECT_LE(part.top, 60);
  EXPECT_GE(part.bottom, 160);
  EXPECT_LT(part.width() * part.height(), kPlace.width() * kPlace.height() / 2);

  // What shows is what a whole present of the same pictures shows: the
  // display with every object, the drawing window with the last alone.
  const std::vector<uint32_t> display = Shown(screen_, display_.hwnd());
  const std::vector<uint32_t> draw = Shown(screen_, draw_.hwnd());
  display_.present();
  EXPECT_TRUE(display == Shown(screen_, display_.hwnd()));
  objects.back()->Draw(context_, false);
  EXPECT_TRUE(draw == Shown(screen_, draw_.hwnd()));
  int painted = 0;
  for (uint32_t p : display)
    painted += (p >> 24) != 0;
  EXPECT_GT(painted, 3000);
}

TEST_F(DrawWindowTest, AFullPresentOrAPictureBeforeTheLoopTurnsIsNotUndone) {
  std::unique_ptr<AnnotationObject> received(
      AnnotationObject::Create(vexo::nyx::att_rectangle));
  static_cast<Annotation2Point*>(received.get())
      ->SetPoints(tagPoint(20, 100), tagPoint(60, 140));
  received->SetLineWidth(2);
  received->SetLineColor(tagColor(255, 0, 0, 255));
  received->SetFillColor(tagColor(255, 0, 0, 255));
  received->Draw(context_, true);
  // A preview of the local user's and a full repaint come before the turn
  // of the loop: the received object's drawing-window picture is dropped.
  std::unique_ptr<DrawTool> line(DrawTool::Create(vexo::nyx::att_line));
  line->TouchDown(tagPoint(200, 50), context_);
  line->MoveTo(tagPoint(300, 50), context_);
  const int display_updates = screen_.LayeredUpdateCount(display_.hwnd());
  display_.present();
  Drain();
  EXPECT_EQ(0xFFu, Alpha(draw_.hwnd(), 250, 50));
  EXPECT_EQ(0u, Alpha(draw_.hwnd(), 40, 120));
  // The full present showed the part already.
  EXPECT_EQ(display_updates + 1, screen_.LayeredUpdateCount(display_.hwnd()));
  EXPECT_EQ(0xFF0000u, Rgb(display_.hwnd(), 40, 120));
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
