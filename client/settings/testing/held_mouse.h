#pragma once

// Mouse input as a user's hand gives it, for the settings widgets' tests:
// presses and moves with the left button held (QTest's moves carry no
// buttons), and wheel steps.

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

inline void sendHeldMouse(QWidget* w, QEvent::Type type, QPoint pos) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

inline void sendWheel(QWidget* w, int delta) {
  const QPoint at(5, 5);
  QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(),
                QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}
