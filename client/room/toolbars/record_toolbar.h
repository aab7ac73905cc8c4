#pragma once

// The bar shown while a local recording runs: a recording or paused tip,
// pause, resume and stop, and a running hh:mm:ss clock. The record manager
// shows it and switches its pause display; the room window connects the
// buttons to the record manager as well.

#include "room/toolbars/toolbar_base.h"

class QLabel;
class QPushButton;
class QTimerEvent;

class RecordToolbar : public ToolbarBase {
  Q_OBJECT
 public:
  static constexpr int kClockMs = 1000;

  explicit RecordToolbar(QWidget* parent);
  ~RecordToolbar() override;

  // The clock's interval times |scale| (tests run it faster).
  void setIntervalScale(double scale) { scale_ = scale; }

  // True shows the bar and starts the clock; false stops it, resets it to
  // "00:00:00" and hides the bar. Either way the bar is left not paused.
  void showRecordTime(bool show);
  void setPauseState(bool paused);

  bool paused() const { return paused_; }
  int elapsedSeconds() const { return seconds_; }
  int clockTimerId() const { return timerId_; }

 public Q_SLOTS:
  void slot_click_pauseRecord();
  void slot_click_restoreRecord();
  void slot_click_stopRecord();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void stopClock();

  QPushButton* recordingTip_;
  QLabel* clock_;
  QLabel* pausedTip_;
  QToolButton* restore_ = nullptr;
  QToolButton* pause_ = nullptr;
  QToolButton* stop_ = nullptr;
  int timerId_ = 0;
  int seconds_ = 0;
  bool paused_ = false;
  double scale_ = 1.0;
};

// The strip with the room id, the lock indicator and the network state.
class RoomInfoToolBar : public ToolbarBase {
  Q_OBJECT
 public:
  explicit RoomInfoToolBar(QWidget* parent);

  void setRoomId(const QString& text);
  // Kept on the indicator; the indicator itself stays hidden.
  void setLockState(bool locked);
  // Shows the network-state label with the picture at |iconPath|; a path
  // that does not load keeps the previous picture.
  void setNetState(const QString& iconPath);

  // The room window watches it: hovering opens the network state dialog.
  QLabel* netStateLabel() const { return netState_; }

 private:
  QLabel* roomId_;
  QLabel* netState_;
  QPushButton* lockTip_;
};
