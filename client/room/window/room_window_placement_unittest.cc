/*
 * Checks the placement, title and message box functions by comparing their results with literal
 * numbers and texts. No window is built and the tests share no state, so they can run in any
 * order. The inputs sit mostly on boundaries: the edge pixels of a rectangle, a third rate of zero
 * or below, a rate just under one kilobit, a box type in the wrong case.
 */
#include "room/window/room_window_placement.h"

#include "gtest/gtest.h"

namespace room_placement {
namespace {

TEST(RoomWindowPlacementTest,
     RecordToolbarAndCentreOffsetFollowInfoBarAndFullScreen) {
  struct Case {
    bool infoBar, fullScreen, recording;
    // Both tops are sums: the 5 pixel margin plus 30 for a visible info bar gives 35, and
    // recording in full screen adds 27 to the centre's, so 35 becomes 62 and 5 becomes 32.
    int recordTop, centreTop;
  };
  const Case cases[] = {
      // The info bar shows only in full screen; outside it the centre keeps
      // its margin whatever the flags say.
      {true, true, true, 35, 62}, {true, true, false, 35, 35},
      {false, true, true, 5, 32}, {false, true, false, 5, 5},
      {true, false, true, 35, 5}, {false, false, true, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.infoBar << c.fullScreen << c.recording);
    EXPECT_EQ(recordToolbarRect(c.infoBar, 24),
              QRect(15, c.recordTop, 160, 24));
    EXPECT_EQ(centreTopOffset(c.infoBar, c.fullScreen, c.recording),
              c.centreTop);
  }
}

TEST(RoomWindowPlacementTest, BitRateTitleShowsTheThirdRateOnlyWhenPositive) {
  struct Case {
    qint64 receive, send, third;
    const char* title;
  };
  // Sending is printed first although receiving is the first argument. Bits are divided by 1024
  // and rounded down, so 1023 gives 0 and 2147483647 gives 2097151.
  const Case cases[] = {
      {2048, 1024, 0, "↑1 ↓2"},
      {2048, 1024, -3, "↑1 ↓2"},
      {2048, 1024, 7, "↑1 ↓2 7"},
      {1023, 0, 1, "↑0 ↓0 1"},
      // The largest 32-bit rates: printed whole, not cut to their low bits.
      {2147483647, 2147483647, 2147483647, "↑2097151 ↓2097151 2147483647"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bitRateTitle(c.receive, c.send, c.third),
              QString::fromUtf8(c.title));
}

TEST(RoomWindowPlacementTest, UnknownBoxTypesAreCritical) {
  struct Case {
    const char* type;
    QMessageBox::Icon icon;
    const char* title;
    QMessageBox::StandardButton button;
  };
  // The type is matched with its case, so "Warning" is as unknown as the empty string.
  const Case cases[] = {
      {"information", QMessageBox::Information, "information", QMessageBox::Ok},
      {"warning", QMessageBox::Warning, "warning", QMessageBox::Ok},
      {"critical", QMessageBox::Critical, "critical", QMessageBox::Abort},
      {"Warning", QMessageBox::Critical, "critical", QMessageBox::Abort},
      {"", QMessageBox::Critical, "critical", QMessageBox::Abort},
  };
  for (const Case& c : cases) {
    const BoxKind kind = messageBoxKind(c.type);
    EXPECT_EQ(kind.icon, c.icon) << c.type;
    EXPECT_EQ(kind.title, c.title) << c.type;
    EXPECT_EQ(kind.button, c.button) << c.type;
  }
}

TEST(RoomWindowPlacementTest, IdleCursorKeepsToolbarsOnlyInsideThem) {
  // The top rectangle covers x 924 to 1003 and y 5 to 34, so (1003, 34) is its last pixel and x
  // 1004 the first outside.
  const QRect bottom(0, 590, 1024, 60), top(924, 5, 80, 30);
  EXPECT_TRUE(cursorOnToolbars({0, 590}, bottom, top));
  EXPECT_TRUE(cursorOnToolbars({1003, 34}, bottom, top));
  EXPECT_FALSE(cursorOnToolbars({0, 589}, bottom, top));
  EXPECT_FALSE(cursorOnToolbars({1004, 20}, bottom, top));
  EXPECT_FALSE(cursorOnToolbars({500, 300}, bottom, top));
}

}  // namespace
}  // namespace room_placement
