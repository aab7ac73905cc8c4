#pragma once

// The room window's network-state pop-up: the upload and download quality
// as one of five levels, and two remedies (local video off or on, remote
// videos off or on). It opens while the mouse rests on the room's
// network-state label and pops up by itself when the quality stays poor,
// unless the user ticked "关闭自动弹出"; it then hides after a while and
// does not pop up again for a minute. Quality is judged with the
// network_data parameters of the room, read at each use.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "widgets/tips_dlg.h"

class QEvent;
class QFocusEvent;
class QTimerEvent;
namespace Ui {
class netStateDlg;
}

class CnetStateDlg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHoverMs = 500;
  static constexpr int kAutoHideMs = 8000;
  static constexpr int kPopupPauseMs = 60000;
  static constexpr int kBlinkMs = 800;

  // |owner| is the room window: the hint is its child and placed in it.
  explicit CnetStateDlg(QWidget* owner);
  ~CnetStateDlg() override;

  // Every interval above times |scale| (tests run them faster).
  void setIntervalScale(double scale) { scale_ = scale; }

  void showDlg(bool show, bool autoPopup);
  void startHoverCheck();
  void setLocalVideoState(bool on);
  void setRemoteVideoState(bool on);
  void placeTips();
  // One measurement of the download and upload packet loss.
  void updateNetState(int downloadLoss, int uploadLoss);
  QString levelIcon() const;
  void restartTimers();

  // The level (1 to 5, 5 best) of a loss value against the room's
  // packet_loss_ratio.
  static int lossLevel(int loss);

  int downloadLevel() const { return downloadLevel_; }
  int uploadLevel() const { return uploadLevel_; }
  int level() const { return level_; }
  CTipsDlg* hint() const { return hint_.data(); }

 Q_SIGNALS:
  void sig_operate_local(bool bSub);
  void sig_operate_remote(bool bSub);

 public Q_SLOTS:
  void slot_operate_local();
  void slot_operate_remote();
  void slot_check_changed(int status);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void showLevelIcons();
  void checkAutoPopup();
  void restart(int* id, int ms);
  void stop(int* id);
  static QString iconFile(int level);

  Ui::netStateDlg* ui_;
  int hoverTimer_ = 0;
  int autoHideTimer_ = 0;
  int pauseTimer_ = 0;
  int blinkTimer_ = 0;
  // Nothing is measured before the first sample: count it as good, so
  // that nothing blinks.
  int level_ = 5;
  int downloadLevel_ = 5;
  int uploadLevel_ = 5;
  QList<int> downloadWindow_;
  QList<int> uploadWindow_;
  QPointer<QWidget> owner_;
  QPointer<CTipsDlg> hint_;
  bool autoPopped_ = true;
  double scale_ = 1.0;
};
