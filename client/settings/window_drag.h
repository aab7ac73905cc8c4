#pragma once

// Moving a frameless widget by a drag that its children do not take: the
// press keeps the grab offset, each move places the widget at the cursor
// minus that offset, the release ends it. A move without a press since the
// last release grabs where it starts.

#include <QPoint>

class QWidget;

class WindowDrag {
 public:
  void press(QWidget* widget, const QPoint& globalPos);
  void moveTo(QWidget* widget, const QPoint& globalPos);
  void release() { released_ = true; }

 private:
  QPoint windowPos_;
  QPoint pressPos_;
  QPoint offset_;
  bool released_ = true;
  bool movable_ = true;
};
