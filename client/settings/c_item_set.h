#pragma once

// A row of the settings page's navigation list: an icon and a title.

#include <QWidget>

#include "widgets/window_drag.h"

class QLabel;

class CitemSet : public QWidget {
  Q_OBJECT
 public:
  explicit CitemSet(QWidget* parent = nullptr);

  void setText(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QLabel* labicon_;
  QLabel* labtitle_;
  WindowDrag drag_;
};
