#pragma once

// The small frameless dialog in which a participant chooses the video
// layout, 1V1 or 1V3. It reports the choice only when it is confirmed
// and lives for one choice: confirming or cancelling closes and deletes
// it.

#include <QWidget>

#include "widgets/window_drag.h"

class QMouseEvent;
namespace Ui {
class LayoutMode;
}

class LayoutMode : public QWidget {
  Q_OBJECT
 public:
  explicit LayoutMode(QWidget* parent = nullptr);
  ~LayoutMode() override;

  // Preselects 1V3 (true) or 1V1 (false).
  void setLayoutMode(bool oneByThree);
  // 0 for 1V1, 1 for 1V3, -1 once cancelled.
  int mode() const { return mode_; }

 Q_SIGNALS:
  void sig_layoutMode(int layoutMode);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private Q_SLOTS:
  void slot_ok();
  void slot_cancle();
  void slot_layoutMode_1v1(bool value);
  void slot_layoutMode_1v3(bool value);
  void resetUi();

 private:
  WindowDrag drag_;
  Ui::LayoutMode* ui_;
  int mode_ = -1;
};
