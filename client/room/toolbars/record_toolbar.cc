/*
 * Holds two small bars: one shows a running recording with its clock and buttons, the other the
 * room's number, lock and network state. showRecordTime() starts and ends the recording bar's
 * timer, whose ticks timerEvent() counts and writes to the clock. setPauseState() sets both the
 * visible widgets and the flag that halts the count, so the two stay in step.
 */
#include "room/toolbars/record_toolbar.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTime>
#include <QTimerEvent>
#include <QToolButton>

#include <QDebug>

RecordToolbar::RecordToolbar(QWidget* parent)
    : ToolbarBase(parent),
      recordingTip_(new QPushButton(QString::fromUtf8("录制中..."), this)),
      clock_(new QLabel(this)),
      pausedTip_(new QLabel(QString::fromUtf8("录制已暂停"), this)) {
  recordingTip_->setObjectName("recordingTip");
  recordingTip_->setToolTip(QString());
  recordingTip_->setCheckable(false);
  clock_->setStyleSheet("color: white;background-color:rgba(35, 35, 35, 90);");
  clock_->setFixedSize(60, 20);
  pausedTip_->setObjectName("recordPauseTip");
  pausedTip_->setAlignment(Qt::AlignCenter);
  pausedTip_->hide();

  layout_ = new QHBoxLayout;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addWidget(recordingTip_);
  layout_->addWidget(pausedTip_);
  pause_ = addToolButton("pauseRecord_min", QString::fromUtf8("暂停"), QString());
  restore_ =
      addToolButton("restoreRecord_min", QString::fromUtf8("继续"), QString());
  stop_ = addToolButton("stopRecord_min", QString::fromUtf8("停止"), QString());
  layout_->addWidget(clock_);
  restore_->hide();
  for (QToolButton* button : {pause_, restore_, stop_})
    button->setCursor(Qt::PointingHandCursor);
  setLayout(layout_);

  connect(pause_, &QToolButton::clicked, this,
          &RecordToolbar::slot_click_pauseRecord);
  connect(restore_, &QToolButton::clicked, this,
          &RecordToolbar::slot_click_restoreRecord);
  connect(stop_, &QToolButton::clicked, this,
          &RecordToolbar::slot_click_stopRecord);
  // The bar stays out of sight until showRecordTime(true).
  hide();
}

RecordToolbar::~RecordToolbar() { stopClock(); }

// An id of 0 means that no timer runs, so calling this twice, or before any start, does nothing.
void RecordToolbar::stopClock() {
  if (timerId_ != 0) {
    killTimer(timerId_);
    timerId_ = 0;
  }
}

void RecordToolbar::showRecordTime(bool show) {
  if (show) {
    this->show();
    // One clock at a time: a second show must not leave the first timer
    // running unowned.
    stopClock();
    // The product is cut to a whole number and could become 0, which Qt takes as a timer that
    // fires whenever the event loop is idle; 1 ms is the lower limit.
    timerId_ = startTimer(std::max(1, int(kClockMs * scale_)), Qt::CoarseTimer);
  } else {
    stopClock();
    clock_->setText("00:00:00");
    // Only hiding resets the count: a second show without a hide goes on from the seconds reached.
    seconds_ = 0;
    hide();
  }
  // Either way the pause ends, so a bar shown again starts in the recording look.
  setPauseState(false);
}

void RecordToolbar::setPauseState(bool paused) {
  // The timer keeps running during a pause and timerEvent() drops its ticks. Paused at 00:01:05,
  // the clock goes on with 00:01:06 after the restore.
  paused_ = paused;
  if (paused) {
    recordingTip_->hide();
    pause_->hide();
    pausedTip_->show();
    restore_->show();
    stop_->show();
  } else {
    pausedTip_->hide();
    restore_->hide();
    recordingTip_->show();
    pause_->show();
    stop_->show();
    recordingTip_->setText(QString::fromUtf8("录制中..."));
  }
}

void RecordToolbar::slot_click_pauseRecord() { setPauseState(true); }
void RecordToolbar::slot_click_restoreRecord() { setPauseState(false); }
// Only brings back the unpaused look; the clock stops and the bar hides through
// showRecordTime(false).
void RecordToolbar::slot_click_stopRecord() { setPauseState(false); }

void RecordToolbar::timerEvent(QTimerEvent* event) {
  if (paused_ || event->timerId() != timerId_ || timerId_ == 0)
    return;
  // Each accepted tick counts as one second, whatever interval the timer was given.
  ++seconds_;
  // QTime holds a time of day: from 24 hours on it is invalid and the
  // text empty.
  const QTime time(seconds_ / 3600, (seconds_ / 60) % 60, seconds_ % 60);
  const QString text = time.toString("hh:mm:ss");
  clock_->setText(text);
  clock_->repaint();
  // The tip is not checkable, so its look stays.
  recordingTip_->setChecked(!recordingTip_->isChecked());
  qDebug().noquote().nospace() << "recording time:" << text;
}

RoomInfoToolBar::RoomInfoToolBar(QWidget* parent)
    : ToolbarBase(parent),
      roomId_(new QLabel(this)),
      netState_(new QLabel(this)),
      lockTip_(new QPushButton(this)) {
  roomId_->setObjectName("lable_roomid");
  netState_->setObjectName("lable_netState");
  // Takes no room in the bar until the first setNetState().
  netState_->setVisible(false);
  lockTip_->setObjectName("roomlockTip");
  lockTip_->setAccessibleName(QString::fromUtf8("会议锁定"));
  // Checkable so that the lock state is kept, though nothing shows it.
  lockTip_->setCheckable(true);
  // Disabled, so that a click cannot toggle the state that setLockState() keeps.
  lockTip_->setEnabled(false);
  lockTip_->setVisible(false);
  layout_ = new QHBoxLayout;
  layout_->setContentsMargins(10, 0, 10, 0);
  layout_->setSpacing(10);
  layout_->addWidget(roomId_);
  layout_->addWidget(lockTip_);
  layout_->addWidget(netState_);
  setLayout(layout_);
  setFixedHeight(20);
}

void RoomInfoToolBar::setRoomId(const QString& text) { roomId_->setText(text); }

void RoomInfoToolBar::setLockState(bool locked) { lockTip_->setChecked(locked); }

void RoomInfoToolBar::setNetState(const QString& iconPath) {
  netState_->setVisible(true);
  QPixmap pixmap;
  // When the picture cannot be loaded, the label keeps the one it had, but is visible all the
  // same.
  if (pixmap.load(iconPath))
    netState_->setPixmap(pixmap);
}
