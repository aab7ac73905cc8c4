/*
 * Runs scripted press, move and release steps against a hidden window, applying the answer of
 * moveTo after each move as a caller would, and compares only the place where the window ends up.
 */
#include "widgets/window_drag.h"

#include <utility>
#include <vector>

#include <QWidget>

#include "gtest/gtest.h"

namespace {

enum class Step { Press, Move, Release };

TEST(WindowDragTest, TheWindowFollowsThePointerFromWhereTheDragStarted) {
  const struct {
    const char* name;
    // The window starts at (100, 50); each step is at a pointer position,
    // and a move is followed by the window going where it is told.
    std::vector<std::pair<Step, QPoint>> steps;
    QPoint end;
  } cases[] = {
      {"a press and two moves",
       {{Step::Press, {110, 60}},
        {Step::Move, {120, 65}},
        {Step::Move, {130, 70}}},
       {120, 60}},
      {"a move with no press does not jump",
       {{Step::Move, {400, 300}}, {Step::Move, {410, 305}}},
       {110, 55}},
      {"after a release the next move starts a new drag",
       {{Step::Press, {110, 60}},
        {Step::Move, {120, 60}},
        {Step::Release, {120, 60}},
        {Step::Move, {500, 500}},
        {Step::Move, {505, 510}}},
       {115, 60}},
      {"a press after a drag takes the new offset",
       {{Step::Press, {110, 60}},
        {Step::Move, {150, 60}},
        {Step::Press, {160, 70}},
        {Step::Move, {170, 80}}},
       {150, 60}},
  };
  // Third case traced: the press gives offset (10, 10) and the move to (120, 60) puts the window
  // at (110, 50). After the release, (500, 500) sets offset (390, 450) and leaves the window
  // there, so (505, 510) ends at (115, 60).
  for (const auto& c : cases) {
    QWidget window;
    window.move(100, 50);
    WindowDrag drag;
    for (const auto& [step, at] : c.steps) {
      if (step == Step::Press)
        drag.press(window, at);
      else if (step == Step::Release)
        drag.release();
      else
        window.move(drag.moveTo(window, at));
    }
    EXPECT_EQ(c.end, window.pos()) << c.name;
  }
}

}  // namespace
