// Tool windows and their items on the headless desktop: the grid and the
// window sizes it gives, the notifications of presses, releases and the
// pointer, the drag strip, inert items and the two-state pictures.

#include "src/nyxbase/annotation/drawtoolbar/toolwindow.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/layered_window.h"
#include "src/nyxbase/annotation/drawtoolbar/testing/command_recorder.h"
#include "src/nyxbase/annotation/win/testing/window_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// A strip of two halves: red on the left, green on the right.
cairo_surface_t* Strip(int half, int height) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * half, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, half, height);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_rectangle(cr, half, 0, half, height);
  cairo_fill(cr);
  cairo_destroy(cr);
  return s;
}

TEST(ToolLayoutTest, FixedGridTakesSixteenAndRefusesTheSeventeenth) {
  ToolWindow w;
  w.setGrid(4, 4);
  w.setItemSize(30, 30);
  for (int i = 0; i < 16; ++i)
    EXPECT_NE(nullptr, w.addColorItem(0, 2000 + i, 0xFF000000u)) << i;
  EXPECT_EQ(nullptr, w.addColorItem(0, 3000, 0xFF000000u));
  EXPECT_EQ(nullptr, w.findItem(3000));
  tagRect r;
  EXPECT_FALSE(w.getItemRect(3000, &r));
  // No grid at all refuses every item.
  ToolWindow none;
  EXPECT_EQ(nullptr, none.addColorItem(0, 1, 0xFF000000u));
}

TEST(ToolLayoutTest, WindowSizesFollowTheGrid) {
  struct Case {
    const char* name;
    int rows, columns, item, spacing, margin_left, margin, style;
    tagRect window, first_cell;
  } cases[] = {
      {"colour box", 4, 4, 30, 0, 5, 5, 2, tagRect(0, 0, 135, 135),
       tagRect(5, 5, 35, 35)},
      {"toolbar, nine buttons", 1, 9, 50, 2, 20, 0, 1, tagRect(0, 0, 516, 64),
       tagRect(27, 7, 77, 57)},
      {"toolbar, eight buttons", 1, 8, 50, 2, 20, 0, 1,
       tagRect(0, 0, 462, 64), tagRect(27, 7, 77, 57)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolWindow w;
    w.setGrid(c.rows, c.columns);
    w.setItemSize(c.item, c.item);
    w.setSpacing(c.spacing);
    w.setMargins(c.margin_left, c.margin, c.margin_left == 20 ? 0 : c.margin,
                 c.margin);
    w.setBackgroundStyle(c.style);
    w.updateLayout();
    EXPECT_EQ(c.window, w.windowRect());
    ASSERT_NE(nullptr, w.addColorItem(0, 7, 0xFF000000u));
    EXPECT_EQ(c.window, w.windowRect());
    tagRect cell;
    ASSERT_TRUE(w.getItemRect(7, &cell));
    EXPECT_EQ(c.first_cell, cell);
    EXPECT_EQ(c.first_cell, w.findItem(7)->rect());
  }
  // Button c of the toolbar lies at (27 + 54c, 7).
  ToolWindow bar;
  bar.setGrid(1, 9);
  bar.setItemSize(50, 50);
  bar.setSpacing(2);
  bar.setMargins(20, 0, 0, 0);
  for (int i = 0; i < 9; ++i)
    bar.addColorItem(0, 100 + i, 0xFF000000u);
  for (int i = 0; i < 9; ++i) {
    tagRect cell;
    ASSERT_TRUE(bar.getItemRect(100 + i, &cell));
    EXPECT_EQ(tagRect(27 + 54 * i, 7, 77 + 54 * i, 57), cell);
  }
}

// Two colour items side by side in a window whose items and own reports go
// to a recorder.
class ToolWindowTest : public WindowFixture {
 protected:
  ToolWindowTest() {
    w_.setGrid(1, 3);
    w_.setItemSize(50, 50);
    w_.setSpacing(2);
    w_.setMargins(20, 0, 0, 0);
    w_.addColorItem(commands_.window(), 11, 0xFFFF0000u);
    w_.addColorItem(commands_.window(), 12, 0xFF00FF00u);
    w_.setNotifyWindow(commands_.window());
    EXPECT_TRUE(w_.createWindow(77, 0, 200, 100, "ToolWindow", true,
                                nyx_os::kExLayered));
    Drain();
  }
  // Client points of the two items.
  static constexpr int kFirstX = 50, kSecondX = 104, kY = 30;

  Lines Run() {
    Drain();
    return commands_.Take();
  }

  CommandRecorder commands_;
  ToolWindow w_;
};

TEST_F(ToolWindowTest, PressAndReleaseOnOneItemClick) {
  screen_.InjectButton(w_.hwnd(), 1, true, kFirstX, kY);
  EXPECT_EQ((Lines{"11:1124", "77:0 from window"}), Run());
  EXPECT_EQ(11, w_.getPressedId());
  screen_.InjectButton(w_.hwnd(), 1, false, kFirstX, kY);
  EXPECT_EQ((Lines{"11:1125", "11:0"}), Run());
  // A press outside every item changes nothing.
  screen_.InjectButton(w_.hwnd(), 1, true, 190, kY);
  screen_.InjectButton(w_.hwnd(), 1, false, 190, kY);
  EXPECT_EQ(Lines{}, Run());
}

TEST_F(ToolWindowTest, ReleaseOverAnotherItemClicksBothPressedFirst) {
  screen_.InjectButton(w_.hwnd(), 1, true, kFirstX, kY);
  Run();
  screen_.InjectButton(w_.hwnd(), 1, false, kSecondX, kY);
  EXPECT_EQ((Lines{"11:1125", "11:0", "12:1124", "12:1125", "12:0"}), Run());
}

TEST_F(ToolWindowTest, PointerEntersAndLeavesItemsAndTheWindow) {
  screen_.InjectMotion(w_.hwnd(), kFirstX, kY);
  EXPECT_EQ(Lines{"11:1126"}, Run());
  screen_.InjectMotion(w_.hwnd(), kFirstX + 3, kY);
  EXPECT_EQ(Lines{}, Run());
  screen_.InjectMotion(w_.hwnd(), kSecondX, kY);
  EXPECT_EQ((Lines{"11:1127", "12:1126"}), Run());
  screen_.InjectLeave(w_.hwnd());
  EXPECT_EQ((Lines{"12:1127", "77:1127 from window"}), Run());
  // A pressed item that the pointer leaves says nothing of it.
  screen_.InjectMotion(w_.hwnd(), kFirstX, kY);
  screen_.InjectButton(w_.hwnd(), 1, true, kFirstX, kY);
  Run();
  screen_.InjectMotion(w_.hwnd(), 190, kY);
  EXPECT_EQ(Lines{}, Run());
}

TEST_F(ToolWindowTest, TheStripLeftOfTwentyDragsTheWindow) {
  nyx_os::Rect before;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(w_.hwnd(), &before));
  EXPECT_EQ(2, w_.HitTestAt(before.left + 10, before.top + 30));
  EXPECT_EQ(1, w_.HitTestAt(before.left + 30, before.top + 30));
  screen_.InjectButton(w_.hwnd(), 1, true, 10, 30);
  screen_.InjectMotion(w_.hwnd(), 40, 50, 0x100);
  screen_.InjectButton(w_.hwnd(), 1, false, 40, 50);
  EXPECT_EQ(Lines{}, Run());
  nyx_os::Rect after;
  ASSERT_TRUE(nyx_os::GetWindowScreenRect(w_.hwnd(), &after));
  EXPECT_EQ(before.left + 30, after.left);
  EXPECT_EQ(before.top + 20, after.top);
  EXPECT_EQ(before.width(), after.width());
}

TEST_F(ToolWindowTest, TheStripShowsTheMoveCursorAndTheRestTheArrow) {
  using nyx_os::PointerShape;
  const struct {
    int x, y;
    uint32_t state;
    PointerShape shape;
  } moves[] = {
      {10, 30, 0, PointerShape::kSizeAll},
      {19, 2, 0, PointerShape::kSizeAll},  // above the grid, still the strip
      {20, 30, 0, PointerShape::kArrow},
      {kFirstX, kY, 0, PointerShape::kArrow},
      {5, 30, 0, PointerShape::kSizeAll},
  };
  for (const auto& m : moves) {
    screen_.InjectMotion(w_.hwnd(), m.x, m.y, m.state);
    Run();
    EXPECT_EQ(m.shape, screen_.CursorOf(w_.hwnd())) << m.x << "," << m.y;
  }
  // Dragging keeps it, wherever the moving window puts the pointer.
  screen_.InjectButton(w_.hwnd(), 1, true, 10, 30);
  screen_.InjectMotion(w_.hwnd(), 60, 30, 0x100);
  Run();
  EXPECT_EQ(PointerShape::kSizeAll, screen_.CursorOf(w_.hwnd()));
  screen_.InjectButton(w_.hwnd(), 1, false, 60, 30);
  screen_.InjectLeave(w_.hwnd());
  Run();
  EXPECT_EQ(PointerShape::kArrow, screen_.CursorOf(w_.hwnd()));
}

TEST_F(ToolWindowTest, ItemWithoutPictureIsInertAndShowsNothing) {
  ToolWindow bar;
  bar.setGrid(1, 2);
  bar.setItemSize(50, 50);
  ToolItem* missing =
      bar.addImageTextItem(commands_.window(), 125, nullptr, "Redo");
  ToolItem* shown =
      bar.addImageTextItem(commands_.window(), 126, Strip(25, 50), "Undo");
  ASSERT_NE(nullptr, missing);
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(0, missing->getId());
  ASSERT_TRUE(bar.createWindow(0, 0, 0, 0, "Bar", true, nyx_os::kExLayered));
  Run();
  screen_.InjectButton(bar.hwnd(), 1, true, 25, 25);
  screen_.InjectButton(bar.hwnd(), 1, false, 25, 25);
  EXPECT_EQ(Lines{}, Run());
  // The picture's normal half, then the selected half.
  const tagRect cell = shown->rect();
  const int px = cell.left + cell.width() / 2, py = cell.top + 10;
  EXPECT_EQ(0xFF0000u, Rgb(bar.hwnd(), px, py));
  bar.selectItem(126);
  bar.redraw();
  EXPECT_EQ(126, bar.getSelectedId());
  EXPECT_EQ(0x00FF00u, Rgb(bar.hwnd(), px, py));
  // The empty cell shows the panel only.
  const uint32_t panel = screen_.GetPixel(bar.hwnd(), 20, 20);
  EXPECT_EQ(0xFFu, panel >> 24);
  EXPECT_LT(panel & 0xFF, 0x40u);
}

TEST_F(ToolWindowTest, ClearItemsForgetsEverything) {
  w_.selectItem(11);
  screen_.InjectButton(w_.hwnd(), 1, true, kFirstX, kY);
  Run();
  w_.clearItems();
  EXPECT_EQ(-1, w_.getPressedId());
  EXPECT_EQ(-1, w_.getSelectedId());
  EXPECT_EQ(nullptr, w_.findItem(11));
  EXPECT_NE(nullptr, w_.addColorItem(0, 13, 0xFF000000u));
  tagRect cell;
  ASSERT_TRUE(w_.getItemRect(13, &cell));
  EXPECT_EQ(27, cell.left);
}

}  // namespace
}  // namespace rtcimp
