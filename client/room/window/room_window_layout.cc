// The room window while a meeting runs: where its toolbars and floating
// widgets sit, when the bottom toolbar hides itself, full screen and the
// two video layouts, tips, notices, status lines and boxes, the bit-rate
// read-out in the frame title, and the tear-down of its panels.

#include "room/window/room_window.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QToolButton>
#include <QtDebug>

#include "widgets/tips_dlg.h"
#include "panels/c_shared_page.h"
#include "panels/cinvite_page.h"
#include "panels/clive_page.h"
#include "panels/cnet_state_dlg.h"
#include "room/pages/c_chat_bubble.h"
#include "room/pages/c_chat_page_ui.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_title_lab.h"
#include "widgets/c_tips_msg.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/toolbars/toolbar_base.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window_placement.h"
#include "shell/message_boxes.h"
#include "shell/msg_box.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace rp = room_placement;

namespace {

// Delay between the cursor leaving the window and the toolbars hiding. The idle delay below is
// counted from the last mouse move instead, and it spares the toolbars while the cursor rests on
// one of them.
constexpr int kToolbarHideMs = 1000;
constexpr int kMouseIdleMs = 3000;

// Looks a button up by object name, so the string must match the name given to the button exactly,
// odd spellings such as "videlayout" included. A missing bar and an unknown name both give
// nullptr, and callers have to test for it.
QToolButton* switchButton(SwitchToolbar* bar, const char* name) {
  return bar ? bar->findChild<QToolButton*>(name) : nullptr;
}

}  // namespace

// ---- Toolbars ------------------------------------------------------------

void RoomWindow::showToolbar(bool show) {
  // The lock state is read from the settings on every call, so showing or hiding the toolbars also
  // refreshes the lock in the info bar.
  if (_roomInfoBar)
    _roomInfoBar->setLockState(settings()->getRoomParams().is_lock);
  _placer.placeRecordToolbar();
  // Stays 0 when there is no bottom toolbar, so the chat bubble then sits at 0 even when show is
  // true.
  int height = 0;
  if (_frameToolbar) {
    height = _frameToolbar->height();
    // The view lying under the bottom toolbar has its caption raised by the toolbar's height while
    // the toolbar shows, and put back to 0 when it hides. With a toolbar 60 pixels high the
    // caption goes to 60, then to 0.
    CVideoView* covered = _placer.toolbarCoveredView();
    if (show) {
      if (covered)
        covered->setCaptionBottom(height);
      _frameToolbar->show();
    } else {
      _frameToolbar->hide();
      if (covered)
        covered->setCaptionBottom(0);
      _placer.hideShareSelector();
    }
  }
  if (_switchToolbar)
    _switchToolbar->setVisible(show);
  // The chat bubble rides above the bottom toolbar while that shows.
  if (CChatBubble* bubble = findChild<CChatBubble*>())
    bubble->adjustPos(show ? height : 0);
}

void RoomWindow::hideLayoutButton() {
  if (QToolButton* layout = switchButton(_switchToolbar, "videlayout"))
    layout->hide();
  // Placed again because the toolbar now holds one visible button fewer.
  _placer.placeSwitchToolbar();
}

// Shows the toolbars and marks a leave, but starts no hide timer itself. They stay until a leave
// or idle timer hides them.
void RoomWindow::onVideoPageActived() {
  showToolbar(true);
  _layoutTiming.markLeave();
}

void RoomWindow::enterEvent(QEvent* e) {
  // Coming back within the delay cancels the pending hide. The id is passed by address because
  // leaveEvent() reads it to tell whether a countdown is already running.
  RoomLayoutTiming::stopTimer(this, &_toolbarHideTimer);
  showToolbar(true);
  QWidget::enterEvent(e);
}

void RoomWindow::leaveEvent(QEvent* e) {
  // A countdown under way is left alone. Without this test the second delivery caused by event()
  // would start the delay over and mark the leave twice.
  if (_toolbarHideTimer == 0) {
    _layoutTiming.restartTimer(this, &_toolbarHideTimer, kToolbarHideMs);
    _layoutTiming.markLeave();
  }
  QWidget::leaveEvent(e);
}

void RoomWindow::mouseMoveEvent(QMouseEvent* e) {
  // isHidden() is true after an explicit hide, not merely because a parent is hidden, so this
  // reacts to toolbars that showToolbar(false) put away.
  if (_frameToolbar && _frameToolbar->isHidden())
    showToolbar(true);
  // Each move pushes the idle moment back: moves at 0 s and 2 s let the idle branch of
  // timerEvent() run at about 5 s.
  _layoutTiming.restartTimer(this, &_mouseIdleTimer, kMouseIdleMs);
  if (isScreenInUse() && _screenToolbar && _screenToolbar->isVisible()) {
    // The event is handed over as it is, so its local position still refers to this window and not
    // to the toolbar. The base handler is skipped in this case.
    QCoreApplication::sendEvent(_screenToolbar, e);
    return;
  }
  QWidget::mouseMoveEvent(e);
}

void RoomWindow::timerEvent(QTimerEvent* e) {
  // Once the panels are torn down no tick may touch them.
  if (_leaving)
    return;
  const int id = e->timerId();
  if (id == _toolbarHideTimer) {
    // This branch does not stop its timer, so further ticks may follow until enterEvent() stops
    // it. The visibility test turns those into no-ops.
    if (_frameToolbar && _frameToolbar->isVisible())
      showToolbar(false);
  } else if (id == _statsTimer) {
    updateStatsTitle();
  } else if (id == _mouseIdleTimer) {
    // The cursor is mapped into window coordinates because the toolbar rectangles are set in them.
    // A toolbar that does not exist counts as an empty rectangle.
    const QPoint cursor = mapFromGlobal(_layoutTiming.globalCursor());
    const QRect bottom = _frameToolbar ? _frameToolbar->geometry() : QRect();
    const QRect top = _switchToolbar ? _switchToolbar->geometry() : QRect();
    if (!rp::cursorOnToolbars(cursor, bottom, top))
      showToolbar(false);
  } else {
    QWidget::timerEvent(e);
  }
}

// QWidget::event() dispatches to the same virtual handlers, so each Enter and Leave is handled
// twice. Whatever is added to enterEvent() or leaveEvent() must bear a second run with the same
// event.
bool RoomWindow::event(QEvent* e) {
  // The handlers are idempotent: the base class runs them once more.
  if (e->type() == QEvent::Enter)
    enterEvent(e);
  else if (e->type() == QEvent::Leave)
    leaveEvent(e);
  return QWidget::event(e);
}

// ---- Geometry ------------------------------------------------------------

void RoomWindow::resizeEvent(QResizeEvent* e) {
  const QSize window = size();
  if (_frameToolbar) {
    _frameToolbar->setGeometry(
        rp::frameToolbarRect(window, _frameToolbar->height()));
    // A hidden toolbar needs no placing of the selector, since showToolbar(false) hides the
    // selector along with it.
    if (_frameToolbar->isVisible())
      _placer.placeShareSelector();
  }
  _placer.placeSwitchToolbar();
  if (_roomInfoBar)
    _roomInfoBar->setGeometry(rp::kInfoBar);
  if (_videoPage)
    _videoPage->setGeometry(0, 0, window.width(), window.height());
  // The dialog is moved in screen coordinates, so the window's own top-left corner is mapped to
  // the screen first. The lambda captures the result by value and does not depend on this
  // handler's locals.
  const QPoint netStatePos =
      mapToGlobal(QPoint(0, 0)) + rp::kNetStateOffsetOnResize;
  _panels.toNetStateDlg("pos", [netStatePos](CnetStateDlg* dlg) {
    dlg->move(netStatePos);
  });
  // The tips are placed after the resize, so they are laid out against the new size.
  _panels.toNetStateDlg("size", [](CnetStateDlg* dlg) {
    dlg->resize(rp::kNetStateSize);
    dlg->placeTips();
  });
  _placer.placeTip();
  _placer.placePageButtons();
  _placer.placeRecordToolbar();
  QWidget::resizeEvent(e);
}

void RoomWindow::moveEvent(QMoveEvent* e) {
  // The frame hands its own moves on: their position is the frame's.
  const QPoint netStatePos = e->pos() + rp::kNetStateOffsetOnMove;
  _panels.toNetStateDlg("pos", [netStatePos](CnetStateDlg* dlg) {
    dlg->move(netStatePos);
  });
  _placer.placePageButtons();
  QWidget::moveEvent(e);
}

void RoomWindow::paintEvent(QPaintEvent* e) {
  // A plain QWidget subclass does not draw its style sheet background by itself, so it is painted
  // here before the base handler runs.
  paintStyledBackground(this);
  QWidget::paintEvent(e);
}

void RoomWindow::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
}

// ---- Page buttons --------------------------------------------------------

QToolButton* RoomWindow::leftPageButton() const {
  // The buttons are made on first request, hence the const_cast in a const getter. One call makes
  // both, so asking for either button fills both members.
  if (!_leftPageBtn)
    const_cast<RoomWindow*>(this)->createPageButtons();
  return _leftPageBtn;
}

QToolButton* RoomWindow::rightPageButton() const {
  if (!_rightPageBtn)
    const_cast<RoomWindow*>(this)->createPageButtons();
  return _rightPageBtn;
}

void RoomWindow::createPageButtons() {
  // Testing the left button is enough, because the loop below creates the two together.
  if (_leftPageBtn)
    return;
  // The buttons take over this window's flags, plus frameless and on top, minus the minimize
  // button.
  const Qt::WindowFlags flags =
      (windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) &
      ~Qt::WindowMinimizeButtonHint;
  // The loop runs over the addresses of the members, so each new button is stored straight into
  // its member, and comparing addresses picks the name and text. Changing window flags hides a
  // widget, and the explicit hide() leaves showing to applyPageButtons().
  for (QToolButton** button : {&_leftPageBtn, &_rightPageBtn}) {
    *button = new QToolButton(this);
    (*button)->setObjectName(button == &_leftPageBtn ? "left_page_btn"
                                                     : "right_page_btn");
    const QString name = button == &_leftPageBtn ? QString::fromUtf8("上一页")
                                                 : QString::fromUtf8("下一页");
    (*button)->setAccessibleName(name);
    (*button)->setToolTip(name);
    (*button)->setAttribute(Qt::WA_TranslucentBackground);
    (*button)->setWindowFlags(flags);
    (*button)->setFixedSize(rp::kPageButtonSide, rp::kPageButtonSide);
    (*button)->hide();
  }
  // Where the window's last resize would have put them.
  _placer.placePageButtons();
}

// Stores the wish without touching the buttons. It takes effect at the next applyPageButtons(),
// which showEvent() also calls, so it may be set while the window is hidden.
void RoomWindow::setPageButtonsVisible(bool hasPrevious, bool hasNext) {
  _leftPageFlag = hasPrevious;
  _rightPageFlag = hasNext;
}

// With both flags false and no buttons yet, nothing is created. With just the next page available,
// both buttons are made but the right one alone is shown.
void RoomWindow::applyPageButtons() {
  // Buttons not made yet have nothing to show until a page can be turned.
  if (!_leftPageBtn && (_leftPageFlag || _rightPageFlag))
    createPageButtons();
  if (_leftPageBtn)
    _leftPageBtn->setVisible(_leftPageFlag);
  if (_rightPageBtn)
    _rightPageBtn->setVisible(_rightPageFlag);
}

void RoomWindow::showEvent(QShowEvent* e) {
  applyPageButtons();
  QWidget::showEvent(e);
}

// The page flags are kept, so showEvent() brings back the same buttons. The remote title is not
// restored there; showVideoLayout() is one place that shows it again.
void RoomWindow::hideEvent(QHideEvent* e) {
  if (_leftPageBtn)
    _leftPageBtn->hide();
  if (_rightPageBtn)
    _rightPageBtn->hide();
  if (_remoteTitle)
    _remoteTitle->hide();
  QWidget::hideEvent(e);
}

// ---- Full screen and layouts ---------------------------------------------

bool RoomWindow::isFrameFullScreen() const {
  // Without a frame the answer is false, so Escape then has no full screen to leave.
  QWidget* frame = _placer.findFrameLogged();
  return frame && frame->isFullScreen();
}

// Toggles between normal and full screen. With no frame it returns before anything changes,
// _fullScreen included.
void RoomWindow::showFrameScreen() {
  QWidget* frame = _placer.findFrameLogged();
  if (!frame)
    return;
  _frame->HideTitle();
  QToolButton* button = switchButton(_switchToolbar, "fullscreen");
  // The button shows the state (the style sheet draws it checked).
  if (button)
    button->setCheckable(true);
  // The direction comes from the frame's real state and not from _fullScreen, so the member and
  // the button are brought back in line even if the frame was changed elsewhere.
  if (frame->isFullScreen()) {
    frame->showNormal();
    _fullScreen = false;
    if (button) {
      button->setChecked(false);
      button->setToolTip(getStringVar(rp::fullScreenToolTipKey(false)));
    }
    if (_tipsMsg && _tipsMsg->isVisible())
      _placer.placeTip();
  } else {
    frame->showFullScreen();
    _fullScreen = true;
    if (button) {
      button->setChecked(true);
      button->setToolTip(getStringVar(rp::fullScreenToolTipKey(true)));
    }
  }
  showToolbar(true);
}

// The button's checked value is ignored, because showFrameScreen() sets the check mark from the
// state it switches to.
void RoomWindow::slot_fullScreen(bool) {
  showFrameScreen();
}

void RoomWindow::onCenterDoubleClicked() {
  showFrameScreen();
}

void RoomWindow::keyPressEvent(QKeyEvent* e) {
  // Accepting the other keys keeps them from travelling on to the parent widget.
  if (e->key() != Qt::Key_Escape) {
    e->accept();
    return;
  }
  if (isFrameFullScreen())
    _placer.leaveFullScreenOnEscape();
  // Escape travels on to the frame, which ignores it as well.
  e->ignore();
}

void RoomWindow::showVideoLayout() {
  if (!_videoPage)
    return;
  if (isScreenInUse()) {
    // Read before switchLayout(), so it is the mode the page is in when the call arrives. If that
    // is centre mode, the remote title and the bar are hidden, otherwise shown.
    const bool centre = _videoPage->isCenterMode();
    if (_remoteTitle)
      _remoteTitle->setVisible(!centre);
    if (CVideoOneCenterLayout* layout = _videoPage->centerLayout()) {
      if (layout->bar())
        layout->bar()->setVisible(!centre);
    }
  }
  _videoPage->switchLayout(_fullScreen, true);
  // Must come before the made-up mouse move: mouseMoveEvent() calls showToolbar(true) just when
  // the bottom toolbar is hidden, and that call refreshes the caption, the chat bubble and the
  // switch toolbar.
  if (_frameToolbar)
    _frameToolbar->hide();
  // As if the mouse moved: the toolbars show again and the idle time
  // starts over.
  QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  mouseMoveEvent(&move);
  // isCenterMode() is asked again here, after the switch, so the text follows the mode now in
  // force.
  if (QToolButton* layout = switchButton(_switchToolbar, "videlayout")) {
    const QString text =
        getStringVar(rp::layoutButtonKey(_videoPage->isCenterMode()));
    layout->setToolTip(text);
    layout->setText(text);
  }
}

// ---- Tips, notices and boxes ---------------------------------------------

void RoomWindow::showTipMsg(const QString& text, int ms) {
  if (!getTipsMsg())
    return;
  _placer.placeTip();
  _tipsMsg->setBigMsg(text, ms);
  // Focus goes back to this window so that keys, Escape among them, reach keyPressEvent().
  // showStatusMsg() leaves the focus where it is.
  setFocus();
}

void RoomWindow::showStatusMsg(const QString& text, bool show) {
  if (!getTipsMsg())
    return;
  _placer.placeTip();
  _tipsMsg->setStickyMsg(text, show);
}

void RoomWindow::showNotice(const QString& text) {
  if (!_frame || !_frame->getTipsDlg())
    return;
  CTipsDlg* tips = _frame->getTipsDlg();
  tips->move(rp::noticePos(geometry(), tips->width()));
  tips->showTips(text, true);
  // With this window hidden while the screen is in use, the notice is repeated on the screen
  // toolbar. getScreenToolbar() has to succeed before the member is used.
  if (isScreenInUse() && isHidden() && getScreenToolbar())
    _screenToolbar->showTips(text);
}

void RoomWindow::showMessageBox(const QString& type, const QString& text) {
  // The type string selects icon, title and button together. The answer is dropped, so use
  // askInformation() when the choice matters.
  const rp::BoxKind kind = rp::messageBoxKind(type);
  QMessageBox box(kind.icon, kind.title, text, kind.button, this);
  box.setObjectName(kind.title);
  box.setModal(true);
  presentBox(&box);
}

// Any type other than "information" returns 0 without showing a box. 0 is QMessageBox::NoButton,
// so it cannot be mistaken for Yes or Cancel.
int RoomWindow::askInformation(const QString& type, const QString& text) {
  if (type != QLatin1String("information"))
    return 0;
  QMessageBox box(QMessageBox::Information, QStringLiteral("information"), text,
                  QMessageBox::Yes | QMessageBox::Cancel, this);
  box.setObjectName("information");
  box.setModal(true);
  return presentBox(&box);
}

// ---- Event filter and presses --------------------------------------------

bool RoomWindow::eventFilter(QObject* watched, QEvent* e) {
  // The label belongs to the info bar and is fetched per event, so a missing bar simply means no
  // match.
  QLabel* netState = _roomInfoBar ? _roomInfoBar->netStateLabel() : nullptr;
  const bool isNetState = netState && watched == netState;
  const bool isTip = _tipsMsg && watched == _tipsMsg;
  if (!isNetState && !isTip)
    return QWidget::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Enter:
      // Entering the label or the tip counts as entering the window, which stops the hide
      // countdown. Leaving them starts it again below.
      enterEvent(e);
      if (CnetStateDlg* dlg = isNetState ? getNetStateDlg() : nullptr)
        dlg->showDlg(true, false);
      break;
    case QEvent::MouseMove:
      if (CnetStateDlg* dlg = isNetState ? getNetStateDlg() : nullptr)
        dlg->showDlg(true, false);
      break;
    case QEvent::Leave:
      leaveEvent(e);
      // The member is tested directly, unlike the getter used above, as there is no hover to check
      // without an existing dialog.
      if (isNetState && _netStateDlg)
        _netStateDlg->startHoverCheck();
      break;
    case QEvent::KeyRelease:
      // While the tip has the focus, Escape does not come to keyPressEvent() first, so its release
      // is caught here.
      if (isTip && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
          isFrameFullScreen())
        _placer.leaveFullScreenOnEscape();
      break;
    default:
      break;
  }
  // False lets the watched widget go on to handle the event itself.
  return false;
}

void RoomWindow::mousePressEvent(QMouseEvent* e) {
  if (!isScreenInUse()) {
    QWidget::mousePressEvent(e);
    return;
  }
  if (_screenToolbar)
    QCoreApplication::sendEvent(_screenToolbar, e);
  // The global cursor is used because the floating widgets are compared by frameGeometry() in
  // screen coordinates, not in this window's own. The first visible match in list order gets the
  // focus and ends the search, so the order of the list decides overlaps.
  const QPoint cursor = _layoutTiming.globalCursor();
  QList<QWidget*> floating = _placer.floatingWidgets();
  for (QWidget* widget : floating) {
    if (widget && widget->isVisible() &&
        widget->frameGeometry().contains(cursor)) {
      widget->setFocus();
      widget->activateWindow();
      break;
    }
  }
}

// ---- Bit-rate title ------------------------------------------------------

void RoomWindow::updateStatsTitle() {
  // Runs on each tick of _statsTimer. Without a room the old title stays; clearStatsTitle() is
  // what empties it.
  if (!_room)
    return;
  const vexo::nyx::RoomStats stats = _room->getRoomStats();
  if (_frame)
    _frame->updateWndTitle(
        rp::bitRateTitle(stats.recvBitrate, stats.sendBitrate, stats.lostRate));
  if (_videoPage)
    _videoPage->updateVideoStats();
}

void RoomWindow::clearStatsTitle() {
  if (_frame)
    _frame->updateWndTitle(QString());
  if (_videoPage)
    _videoPage->hideVideoStats();
}

vexo::nyx::MediaStats RoomWindow::getMediaStats(
    const std::string& deviceId) const {
  // With no room the caller gets a default-constructed value, not an error.
  return _room ? _room->getMediaStats(deviceId) : vexo::nyx::MediaStats();
}

// ---- Tear-down -----------------------------------------------------------

void RoomWindow::closeRoom() {
  if (_whiteBoard)
    _whiteBoard->removeAllBoards();
  if (_videoPage)
    _videoPage->setStopped(true);
  releaseRoomPanels();
  if (_room)
    _room->close();
}

void RoomWindow::releaseRoomPanels() {
  qDebug() << "RoomWindow::releaseRoomPanels";
  // Set before any panel is touched, so that timerEvent() ignores ticks from here on. Nothing in
  // this method sets it back.
  _leaving = true;
  // closeRoom() has already done this when it is the caller, so removing the boards must tolerate
  // a second run. It is repeated for callers that come here directly.
  if (_whiteBoard)
    _whiteBoard->removeAllBoards();
  if (_usersPage)
    _usersPage->clearUsers();
  if (_videoPage) {
    _videoPage->hide();
    _videoPage->stopFakeClient();
  }
  if (_invitePage)
    _invitePage->close();
  if (_sharedPage)
    _sharedPage->close();
  if (_livePage)
    _livePage->close();
}

// Only hides what exists; no popup is created or closed, so each can be shown again.
void RoomWindow::hidePopups() {
  if (_msgBox)
    _msgBox->hide();
  if (_usersPage)
    _usersPage->hideLists();
  if (_tipsMsg)
    _tipsMsg->hide();
}

void RoomWindow::emitLeaveRoom() {
  Q_EMIT sig_onLeaveRoom(true);
}

// Sends the same signal as onRoomdoleave(), with 457 in place of 0, so receivers can tell the two
// apart by the code.
void RoomWindow::emitRoomLeaveCode() {
  Q_EMIT sig_room_levae(457);
}

void RoomWindow::onRoomdoleave() {
  Q_EMIT sig_room_levae(0);
}

// ---- What the pages ask of the frame and the toolbars --------------------

void RoomWindowBase::raiseFrame() {
  // window() gives the top-level widget around this one. showNormal() also ends a minimized,
  // maximized or full-screen state.
  if (QWidget* top = _widget.window()) {
    top->showNormal();
    top->activateWindow();
  }
}

CNumToolButton* RoomWindowBase::frameChatButton() const {
  return _frameToolbar ? _frameToolbar->findChild<CNumToolButton*>("chatslist")
                       : nullptr;
}

// There is no such button at this level, so callers must expect nullptr.
CNumToolButton* RoomWindowBase::screenChatButton() const {
  return nullptr;
}

bool RoomWindowBase::frameToolbarVisible() const {
  return _frameToolbar && _frameToolbar->isVisible();
}

// The height is reported even while the toolbar is hidden; ask frameToolbarVisible() as well
// before reserving room for it.
int RoomWindowBase::frameToolbarHeight() const {
  return _frameToolbar ? _frameToolbar->height() : 0;
}

bool RoomWindowBase::screenToolbarVisible() const {
  return _screenToolbar && _screenToolbar->isVisible();
}

void RoomWindowBase::moveScreenToolbar(bool show) {
  if (_screenToolbar)
    _screenToolbar->moveAnimation(show);
}

QWidget* RoomWindow::roomFrame() const {
  return _frame ? _frame->frameWidget() : nullptr;
}

// An empty rectangle stands for no toolbar. A toolbar that is merely hidden still reports its
// geometry.
QRect RoomWindow::screenToolbarGeometry() const {
  ScreenToolbar* bar = getScreenToolbar();
  return bar ? bar->geometry() : QRect();
}
