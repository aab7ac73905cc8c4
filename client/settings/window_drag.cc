/*
 * Works in global coordinates: grabbed at (110, 60), a widget at (100, 50) keeps the offset (10,
 * 10).
 */
#include "settings/window_drag.h"

#include <QWidget>

void WindowDrag::press(QWidget* widget, const QPoint& globalPos) {
  released_ = false;
  windowPos_ = widget->pos();
  pressPos_ = globalPos;
  offset_ = pressPos_ - windowPos_;
}

void WindowDrag::moveTo(QWidget* widget, const QPoint& globalPos) {
  if (released_)
    press(widget, globalPos);
  if (movable_)
    widget->move(globalPos - offset_);
}
