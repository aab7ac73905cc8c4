#include "room/window/c_wnd_manger.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "mainwindow/widgets/close_dialogs.h"
#include "widgets/tips_dlg.h"
#include "panels/crecord_manager.h"
#include "room/pages/made_later.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/record_toolbar.h"
#include "room/window/c_users_page.h"
#include "room/window/meeting_clock.h"
#include "room/window/room_frame_registry.h"
#include "room/window/room_window.h"
#include "shell/message_boxes.h"
#include "shell/string_vars.h"
#include "ui_WndManger.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The conference's start, "yyyy-MM-dd hh:mm:ss", is the first of the
// record's three time texts.
QString confStartText(const Agent_ConfInfo& info) {
  return info.field14;
}

// The button offers what a press does: to restore a maximised frame, to
// maximise any other.
void showMaximizeState(QPushButton* button, bool maximized) {
  button->setToolTip(maximized ? u8("还原") : u8("最大化"));
  button->setProperty("maximizeProperty", maximized ? "restore" : "maximize");
  button->style()->unpolish(button);
  button->style()->polish(button);
  button->update();
}

}  // namespace

void combineUserLists(CUserPageUi* docked,
                      CUserPageUi* floating,
                      bool checked,
                      bool fullScreen) {
  if (!docked || !floating)
    return;
  // The list in sight hands its search over to the one that takes its
  // place.
  CUserPageUi* from = docked->isVisible() ? docked : floating;
  CUserPageUi* to = from == docked ? floating : docked;
  to->setSearchKey(from->searchKey());
  to->setSearchVisible(from->isSearchVisible());
  if (checked) {
    if (fullScreen) {
      docked->setCombined(true);
      floating->setCombined(true);
    }
    docked->show();
    floating->hide();
  } else {
    docked->hide();
    floating->show();
    floating->raise();
  }
}

CWndManger::CWndManger(const QString& roomId, QWidget* parent)
    : QDialog(parent), m_roomId(roomId), ui(new Ui::WndManger) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

  m_roomWindow = new RoomWindow(roomId, nullptr, roomWindowParts(), this);
  m_realRoomId = roomId;
  ui->centralLayout->addWidget(m_roomWindow);
  setWindowTitle(u8("会议号") + ":" + roomId);

  ui->btn_stop_conf->hide();
  setGeometry(400, 200, 1024, 650);
  setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  hideParticipantsPage();
  ui->lab_conf_id->setText(u8("会议号：%1").arg(roomId));
  ui->main_max->setProperty("maximizeProperty", "maximize");

  connect(ui->main_min, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(ui->main_max, &QPushButton::clicked, this, &CWndManger::slot_showMax);
  connect(ui->main_close, &QPushButton::clicked, this, &QWidget::close);
  connect(m_roomWindow, &RoomWindow::sig_conf_info_changed, this,
          &CWndManger::slot_conf_info_changed);
  connect(m_roomWindow, &RoomWindow::sig_combine_userpage, this,
          &CWndManger::slot_combinUserPage);
  connect(m_roomWindow, &RoomWindow::sig_joinresult_notifypage, this,
          &CWndManger::sig_mgr_wnd_joinresult);
  connect(m_roomWindow, &RoomWindow::sig_room_levae, this,
          &CWndManger::slot_close_room, Qt::QueuedConnection);
  m_registryKey = roomId;
  registerRoomFrame(roomId, this);

  // The notice tip comes with the first notice (getTipsDlg), right after
  // the room window's children made so far (those in its window: the
  // page buttons are small windows of their own).
  for (QWidget* made : m_roomWindow->findChildren<QWidget*>(
           QString(), Qt::FindDirectChildrenOnly)) {
    if (!made->isWindow())
      m_tipsAfter = made;
  }

  ui->lab_signal->hide();
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &CWndManger::slot_confTimeout);
  m_timer->start(kClockMs);
}

CWndManger::~CWndManger() {
  // Nothing finds a frame that is going away, nor does its room window.
  unregisterRoomFrame(m_registryKey, this);
  if (m_roomWindow)
    m_roomWindow->leaveFrame();
  m_timer->stop();
  uinit();
  delete ui;
}

CTipsDlg* CWndManger::getTipsDlg() const {
  if (!m_tipsDlg && m_roomWindow) {
    auto* self = const_cast<CWndManger*>(this);
    self->m_tipsDlg = new CTipsDlg(m_roomWindow);
    if (m_tipsAfter)
      made_later::placeAfter(m_tipsDlg, m_tipsAfter);
  }
  return m_tipsDlg;
}

CCloseMaster* CWndManger::getCloseMaster() const {
  if (!m_closeMaster)
    const_cast<CWndManger*>(this)->m_closeMaster = new CCloseMaster;
  return m_closeMaster;
}

CCloseGuest* CWndManger::getCloseGuest() const {
  if (!m_closeGuest)
    const_cast<CWndManger*>(this)->m_closeGuest = new CCloseGuest;
  return m_closeGuest;
}

void CWndManger::setIntervalScale(double scale) {
  m_scale = scale;
  m_timer->setInterval(qMax(1, int(kClockMs * scale)));
}

void CWndManger::setClock(std::function<qint64()> clock) {
  m_clock = std::move(clock);
}

void CWndManger::uinit() {
  if (m_roomWindow) {
    // The tips dialog is the room window's child.
    m_tipsDlg = nullptr;
    delete m_roomWindow;
    m_roomWindow = nullptr;
  }
  if (m_closeMaster) {
    delete m_closeMaster;
    m_closeMaster = nullptr;
  }
  if (m_closeGuest) {
    delete m_closeGuest;
    m_closeGuest = nullptr;
  }
}

QString CWndManger::GetRoomId() {
  return m_roomWindow ? m_roomWindow->getRoomId() : m_roomId;
}

void CWndManger::updateWndTitle(QString str) {
  setWindowTitle(u8("会议号") + m_realRoomId + "  " + " " + str);
}

void CWndManger::updateRealyRoomId(QString rid) {
  // The entry moves from wherever it stands now, so a later real id moves
  // it again; a frame replaced under its id leaves the other's entry.
  if (!m_realRoomId.isEmpty() && findRoomFrame(m_registryKey) == this) {
    updateRoomFrameKey(m_registryKey, rid);
    m_registryKey = rid;
  }
  m_realRoomId = rid;
}

void CWndManger::HideTitle() {
  ui->lab_win_mgr_title->setVisible(!isFullScreen());
}

QString CWndManger::getConfTime() {
  return ui->lab_time->text();
}

void CWndManger::slot_conf_info_changed() {
  if (m_roomWindow)
    ui->lab_conf_topic->setText(m_roomWindow->confInfo().field2);
}

void CWndManger::slot_confTimeout() {
  if (!m_roomWindow)
    return;
  const qint64 now = m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
  ui->lab_time->setText(
      meetingClockText(confStartText(m_roomWindow->confInfo()), now));
  if (RoomInfoToolBar* bar = m_roomWindow->getRoomInfoToolBar()) {
    bar->setVisible(isFullScreen());
    bar->setRoomId(ui->lab_time->text() + u8("    会议号：") + m_roomId);
  }
}

void CWndManger::slot_showMax() {
  if (isMaximized())
    showNormal();
  else
    showMaximized();
}

void CWndManger::stopLocalRecording() {
  // Only a running recording stops; the window has no record manager
  // without a room.
  if (CRecordManager* records =
          m_roomWindow ? m_roomWindow->getRecordManager() : nullptr)
    records->slot_stopRecord();
}

void CWndManger::slot_close_room(int reason) {
  qDebug() << "slot_close_room =" << reason;
  stopLocalRecording();
  if (m_roomWindow)
    m_roomWindow->setCloseReason(reason);
  if (reason != 0) {
    // An open confirmation or tip gives way to the new reason (a dialog
    // not yet built is not open).
    if (m_closeMaster)
      m_closeMaster->done(reason);
    if (m_closeGuest)
      m_closeGuest->done(reason);
  }
  if (m_inClose) {
    // Qt runs no second close event while one is under way: the open
    // close event takes the stored reason up when its dialog returns.
    m_reasonPending = true;
    return;
  }
  close();
}

void CWndManger::leaveOnce(int code, bool closeTheRoom) {
  if (m_left || !m_roomWindow)
    return;
  m_left = true;
  if (closeTheRoom) {
    m_roomWindow->deleteConference();
    m_roomWindow->closeRoom();
  } else {
    m_roomWindow->LeavRoom();
  }
  m_roomWindow->emitLeaveRoom();
  Q_EMIT sig_close_hide(code);
}

void CWndManger::closeEvent(QCloseEvent* event) {
  if (m_left || !m_roomWindow) {
    // The meeting was left already: the frame only goes.
    event->accept();
    return;
  }
  QPointer<CWndManger> self(this);
  m_inClose = true;
  dispatchClose(event);
  if (self)
    m_inClose = false;
}

void CWndManger::dispatchClose(QCloseEvent* event) {
  const int reason = m_roomWindow->closeReason();
  qDebug() << "closeEvent reason=" << reason;
  switch (reason) {
    case 808:
      handleCloseReason(getStringVar("nyx3.meeting.tip.kicked_out_notify"), 808,
                        true);
      break;
    case 809:
      handleCloseReason(getStringVar("nyx3.meeting.tip.relogin_notify"), 809,
                        false);
      break;
    case 810:
      handleCloseReason(getStringVar("nyx3.meeting.tip.meeting_ended_notify"),
                        810, true);
      break;
    case 222:
    case 223:
      leaveOnce(reason);
      break;
    case 804:
      handleCloseReason(getStringVar("nyx3.meeting.tip.relogin_notify"), 804,
                        true);
      break;
    case 807:
      handleCloseReason(u8("网络异常 UDP不可用"), 807, true);
      break;
    case -1:
      handleCloseReason(getStringVar("nyx3.join.fail.connect_server"), -1,
                        true);
      break;
    case 10004:
      handleCloseReason(u8("登录失效，请重新登录！"), 10004, true);
      break;
    case 457:
      handleCloseReason(QString(), 457, false);
      break;
    default:
      confirmLeave(event);
      return;
  }
  event->accept();
}

int CWndManger::runLeaveDialog(bool hostMode,
                               const QString& tip1,
                               const QString& tip2) {
  getCloseMaster();
  int x = m_closeMaster->x(), y = m_closeMaster->y();
  centerWidgetPos(this, m_closeMaster, x, y);
  m_closeMaster->move(x, y);
  m_closeMaster->setMasterMode(hostMode);
  m_closeMaster->setTitleAndTips(tip1, tip2);
  return presentBox(m_closeMaster);
}

void CWndManger::confirmLeave(QCloseEvent* event) {
  stopLocalRecording();
  QPointer<CWndManger> self(this);
  if (m_roomWindow->isHost()) {
    m_reasonPending = false;
    const int r = runLeaveDialog(
        true, getStringVar("nyx3.meeting.tip.leave_room_master_title"),
        getStringVar("nyx3.meeting.tip.leave_room_master_tips"));
    if (!self)
      return;
    switch (r) {
      case 0:
        event->ignore();
        return;
      case 1:
        leaveOnce(0);
        event->accept();
        return;
      case 2:
        leaveOnce(0, true);
        event->accept();
        return;
      default:
        break;
    }
  } else if (m_roomWindow->leaveTipsFlag()) {
    m_reasonPending = false;
    const int r = runLeaveDialog(
        false, getStringVar("nyx3.meeting.tip.leave_room_guest_title"),
        getStringVar("nyx3.meeting.tip.leave_room_guest_tips"));
    if (!self)
      return;
    if (r == 0) {
      event->ignore();
      return;
    }
    if (r != 1)
      return endedByReason(event);
    leaveOnce(0);
    event->accept();
    return;
  } else {
    leaveOnce(0);
    event->accept();
    return;
  }
  endedByReason(event);
}

void CWndManger::endedByReason(QCloseEvent* event) {
  // The confirmation was ended by a close reason: its close goes with the
  // reason's handling, which Qt would not start as a close of its own.
  if (m_reasonPending) {
    m_reasonPending = false;
    dispatchClose(event);
    return;
  }
  event->ignore();
  QDialog::closeEvent(event);
}

void CWndManger::handleCloseReason(QString text, int reason) {
  handleCloseReason(text, reason, true);
}

void CWndManger::handleCloseReason(QString text, int reason, bool shotTip) {
  hide();
  if (shotTip) {
    QPointer<CWndManger> self(this);
    getCloseMaster();
    int x = m_closeMaster->x(), y = m_closeMaster->y();
    centerWidgetPos(this, m_closeMaster, x, y);
    m_closeMaster->move(x, y);
    m_closeMaster->setMasterMode(false);
    m_closeMaster->setTips(text);
    // The tip waits for the user; its answer does not matter.
    presentBox(m_closeMaster);
    if (!self)
      return;
  } else if (m_roomWindow) {
    m_roomWindow->showNotice(text);
  }
  leaveOnce(reason);
}

void CWndManger::hideParticipantsPage() {
  // A window without a room has no participants page.
  if (CUsersPage* users = m_roomWindow->getUsersPage())
    users->hide();
}

void CWndManger::slot_combinUserPage(bool checked) {
  qDebug() << "combinUserPage b.." << checked;
  if (CUsersPage* users = m_roomWindow ? m_roomWindow->getUsersPage() : nullptr)
    combineUserLists(users->dockedList(), users->floatingList(), checked,
                     isFullScreen());
  qDebug() << "slot_combinUserPage e..";
}

void CWndManger::resizeEvent(QResizeEvent* event) {
  showMaximizeState(ui->main_max, isMaximized());
  QDialog::resizeEvent(event);
}

void CWndManger::mousePressEvent(QMouseEvent* event) {
  m_drag.press(*this, event->globalPos());
}

void CWndManger::mouseMoveEvent(QMouseEvent* event) {
  const QPoint to = m_drag.moveTo(*this, event->globalPos());
  if (m_movable)
    move(to);
}

void CWndManger::mouseReleaseEvent(QMouseEvent*) {
  m_drag.release();
}

void CWndManger::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    slot_showMax();
}

void CWndManger::keyPressEvent(QKeyEvent* event) {
  // Escape does not end the meeting.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CWndManger::moveEvent(QMoveEvent* event) {
  if (m_roomWindow) {
    m_roomWindow->setRemoteLabelPos(QPoint(x(), y() - 25));
    QCoreApplication::sendEvent(m_roomWindow, event);
  }
  QDialog::moveEvent(event);
}

void CWndManger::showEvent(QShowEvent* event) {
  if (m_roomWindow)
    m_roomWindow->setRemoteLabelShow(true);
  QDialog::showEvent(event);
}

void CWndManger::changeEvent(QEvent* event) {
  // The title bar and the maximise button follow the state however the
  // switch was made; a state change need not come with a resize (a share
  // shows the hidden maximised frame normal again).
  if (event->type() == QEvent::WindowStateChange) {
    HideTitle();
    showMaximizeState(ui->main_max, isMaximized());
  }
  QDialog::changeEvent(event);
}
