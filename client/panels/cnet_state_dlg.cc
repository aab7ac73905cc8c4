/*
 * Rates download and upload loss on levels from 1, the worst, to 5, shows them as icons and pops
 * the window up when too many recent samples are poor. updateNetState() feeds one sliding window
 * per direction, and checkAutoPopup() judges the full windows by the room's parameters, which are
 * read afresh on each use. Four timers meet in timerEvent(): hover check, automatic hiding, pause
 * between popups and blinking buttons; an id of 0 means not running. The video buttons report
 * clicks as signals and restart the timers.
 */
#include "panels/cnet_state_dlg.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QTimerEvent>

#include "panels/panel_icons.h"
#include "shell/setting_manager.h"
#include "ui_netStateDlg.h"

namespace {

const NetworkData& quality() {
  return CSettingManager::instance()->getRoomParams().network_data;
}

}  // namespace

CnetStateDlg::CnetStateDlg(QWidget* owner) : QWidget(nullptr), ui_(new Ui::netStateDlg), owner_(owner) {
  ui_->setupUi(this);
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  ui_->btn_operate_local->setText(QString::fromUtf8("关闭本地视频"));
  ui_->btn_operate_remote->setText(QString::fromUtf8("关闭远端视频"));
  ui_->btn_operate_remote->setChecked(true);
  connect(ui_->btn_operate_local, &QToolButton::clicked, this, &CnetStateDlg::slot_operate_local);
  connect(ui_->btn_operate_remote, &QToolButton::clicked, this,
          &CnetStateDlg::slot_operate_remote);
  connect(ui_->checkBox_autoPopup, &QCheckBox::stateChanged, this,
          &CnetStateDlg::slot_check_changed);
  setMouseTracking(true);
  // The window filters its own events; eventFilter() waits for the Leave.
  installEventFilter(this);
  hint_ = new CTipsDlg(owner);
  hint_->setCloseBtnVisible(false);
}

CnetStateDlg::~CnetStateDlg() {
  stop(&hoverTimer_);
  stop(&autoHideTimer_);
  stop(&pauseTimer_);
  stop(&blinkTimer_);
  // The hint belongs to the owner when there is one (and went with it).
  if (!owner_)
    delete hint_.data();
  delete ui_;
}

QString CnetStateDlg::iconFile(int level) {
  return QString("custom/images/network/n0%1.png").arg(std::clamp(level, 1, 5));
}

// Cuts the loss range into steps of a fifth of the ratio. With a ratio of 50, losses 0 to 9 give
// 5, 10 to 19 give 4, 30 to 39 give 2, and 40 or more give 1. A negative loss, or a ratio below 5,
// also gives 1.
int CnetStateDlg::lossLevel(int loss) {
  const int f = quality().packet_loss_ratio / 5;
  for (int level = 5, bound = f; level > 1; --level, bound += f) {
    if (loss >= 0 && loss < bound)
      return level;
  }
  return 1;
}

QString CnetStateDlg::levelIcon() const {
  return panelIconPath(iconFile(level_));
}

void CnetStateDlg::showLevelIcons() {
  const QPixmap in = panelIcon(iconFile(std::min(downloadLevel_, 5)));
  if (!in.isNull())
    ui_->label_in->setPixmap(in);
  const QPixmap out = panelIcon(iconFile(std::min(uploadLevel_, 5)));
  if (!out.isNull())
    ui_->label_out->setPixmap(out);
}

void CnetStateDlg::updateNetState(int downloadLoss, int uploadLoss) {
  const int n = quality().sampling_count;
  if (n <= 0)
    return;
  downloadLevel_ = lossLevel(downloadLoss);
  uploadLevel_ = lossLevel(uploadLoss);
  level_ = std::min(downloadLevel_, uploadLevel_);
  showLevelIcons();
  // The check runs before the new sample is added: with a count of 3, the fourth call is the first
  // to judge, and it judges samples one to three.
  if (downloadWindow_.size() >= n) {
    checkAutoPopup();
    // A window the room shortened since keeps only the newest samples.
    while (downloadWindow_.size() >= n)
      downloadWindow_.removeFirst();
    while (uploadWindow_.size() >= n)
      uploadWindow_.removeFirst();
  }
  downloadWindow_.append(downloadLevel_);
  uploadWindow_.append(uploadLevel_);
}

void CnetStateDlg::checkAutoPopup() {
  const NetworkData& q = quality();
  const int n = q.sampling_count;
  if (downloadWindow_.size() < n || uploadWindow_.size() < n)
    return;
  // Rounded down, and the poor samples must exceed it: 5 samples at a scale of 50 give 2, so the
  // third poor one in either direction triggers.
  const int limit = n * q.loss_scale / 100;
  auto poorCount = [&](const QList<int>& window) {
    return int(std::count_if(window.begin(), window.end(),
                             [&](int level) { return level <= q.signal_level; }));
  };
  const bool poor = poorCount(downloadWindow_) > limit || poorCount(uploadWindow_) > limit;
  if (poor && !ui_->checkBox_autoPopup->isChecked() && pauseTimer_ == 0)
    showDlg(true, true);
}

void CnetStateDlg::showDlg(bool show, bool autoPopup) {
  if (!show) {
    hide();
    return;
  }
  // Set before restartTimers(), which reads it to choose the timers.
  autoPopped_ = autoPopup;
  // Blinking may have left a button hidden.
  ui_->btn_operate_local->setVisible(true);
  ui_->btn_operate_remote->setVisible(true);
  restartTimers();
  QWidget::show();
}

void CnetStateDlg::startHoverCheck() {
  restart(&hoverTimer_, kHoverMs);
}

void CnetStateDlg::setLocalVideoState(bool on) {
  // setChecked() does not emit clicked, so no sig_operate_local goes out from here.
  ui_->btn_operate_local->setChecked(on);
  ui_->btn_operate_local->setText(QString::fromUtf8(on ? "关闭本地视频" : "打开本地视频"));
}

void CnetStateDlg::setRemoteVideoState(bool on) {
  if (on) {
    ui_->btn_operate_remote->setText(QString::fromUtf8("关闭远端视频"));
    if (hint_)
      hint_->hide();
    return;
  }
  ui_->btn_operate_remote->setText(QString::fromUtf8("恢复远端视频"));
  if (hint_)
    hint_->showTips(QString::fromUtf8("您已关闭了他方视频，可在左上角打开"), false);
  placeTips();
}

void CnetStateDlg::placeTips() {
  if (owner_ && hint_)
    hint_->move((owner_->width() - hint_->width()) / 2, 130);
}

void CnetStateDlg::restartTimers() {
  // Only an automatic showing hides itself and starts the pause that holds back the next popup.
  if (autoPopped_) {
    restart(&autoHideTimer_, kAutoHideMs);
    restart(&pauseTimer_, kPopupPauseMs);
  }
  restart(&blinkTimer_, kBlinkMs);
}

// Stops the old timer first, so each id stands for one timer at most. The minimum of 1 keeps a
// small scale from giving a zero timer, which fires on every event loop pass.
void CnetStateDlg::restart(int* id, int ms) {
  stop(id);
  *id = startTimer(std::max(1, int(ms * scale_)), Qt::CoarseTimer);
}

void CnetStateDlg::stop(int* id) {
  if (*id != 0)
    killTimer(*id);
  *id = 0;
}

void CnetStateDlg::slot_operate_local() {
  Q_EMIT sig_operate_local(ui_->btn_operate_local->isChecked());
  restartTimers();
}

void CnetStateDlg::slot_operate_remote() {
  const bool on = ui_->btn_operate_remote->isChecked();
  Q_EMIT sig_operate_remote(on);
  restartTimers();
  setRemoteVideoState(on);
}

void CnetStateDlg::slot_check_changed(int) {
  restartTimers();
}

void CnetStateDlg::timerEvent(QTimerEvent* event) {
  const int id = event->timerId();
  if (id == autoHideTimer_) {
    hide();
    stop(&autoHideTimer_);
  } else if (id == pauseTimer_) {
    stop(&pauseTimer_);
  } else if (id == blinkTimer_) {
    if (!isVisible()) {
      stop(&blinkTimer_);
      return;
    }
    const int t = quality().signal_level;
    QToolButton* remote = ui_->btn_operate_remote;
    QToolButton* local = ui_->btn_operate_local;
    // Blinks by flipping visibility on each tick: at a signal level of 2, download levels 1 and 2
    // blink and 3 does not. An unchecked button stays visible.
    if (t >= downloadLevel_ && remote->isChecked())
      remote->setVisible(remote->isHidden());
    else
      remote->setVisible(true);
    if (t < uploadLevel_)
      local->setVisible(true);
    else if (local->isChecked())
      local->setVisible(local->isHidden());
    else
      local->setVisible(true);
  } else if (id == hoverTimer_) {
    // An automatic popup ignores the pointer; the check itself runs once per start.
    if (!autoPopped_ && !frameGeometry().contains(QCursor::pos()))
      hide();
    stop(&hoverTimer_);
  }
}

bool CnetStateDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == this && event->type() == QEvent::Leave && !autoPopped_ &&
      autoHideTimer_ == 0)
    hide();
  return QWidget::eventFilter(watched, event);
}

void CnetStateDlg::focusInEvent(QFocusEvent*) {}

// Unlike a Leave, losing the focus hides an automatic popup too.
void CnetStateDlg::focusOutEvent(QFocusEvent*) {
  hide();
}
