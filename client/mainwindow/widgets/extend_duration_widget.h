#pragma once

// The host's prompt to extend a meeting that is about to end: no
// extension, 15, 30 or 45 minutes, or an hour. A frameless window on top,
// moved by dragging anywhere on it. It answers by signals; its owner
// decides what becomes of it.

#include <QPoint>
#include <QWidget>

#include "widgets/window_drag.h"

class QAbstractButton;
namespace Ui {
class ExtendDurationWidget;
}

class ExtendDurationWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ExtendDurationWidget(QWidget* parent = nullptr);
  ~ExtendDurationWidget() override;

 Q_SIGNALS:
  // The minutes of the checked choice, 0 when none is checked.
  void sig_btn_extend_Yes(int minute);
  void sig_btn_extend_No();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Closing clears the choice, so that the prompt shown again offers a
  // fresh one.
  void closeEvent(QCloseEvent* event) override;

 private Q_SLOTS:
  void slot_btn_extend_No();
  void slot_btn_extend_Yes();
  void slot_minute_0(bool value);
  void slot_minute_15(bool value);
  void slot_minute_30(bool value);
  void slot_minute_45(bool value);
  void slot_minute_60(bool value);

 private:
  int checkedMinutes() const;
  void clearChoice();

  Ui::ExtendDurationWidget* ui_;
  int selectMinute_ = 0;
  WindowDrag drag_;
  bool draggable_ = true;
};
