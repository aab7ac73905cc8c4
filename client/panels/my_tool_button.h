#pragma once

// The thumbnail button of the share page: a tool button that reports a
// double click of the left button instead of taking it as a second press.

#include <QToolButton>

class QMouseEvent;

class MyToolButton : public QToolButton {
  Q_OBJECT
 public:
  explicit MyToolButton(QWidget* parent);

 Q_SIGNALS:
  void doubleClicked(MyToolButton* button);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
