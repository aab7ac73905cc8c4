#pragma once

// The room window's top-right switches: gallery layout and full screen.

#include "room/toolbars/toolbar_base.h"

class QEvent;
class QMouseEvent;

class SwitchToolbar : public ToolbarBase {
  Q_OBJECT
 public:
  explicit SwitchToolbar(QWidget* parent);

  // The width of the switches that are not hidden.
  int buttonsWidth() const;

 protected:
  // Moves reach the room window, which tracks the mouse itself.
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* gallery_;
  QToolButton* fullScreen_;
};

// Minimise, normal and maximise buttons; no window of the client shows it.
class FloatToolbar : public ToolbarBase {
  Q_OBJECT
 public:
  explicit FloatToolbar(QWidget* parent);
};
