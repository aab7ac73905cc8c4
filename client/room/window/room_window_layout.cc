// The room window's layout, toolbars, short messages, tear-down and window
// events.

#include <QDebug>
#include <QEvent>
#include <QMessageBox>
#include <QToolButton>

#include "room/pages/c_tips_msg.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/window/room_window.h"
#include "shell/message_boxes.h"

void RoomWindow::showTipMsg(const QString& text, int ms) {
  if (_tipsMsg)
    _tipsMsg->setMsg(text, ms);
}

void RoomWindow::showStatusMsg(const QString& text, bool show) {
  qDebug() << "RoomWindow::showStatusMsg" << text << show;
}

void RoomWindow::showNotice(const QString& text) {
  qDebug() << "RoomWindow::showNotice" << text;
}

void RoomWindow::showMessageBox(const QString& type, const QString& text) {
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString title = "critical";
  QMessageBox::StandardButton button = QMessageBox::Abort;
  if (type == "information") {
    icon = QMessageBox::Information;
    title = "information";
    button = QMessageBox::Ok;
  } else if (type == "warning") {
    icon = QMessageBox::Warning;
    title = "warning";
    button = QMessageBox::Ok;
  }
  QMessageBox box(icon, title, text, button, this);
  presentBox(&box);
}

int RoomWindow::askInformation(const QString& type, const QString& text) {
  qDebug() << "RoomWindow::askInformation" << type << text;
  return 0;
}

bool RoomWindow::isFrameFullScreen() const {
  return _fullScreen;
}

void RoomWindow::setPageButtonsVisible(bool hasPrevious, bool hasNext) {
  _leftPageFlag = hasPrevious;
  _rightPageFlag = hasNext;
}

void RoomWindow::applyPageButtons() {
  if (_leftPageBtn)
    _leftPageBtn->setVisible(_leftPageFlag);
  if (_rightPageBtn)
    _rightPageBtn->setVisible(_rightPageFlag);
}

void RoomWindow::createPageButtons() {
  _leftPageFlag = _rightPageFlag = false;
  const Qt::WindowFlags flags =
      (windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) &
      ~Qt::WindowMinimizeButtonHint;
  auto make = [this, flags](const char* name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setAttribute(Qt::WA_TranslucentBackground);
    button->setWindowFlags(flags);
    button->setFixedSize(50, 50);
    button->hide();
    return button;
  };
  _leftPageBtn = make("left_page_btn");
  _rightPageBtn = make("right_page_btn");
}

void RoomWindow::updateStatsTitle() {
  qDebug() << "RoomWindow::updateStatsTitle";
}

void RoomWindow::clearStatsTitle() {
  qDebug() << "RoomWindow::clearStatsTitle";
}

vexo::nyx::MediaStats RoomWindow::getMediaStats(
    const std::string& deviceId) const {
  return _room ? _room->getMediaStats(deviceId) : vexo::nyx::MediaStats();
}

void RoomWindow::closeRoom() {
  qDebug() << "RoomWindow::closeRoom";
  releaseRoomPanels();
  if (_room)
    _room->close();
}

void RoomWindow::releaseRoomPanels() {
  qDebug() << "RoomWindow::releaseRoomPanels";
  _leaving = true;
}

void RoomWindow::hidePopups() {
  qDebug() << "RoomWindow::hidePopups";
}

void RoomWindow::hideLayoutButton() {
  qDebug() << "RoomWindow::hideLayoutButton";
}

void RoomWindow::emitLeaveRoom() {
  Q_EMIT sig_onLeaveRoom(true);
}

void RoomWindow::emitRoomLeaveCode() {
  Q_EMIT sig_room_levae(457);
}

void RoomWindow::onRoomdoleave() {
  Q_EMIT sig_room_levae(0);
}

void RoomWindow::showToolbar(bool show) {
  if (_frameToolbar)
    _frameToolbar->setVisible(show);
  if (_switchToolbar)
    _switchToolbar->setVisible(show);
}

void RoomWindow::showVideoLayout() {
  if (_videoPage)
    _videoPage->switchLayout(_fullScreen, true);
}

void RoomWindow::showFrameScreen() {
  qDebug().nospace().noquote() << "find mgr =NULL,roomid=" << _roomId;
}

void RoomWindow::slot_fullScreen(bool) {
  showFrameScreen();
}

void RoomWindow::onCenterDoubleClicked() {
  showFrameScreen();
}

void RoomWindow::onVideoPageActived() {
  showToolbar(true);
}

void RoomWindow::raiseFrame() {
  if (QWidget* top = window()) {
    top->showNormal();
    top->activateWindow();
  }
}

vexo::nyx::WindowId RoomWindow::frameWindowId() const {
  return vexo::nyx::WindowId();
}

CNumToolButton* RoomWindow::frameChatButton() const {
  return _frameToolbar ? _frameToolbar->findChild<CNumToolButton*>("chatslist")
                       : nullptr;
}

CNumToolButton* RoomWindow::screenChatButton() const {
  return nullptr;
}

bool RoomWindow::frameToolbarVisible() const {
  return _frameToolbar && _frameToolbar->isVisible();
}

int RoomWindow::frameToolbarHeight() const {
  return _frameToolbar ? _frameToolbar->height() : 0;
}

bool RoomWindow::screenToolbarVisible() const {
  return _screenToolbar && _screenToolbar->isVisible();
}

void RoomWindow::moveScreenToolbar(bool show) {
  if (_screenToolbar)
    _screenToolbar->moveAnimation(show);
}

QWidget* RoomWindow::roomFrame() const {
  return nullptr;
}

QRect RoomWindow::screenToolbarGeometry() const {
  return _screenToolbar ? _screenToolbar->geometry() : QRect();
}

bool RoomWindow::event(QEvent* e) {
  return QWidget::event(e);
}

bool RoomWindow::eventFilter(QObject* watched, QEvent* e) {
  return QWidget::eventFilter(watched, e);
}

void RoomWindow::timerEvent(QTimerEvent* e) {
  QWidget::timerEvent(e);
}

void RoomWindow::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
}

void RoomWindow::mouseMoveEvent(QMouseEvent* e) {
  QWidget::mouseMoveEvent(e);
}

void RoomWindow::keyPressEvent(QKeyEvent* e) {
  QWidget::keyPressEvent(e);
}

void RoomWindow::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
}

void RoomWindow::enterEvent(QEvent* e) {
  QWidget::enterEvent(e);
}

void RoomWindow::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
}

void RoomWindow::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
}

void RoomWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
}

void RoomWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
}

void RoomWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyPageButtons();
}

void RoomWindow::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
}
