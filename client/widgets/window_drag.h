#pragma once

// Dragging a frameless window (or a floating widget) by a press on it: the
// press keeps the pointer's offset from the window's place, and each move
// puts the window where the pointer went, by that offset. A move with no
// press of the window's own since the last release (the press went to a
// child) starts the drag where the pointer is, so that the window does not
// jump. The window says whether it moves at all. On the GUI thread.

#include <QPoint>
#include <QWidget>

class WindowDrag {
 public:
  // A press at |global| (screen coordinates) on |window|.
  void press(const QWidget& window, const QPoint& global) {
    _offset = global - window.pos();
    _anchored = true;
  }
  // Where |window| goes for the pointer at |global|.
  QPoint moveTo(const QWidget& window, const QPoint& global) {
    if (!_anchored)
      press(window, global);
    return global - _offset;
  }
  void release() { _anchored = false; }

 private:
  QPoint _offset;
  bool _anchored = false;
};
