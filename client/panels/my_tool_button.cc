#include "panels/my_tool_button.h"

#include <QMouseEvent>

MyToolButton::MyToolButton(QWidget* parent) : QToolButton(parent) {}

void MyToolButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QToolButton::mouseDoubleClickEvent(event);
    return;
  }
  // The base would take the double click as one more press.
  event->accept();
  Q_EMIT doubleClicked(this);
}
