#pragma once

// Dragging a frameless window by any point that does not take the mouse
// itself: the offset between cursor and window is remembered at the
// press (or at the first move, when the press went elsewhere) and kept
// while the button is held.

#include <QPoint>
#include <QWidget>

class WindowDrag {
 public:
  void press(const QWidget& window, const QPoint& globalPos) {
    windowAtPress_ = window.pos();
    cursorAtPress_ = globalPos;
    offset_ = cursorAtPress_ - windowAtPress_;
    firstMove_ = false;
  }
  void move(QWidget* window, const QPoint& globalPos) {
    if (firstMove_)
      press(*window, globalPos);
    if (movable_)
      window->move(globalPos - offset_);
  }
  void release() { firstMove_ = true; }

  QPoint offset() const { return offset_; }

 private:
  QPoint windowAtPress_;
  QPoint cursorAtPress_;
  QPoint offset_;
  bool firstMove_ = true;
  bool movable_ = true;
};
