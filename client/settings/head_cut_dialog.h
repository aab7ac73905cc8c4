#pragma once

// The transparent frame over the avatar editor's viewport: paints the head
// mask and takes the mouse, which the editor watches through an event
// filter.

#include <QFrame>

class HeadCutDialog : public QFrame {
  Q_OBJECT
 public:
  explicit HeadCutDialog(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override {}
  void resizeEvent(QResizeEvent*) override {}
};
