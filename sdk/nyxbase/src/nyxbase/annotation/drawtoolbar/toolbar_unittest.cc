// The toolbar on the headless desktop with a recording annotation module:
// its geometry, the boxes opening under their buttons, and what each
// choice sends.

#include "src/nyxbase/annotation/drawtoolbar/toolbar.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtoolbar/toolboxes.h"
#include "src/nyxbase/annotation/testing/recording_annotation_module.h"
#include "src/nyxbase/annotation/win/testing/window_fixture.h"
#include "toolskin/toolskin.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// Drives one bar on the headless desktop. Injected pointer events become posted commands, so each
// helper drains the queue before the test looks at the bar, its boxes or the calls recorded by the
// module.
class ToolBarTest : public WindowFixture {
 protected:
  void Show(bool with_module = true) {
    if (with_module)
      bar_.setAnnotation(&module_);
    bar_.showAt(200, 100);
    Drain();
  }
  // The client centre of a button or a box's item.
  static void Centre(const ToolWindow* w, int id, int* x, int* y) {
    // Centres are in client coordinates, which is what the injected events take. A failed
    // assertion ends only this helper; the callers' x and y then keep their 0.
    tagRect r;
    ASSERT_TRUE(w->getItemRect(id, &r));
    *x = r.left + r.width() / 2;
    *y = r.top + r.height() / 2;
  }
  // Moves the pointer without pressing, which is enough to open the box under a button that has
  // one.
  void Hover(int button) {
    int x = 0, y = 0;
    Centre(&bar_, button, &x, &y);
    screen_.InjectMotion(bar_.hwnd(), x, y);
    Drain();
  }
  void Click(ToolWindow* w, int id) {
    int x = 0, y = 0;
    Centre(w, id, &x, &y);
    screen_.InjectButton(w->hwnd(), 1, true, x, y);
    screen_.InjectButton(w->hwnd(), 1, false, x, y);
    Drain();
  }
  // The hover has to come first: it opens the box, whose item is then clicked in the box's own
  // client coordinates.
  void Pick(int box_id, int button, int item) {
    Hover(button);
    Click(bar_.box(box_id), item);
  }

  RecordingAnnotationModule module_;
  // Declared after module_ and so destroyed before it, because the bar may still hold a pointer to
  // the module.
  ToolBar bar_{true};
};

TEST_F(ToolBarTest, IsOneRowOfButtonsWithHiddenBoxes) {
  // Before the first showAt there is no window, yet one id is reported, and it is invalid.
  std::vector<vexo::nyx::WindowId> ids;
  bar_.getWindowIds(ids);
  ASSERT_EQ(1u, ids.size());
  EXPECT_FALSE(ids[0].IsValid());

  Show();
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(bar_.hwnd(), &r));
  // Nine cells of 54 plus 30 for margins and shadow make 516, so the right edge is 200 + 516 =
  // 716.
  EXPECT_EQ((nyx_os::Rect{200, 100, 716, 164}).right, r.right);
  EXPECT_EQ(64, r.height());
  EXPECT_TRUE(screen_.IsShown(bar_.hwnd()));
  EXPECT_EQ("DrawToolWindow", screen_.TitleOf(bar_.hwnd()));
  EXPECT_EQ(101, bar_.getSelectedId());
  ids.clear();
  bar_.getWindowIds(ids);
  ASSERT_EQ(4u, ids.size());
  const int box_ids[] = {kPenBoxId, kColorBoxId, kHighlightBoxId};
  const char* titles[] = {"PenBoxWindow", "ColorBoxWindow",
                          "HighlightBoxWindow"};
  // Margins, columns and 5 of shadow on the right: pens 10 + 5 * 39 + 5 = 210, colours 10 + 4 * 30
  // + 5 = 135, highlights 10 + 2 * 30 + 5 = 75.
  const int widths[] = {210, 135, 75};
  for (int i = 0; i < 3; ++i) {
    ToolWindow* b = bar_.box(box_ids[i]);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b->hwnd(), ids[i + 1].id());
    EXPECT_FALSE(screen_.IsShown(b->hwnd()));
    EXPECT_EQ(titles[i], screen_.TitleOf(b->hwnd()));
    EXPECT_TRUE(nyx_os::GetWindowExStyle(b->hwnd()) & nyx_os::kExTopmost);
    ASSERT_TRUE(nyx_os::GetWindowScreenRect(b->hwnd(), &r));
    EXPECT_EQ(widths[i], r.width());
  }
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(bar_.box(kPenBoxId)->hwnd(), &r));
  // Three rows of 35 + 2 * 2 and no vertical margins give 117, and the shadow below adds 5.
  EXPECT_EQ(122, r.height());

  // Without the laser button: eight buttons, the pen second.
  ToolBar eight(false);
  eight.showAt(0, 0);
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(eight.hwnd(), &r));
  EXPECT_EQ(462, r.width());
  tagRect pen;
  ASSERT_TRUE(eight.getItemRect(102, &pen));
  // The first cell starts at 27, and the pen is one 54-pixel column further on.
  EXPECT_EQ(27 + 54, pen.left);
}

TEST_F(ToolBarTest, PenBoxOpensUnderItsButtonAndClosesWhenLeft) {
  Show();
  Hover(102);
  ToolWindow* pens = bar_.box(kPenBoxId);
  EXPECT_TRUE(screen_.IsShown(pens->hwnd()));
  tagRect button;
  ASSERT_TRUE(bar_.getItemRect(102, &button));
  nyx_os::Rect r;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(pens->hwnd(), &r));
  // The button's cell is in client coordinates, so the bar's screen position of 200, 100 is added;
  // the box starts one pixel below the grid.
  EXPECT_EQ(200 + button.left, r.left);
  EXPECT_EQ(100 + bar_.gridRect().bottom + 1, r.top);
  // Straight down into the box: it stays open.
  screen_.InjectMotion(pens->hwnd(), 20, 10);
  // The bar's leave is handled when the pointer is already inside the box, and that must not close
  // it.
  screen_.InjectLeave(bar_.hwnd());
  Drain();
  EXPECT_TRUE(screen_.IsShown(pens->hwnd()));
  // Leaving the box closes it.
  screen_.InjectLeave(pens->hwnd());
  Drain();
  EXPECT_FALSE(screen_.IsShown(pens->hwnd()));
  // Moving off the button elsewhere closes it too.
  Hover(102);
  // No window leave is injected here. The bar sees the pointer pass from button 102 to another
  // spot, so the button's own exit has to close the box.
  screen_.InjectMotion(bar_.hwnd(), 500, 30);
  Drain();
  EXPECT_FALSE(screen_.IsShown(pens->hwnd()));
  // Resting on the colour button opens that box alone.
  Hover(102);
  Hover(103);
  EXPECT_TRUE(screen_.IsShown(bar_.box(kColorBoxId)->hwnd()));
  EXPECT_FALSE(screen_.IsShown(pens->hwnd()));
}

TEST_F(ToolBarTest, PenStylesSendToolWidthArrowAndColours) {
  Show();
  // Drops whatever showing the bar has sent, so that the next comparison sees only the pick.
  module_.Take();
  Pick(kPenBoxId, 102, 114);
  EXPECT_EQ((Lines{"setCurrentType 4", "setLineWidth 2",
                   "setFillColor 255,0,0,96", "setLineColor 255,0,0,96"}),
            module_.Take());
  EXPECT_EQ(102, bar_.getSelectedId());
  EXPECT_FALSE(screen_.IsShown(bar_.box(kPenBoxId)->hwnd()));

  // The cases differ in what is sent: an arrow call comes only with some pens, and the fill alpha
  // is 0 for pen 123 while its line stays opaque. Red is the colour in all of them, as none has
  // been picked.
  struct Case {
    int pen;
    Lines sent;
  } cases[] = {
      {120, {"setCurrentType 2", "setLineWidth 2", "setLineArrow 4",
             "setFillColor 255,0,0,255", "setLineColor 255,0,0,255"}},
      {122, {"setCurrentType 16", "setLineWidth 8", "setLineArrow 1",
             "setFillColor 255,0,0,255", "setLineColor 255,0,0,255"}},
      {119, {"setCurrentType 8192", "setLineWidth 4",
             "setFillColor 255,0,0,255", "setLineColor 255,0,0,255"}},
      {123, {"setCurrentType 1024", "setLineWidth 2", "setLineArrow 1",
             "setFillColor 255,0,0,0", "setLineColor 255,0,0,255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    Pick(kPenBoxId, 102, c.pen);
    EXPECT_EQ(c.sent, module_.Take());
  }
}

TEST_F(ToolBarTest, ColourKeepsThePenAlphas) {
  Show();
  // Pen 112 leaves the line alpha at 255 and the fill alpha at 0. Picking swatch 2013, 0xFF1493,
  // must replace only red, green and blue, giving 255,20,147 with those two alphas kept.
  Pick(kPenBoxId, 102, 112);
  module_.Take();
  Pick(kColorBoxId, 103, 2013);
  EXPECT_EQ((Lines{"setLineColor 255,20,147,255", "setFillColor 255,20,147,0"}),
            module_.Take());
  EXPECT_EQ(0xFFFF1493u, bar_.findItem(103)->color());
  // The colour does not move the selection.
  EXPECT_EQ(102, bar_.getSelectedId());
}

TEST_F(ToolBarTest, ButtonsActOnTheirClick) {
  Show();
  module_.Take();
  // The order matters, since the bar is shared by the cases: 127 takes the selection, the four
  // one-shot actions after it must leave it there, and 101 then moves it.
  struct Case {
    int button;
    Lines sent;
    int selected;
  } cases[] = {
      {127, {"setCurrentType 256"}, 127}, {126, {"undo"}, 127},
      {125, {"redo"}, 127},               {136, {"clear 256"}, 127},
      {137, {"save"}, 127},               {101, {"setCurrentType 1"}, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Click(&bar_, c.button);
    EXPECT_EQ(c.sent, module_.Take());
    EXPECT_EQ(c.selected, bar_.getSelectedId());
  }
  Pick(kHighlightBoxId, 2021, 2026);
  EXPECT_EQ(Lines{"setCurrentType 128"}, module_.Take());
  EXPECT_EQ(2021, bar_.getSelectedId());
}

// Picks made with no module attached still move the selection and recolour the button. Pen 114
// would send alpha 96, but the stored line colour keeps 255.
TEST_F(ToolBarTest, WithoutAModuleOnlyTheLookChanges) {
  Show(false);
  Pick(kPenBoxId, 102, 114);
  EXPECT_EQ(102, bar_.getSelectedId());
  EXPECT_EQ(255, bar_.lineColor().a());  // the pen's alpha is not taken
  Pick(kColorBoxId, 103, 2007);
  EXPECT_EQ(0xFF0000FFu, bar_.findItem(103)->color());
  EXPECT_EQ(tagColor(0, 0, 255, 255).value, bar_.lineColor().value);
  // The module was never attached, so the record stays empty; the point is that the click gets
  // through with nothing to call.
  Click(&bar_, 136);
  EXPECT_TRUE(module_.Take().empty());
}

TEST_F(ToolBarTest, ButtonsWithoutPicturesAreInert) {
  // Has to be set before showAt, which makes the window and its buttons.
  toolskin::SetPictureFolderForTesting("/nonexistent/toolskin");
  bar_.setAnnotation(&module_);
  bar_.showAt(0, 0);
  toolskin::SetPictureFolderForTesting("");
  Drain();
  module_.Take();
  // The click still finds its place because the layout records a cell under the requested id, even
  // though the item itself keeps id 0 and has no notify window.
  Click(&bar_, 126);
  Click(&bar_, 137);
  EXPECT_TRUE(module_.Take().empty());
  // The colour button has no picture to miss.
  Hover(103);
  EXPECT_TRUE(screen_.IsShown(bar_.box(kColorBoxId)->hwnd()));
}

}  // namespace
}  // namespace rtcimp
