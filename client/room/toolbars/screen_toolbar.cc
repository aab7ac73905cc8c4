/*
 * Builds a two-part toolbar and slides it between fully shown and a 30 pixel strip. Each part
 * notes mouse moves in its own activity time and passes them on to the toolbar; a repeating timer
 * compares those times with the idle limits and starts the slide. The slide runs between positions
 * that setScreen computes, so setScreen has to come before the first slide, and show() starts the
 * timer. Separately, a menu holds one entry per remote user, keyed by uid as object name, whose
 * data and text tell who controls the screen.
 */
#include "room/toolbars/screen_toolbar.h"

#include <algorithm>

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/tips_dlg.h"
#include "room/faces/room_window_face.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/toolbar_base.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

// Object name of the entry that fills an otherwise empty user list. Real entries carry the uid
// there, so loops over the menu tell them apart by it.
const char kPlaceholder[] = "nobojet";
const char kControlMark[] = " (控制)";
// An entry's data while its user controls the screen. Decisions read this value; the mark in the
// text is for display.
constexpr int kControlling = 1000;

QString u(const char* text) { return QString::fromUtf8(text); }

// Counts from its first call, so a single reading means little; ActivityTime uses differences
// only.
qint64 monotonicMs() {
  static QElapsedTimer timer;
  if (!timer.isValid())
    timer.start();
  return timer.elapsed();
}

}  // namespace

TrackingWidget::TrackingWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags) {
  setMouseTracking(true);
}

// A QWidget subclass with Q_OBJECT draws no style-sheet background unless its paintEvent does so.
void TrackingWidget::paintEvent(QPaintEvent* /*event*/) {
  paintStyledBackground(this);
}

// The base handler ignores the event, and that is what makes Qt pass it on to the toolbar.
// Accepting it here would keep ScreenToolbar::mouseMoveEvent from seeing moves over the parts.
void TrackingWidget::mouseMoveEvent(QMouseEvent* event) {
  if (isVisible() && time_)
    time_->restart();
  QWidget::mouseMoveEvent(event);
}

// The order of construction matters: addToolButton fills upLayout_, addMenuAction needs
// allOthersMenu_ and addPlaceholder needs remoteUserMenu_. Both activity times hold the address of
// clock_, so a later setClock reaches them too.
ScreenToolbar::ScreenToolbar(QWidget* parent, RoomWindowFace* roomWindow)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint |
                          Qt::WindowStaysOnTopHint),
      roomWindow_(roomWindow),
      clock_(&monotonicMs) {
  screenIndex_ = 0;
  toolButtonCount_ = 0;

  up_ = new TrackingWidget(this, Qt::FramelessWindowHint);
  up_->setObjectName("upWininScreenTool");
  up_->setActivityTime(&upTime_);
  up_->setMinimumWidth(440);
  upLayout_ = new QHBoxLayout(up_);
  upLayout_->addSpacing(15);
  microphone_ = addToolButton("sc_microphone", u("麦克风"), true);
  camera_ = addToolButton("sc_locacamera", u("摄像头"), true);
  users_ = addToolButton("sc_userslist", u("参会者"), false);
  annotation_ = addToolButton("sc_annotation", u("注释"), true);
  remoteCtrl_ = addToolButton("sc_remotectrl",
                              getStringVar("nyx3.meeting.becontroled"), false);
  // Stays hidden until showInviteRemoteBtn shows it.
  remoteCtrl_->hide();
  connect(remoteCtrl_, &QToolButton::clicked, this,
          [this](bool) { slot_creatRemoteUserMenu(); });
  allOthers_ = new CNumToolButton(up_);
  allOthers_->setObjectName("sc_allothers");
  allOthers_->setText(u("更多"));
  allOthers_->setToolTip(getStringVar("nyx3.more"));
  allOthers_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  allOthers_->setMouseTracking(true);
  upLayout_->addWidget(allOthers_);
  upLayout_->setContentsMargins(0, 0, 0, 0);
  upLayout_->addSpacing(15);

  allOthersMenu_ = new QMenu(up_);
  allOthersMenu_->setObjectName("allothersmenu");
  chat_ = addMenuAction("chatslist", getStringVar("nyx3.meeting.chat"));
  invite_ = addMenuAction("inviteing", getStringVar("nyx3.meeting.invite"));
  remoteUserMenu_ = new QMenu(up_);
  remoteUserMenu_->setObjectName("remoteUserlist");
  addPlaceholder();
  allOthersMenu_->addSeparator();
  leave_ = addMenuAction("room_exit", getStringVar("nyx3.meeting.leave"));

  down_ = new TrackingWidget(this, Qt::FramelessWindowHint);
  down_->setObjectName("downScreenTool");
  down_->setActivityTime(&downTime_);
  down_->setMinimumWidth(440);
  downLayout_ = new QHBoxLayout(down_);
  downLayout_->setContentsMargins(0, 0, 0, 0);
  roomId_ = new QLabel("ID:r1000", down_);
  roomId_->setObjectName("roomid");
  roomId_->setAlignment(Qt::AlignCenter);
  roomId_->setMouseTracking(true);
  roomId_->setCursor(Qt::SizeAllCursor);
  shareStop_ = new QToolButton(down_);
  shareStop_->setObjectName("sharestop");
  shareStop_->setText(u("结束共享"));
  shareStop_->setToolTip(u("结束共享"));
  shareStop_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  shareStop_->setMouseTracking(true);
  // The two widgets share the strip evenly: with the minimum width of 440 each gets 220.
  const int half = std::max(up_->width(), up_->minimumWidth()) / 2;
  roomId_->setFixedWidth(half);
  shareStop_->setFixedWidth(half);
  downLayout_->addWidget(roomId_, 0, Qt::AlignVCenter);
  downLayout_->addWidget(shareStop_, 0, Qt::AlignVCenter);
  // Not added to downLayout_, so showing it does not shift the room id or the stop button.
  recordingTip_ = new QPushButton(down_);
  recordingTip_->setObjectName("sc_recordingTip");
  recordingTip_->setAccessibleName(u("录制中"));
  recordingTip_->setToolTip(u("录制中"));
  recordingTip_->setVisible(false);

  mainLayout_ = new QVBoxLayout(this);
  mainLayout_->addWidget(up_, 0, Qt::AlignHCenter);
  mainLayout_->addWidget(down_, 0, Qt::AlignHCenter);
  mainLayout_->setSpacing(0);
  mainLayout_->setContentsMargins(0, 0, 0, 0);
  mouseInside_ = false;
  // Moves without a button that the parts pass on reach the toolbar only
  // while it tracks the mouse too.
  setMouseTracking(true);

  // At least as wide as the parts, so that the centre below is the centre
  // of the toolbar as it shows (the layout would widen it only later).
  setGeometry(0, 0, std::max(50 * toolButtonCount_, minimumSizeHint().width()),
              kHeight);
  setFixedHeight(kHeight);
  // Needs the final width from above: a toolbar 440 wide on a screen 1920 wide starts at (1920 -
  // 440) / 2 = 740 from its left edge.
  move(centerX(), screenTop());
  setAttribute(Qt::WA_TranslucentBackground);
  open_ = true;
  animation_ = new QPropertyAnimation(this, "pos", this);
  animation_->setDuration(kSlideMs);
  // exec() blocks until the menu closes; a runner set by setMenuRunner need not.
  menuRunner_ = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
}

// The tips dialog has no parent, so Qt would not delete it along with the toolbar.
ScreenToolbar::~ScreenToolbar() {
  if (checkTimerId_)
    killTimer(checkTimerId_);
  if (blinkTimerId_)
    killTimer(blinkTimerId_);
  delete tips_;
}

// Never below 1: 600 ms at a scale of 0.001 would truncate to 0, and a timer of 0 fires on every
// pass of the event loop.
int ScreenToolbar::scaled(int ms) const {
  return std::max(1, int(ms * scale_));
}

// Timers already running keep their interval, so set the scale before show(). The idle limits are
// scaled anew at each check.
void ScreenToolbar::setIntervalScale(double scale) {
  scale_ = scale;
  animation_->setDuration(scaled(kSlideMs));
}

// Buttons appear from left to right in the order of the calls. The count feeds the toolbar's
// starting width.
QToolButton* ScreenToolbar::addToolButton(const QString& objectName,
                                          const QString& text,
                                          bool checkable) {
  auto* button = new QToolButton(up_);
  button->setObjectName(objectName);
  button->setText(text);
  button->setToolTip(text);
  button->setCheckable(checkable);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setMouseTracking(true);
  upLayout_->addWidget(button);
  ++toolButtonCount_;
  return button;
}

QAction* ScreenToolbar::addMenuAction(const QString& objectName,
                                      const QString& text) {
  auto* action = new QAction(text, up_);
  action->setObjectName(objectName);
  action->setToolTip(text);
  action->setCheckable(true);
  allOthersMenu_->addAction(action);
  return action;
}

void ScreenToolbar::addPlaceholder() {
  auto* placeholder = new QAction(u("无用户可邀请"), up_);
  placeholder->setObjectName(kPlaceholder);
  placeholder->setCheckable(true);
  placeholder->setData(0);
  remoteUserMenu_->addAction(placeholder);
}

// Rectangles given by setScreenRects win over the real screens. An index that is out of range, as
// after a screen was unplugged, falls back to the first screen; with no screen at all the
// rectangle is empty.
QRect ScreenToolbar::screenRect() const {
  if (!screens_.isEmpty())
    return screens_.value(screenIndex_, screens_.first());
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty())
    return QRect();
  return screens.value(screenIndex_, screens.first())->geometry();
}

// Adds the screen's left edge because positions are in desktop coordinates: for a second screen
// starting at 1920 and also 1920 wide, a toolbar of 440 goes to 1920 + 740 = 2660.
int ScreenToolbar::centerX() {
  const QRect screen = screenRect();
  qDebug().nospace() << "cur screen = " << screenIndex_
                     << ",width=" << screen.width()
                     << ",height = " << screen.height();
  return screen.left() + (screen.width() - width()) / 2;
}

int ScreenToolbar::screenTop() { return screenRect().top(); }

// The y offset, from the screen's top, that leaves the lowest 30 pixels showing: 30 - 90 = -60.
int ScreenToolbar::pos_y_showpart() {
  qDebug().nospace() << "pos_y_showpart all Y:" << y() << " H:" << height()
                     << " _lbl_roomid H:" << roomId_->height();
  return 30 - height();
}

void ScreenToolbar::setRoomId(const QString& id) {
  roomId_->setText("ID:" + id);
}

// An index out of range selects screen 0. The start value is the collapsed position and the end
// value the open one, so on a screen whose top is 0 the slide runs from y = -60 to y = 0.
// moveAnimation relies on this direction.
void ScreenToolbar::setScreen(int index) {
  const int count =
      screens_.isEmpty() ? QGuiApplication::screens().size() : screens_.size();
  screenIndex_ = index >= 0 && index < count ? index : 0;
  const int x = centerX();
  const int top = screenTop();
  const int collapsed = pos_y_showpart();
  animation_->setStartValue(QPoint(x, top + collapsed));
  animation_->setEndValue(QPoint(x, top));
  qDebug().nospace() << "x=" << x << ",y=" << collapsed;
}

// A timer id of 0 means no timer. The check keeps repeated calls from starting a second one, whose
// predecessor could then no longer be killed.
void ScreenToolbar::showRecordingTip(bool show) {
  recordingTip_->setVisible(show);
  if (show) {
    if (blinkTimerId_ == 0)
      blinkTimerId_ = startTimer(scaled(kBlinkMs), Qt::CoarseTimer);
  } else if (blinkTimerId_ != 0) {
    killTimer(blinkTimerId_);
    blinkTimerId_ = 0;
  }
}

// Creates the dialog on first use and places it 10 pixels from the top right corner of the current
// screen: a dialog 300 wide on a screen of 1920 starts at 1610.
void ScreenToolbar::showTips(const QString& text) {
  if (!tips_)
    tips_ = new CTipsDlg(nullptr);
  const QRect screen = screenRect();
  tips_->move(screen.left() + screen.width() - tips_->width() - 10,
              screen.top() + 10);
  tips_->showTips(text, true);
}

// A request during a running slide is dropped, not queued, and open_ stays as it was. Otherwise
// open_ takes the target state at the start of the slide, not at its end.
void ScreenToolbar::moveAnimation(bool open) {
  if (animation_->state() == QAbstractAnimation::Running) {
    qDebug() << "moveAnimation, invalid animation. show:" << open;
    return;
  }
  qDebug() << "moveAnimation, show:" << open;
  open_ = open;
  // Set while the animation is stopped, so that a backward run begins at the open position and a
  // forward one at the collapsed position.
  animation_->setDirection(open ? QAbstractAnimation::Forward
                                : QAbstractAnimation::Backward);
  animation_->start();
}

// Global position just under the button, overlapping its lower edge by 2 pixels.
QPoint ScreenToolbar::moreMenuPos() {
  return allOthers_->mapToGlobal(QPoint(0, allOthers_->height() - 2));
}

// Appends an entry and leaves the placeholder and the menu's connection alone; updateUserList
// looks after those.
QAction* ScreenToolbar::addRemoteUserAction(const QString& objectName,
                                            const QString& text) {
  if (!remoteUserMenu_)
    return nullptr;
  auto* action = new QAction(text, up_);
  action->setObjectName(objectName);
  action->setToolTip(text);
  action->setCheckable(true);
  remoteUserMenu_->addAction(action);
  return action;
}

// QWidget::show is not virtual, so a call through a QWidget pointer would skip this and leave the
// idle check off.
void ScreenToolbar::show() {
  if (checkTimerId_ == 0)
    checkTimerId_ = startTimer(scaled(kCheckMs), Qt::CoarseTimer);
  upTime_.restart();
  // Makes the strip read as idle for 5000 ms, well over kStripMs, so only a new move over it
  // counts as a wish to open.
  downTime_.setBack(5000);
  open_ = true;
  move(centerX(), screenTop());
  QWidget::show();
}

// Stops the idle check only. A blink timer may run on, but timerEvent does nothing while the
// toolbar is hidden.
void ScreenToolbar::hide() {
  if (checkTimerId_ != 0) {
    killTimer(checkTimerId_);
    checkTimerId_ = 0;
  }
  QWidget::hide();
}

// Keeps the menu from ever being empty: the first user replaces the placeholder and removing the
// last one brings it back. Entries are not checked for duplicates, so a uid added twice has two
// entries, and one removal drops both.
void ScreenToolbar::updateUserList(const QString& uid, const QString& uaneme,
                                   bool iadd) {
  disconnect(remoteUserMenu_, &QMenu::triggered, this,
             &ScreenToolbar::slot_triggered_user_remote);
  if (iadd) {
    auto* action = new QAction(uaneme, up_);
    action->setObjectName(uid);
    action->setCheckable(false);
    action->setEnabled(true);
    action->setData(0);
    remoteUserMenu_->addAction(action);
    // actions() returns a copy of the list, so entries can be removed from the menu inside the
    // loop. deleteLater keeps the action alive until control is back in the event loop.
    for (QAction* a : remoteUserMenu_->actions()) {
      if (a->objectName() == kPlaceholder) {
        remoteUserMenu_->removeAction(a);
        a->deleteLater();
      }
    }
  } else {
    for (QAction* a : remoteUserMenu_->actions()) {
      if (a->objectName() == uid) {
        remoteUserMenu_->removeAction(a);
        a->deleteLater();
      }
    }
  }
  if (remoteUserMenu_->actions().isEmpty())
    addPlaceholder();
  else
    connect(remoteUserMenu_, &QMenu::triggered, this,
            &ScreenToolbar::slot_triggered_user_remote, Qt::UniqueConnection);
}

// Works only while the local user shares the screen. A status of 1 makes uid the sole controller,
// taking mark and data from the other entries; 1003 clears uid alone; other values change nothing.
// "Ann" becomes "Ann (控制)" and back.
void ScreenToolbar::updateInviteUserStatus(const QString& uid, int st) {
  if (!roomWindow_ || !roomWindow_->isSelfSharing()) {
    qDebug() << "not myself shared screen";
    return;
  }
  const QString mark = u(kControlMark);
  if (st == 1) {
    for (QAction* a : remoteUserMenu_->actions()) {
      if (a->objectName() == uid) {
        a->setText(a->text() + mark);
        a->setData(kControlling);
      } else {
        a->setText(a->text().remove(mark));
        a->setData(0);
      }
    }
  } else if (st == 1003) {
    for (QAction* a : remoteUserMenu_->actions()) {
      if (a->objectName() == uid) {
        a->setText(a->text().remove(mark));
        a->setData(0);
      }
    }
  }
}

// Text and data change together, as slot_triggered_user_remote decides by the data and passes the
// text on as the user's name.
void ScreenToolbar::clearInviteUserStatus() {
  for (QAction* a : remoteUserMenu_->actions()) {
    a->setText(a->text().remove(u(kControlMark)));
    a->setData(0);
  }
}

// With remote control off in the room parameters the call has no effect for either value of ishow.
void ScreenToolbar::showInviteRemoteBtn(bool ishow) {
  if (!CSettingManager::instance()->getRoomParams().is_remote_control_on) {
    qDebug() << "ScreenToolbar::showInviteRemoteBtn"
             << "> not open Remote Control";
    return;
  }
  remoteCtrl_->setVisible(ishow);
}

void ScreenToolbar::slot_createMemu() {
  const QString count = allOthers_->numText();
  // The text is rebuilt from the plain label each time, so counts replace one another: "(3)"
  // becomes "(5)", not "(3) (5)".
  if (!count.isEmpty())
    chat_->setText(getStringVar("nyx3.meeting.chat") + " (" + count + ")");
  menuRunner_(allOthersMenu_, QCursor::pos());
  allOthersMenu_->activateWindow();
  allOthersMenu_->setFocus();
}

void ScreenToolbar::slot_triggered_user_remote(QAction* action) {
  // The placeholder can be connected too: removing an unknown uid while it is the only entry
  // leaves the menu non-empty, so updateUserList connects it.
  if (!action || action->objectName() == kPlaceholder)
    return;
  const QString uid = action->objectName();
  // Choosing the current controller ends the control. The name is fetched afresh to drop the mark,
  // and the return keeps the same click from inviting that user again.
  if (action->data().toInt() == kControlling) {
    if (roomWindow_) {
      roomWindow_->termialRemoteContrl();
      action->setText(roomWindow_->getUserName(uid));
    }
    action->setData(0);
    action->setChecked(false);
    return;
  }
  if (action->isChecked() || !roomWindow_)
    return;
  // The entry is not the controller here, so its text carries no mark. Each result other than 0
  // only shows a message and leaves the entry unchanged.
  const int result = roomWindow_->invateRemoteContrl(uid, action->text());
  if (result == 0) {
    action->setChecked(true);
  } else if (result == 2004) {
    roomWindow_->showTipMsg(u("请先结束当前用户控制!"), 3000);
  } else if (result == 2003) {
    roomWindow_->showTipMsg(u("邀请失败,你正在控制对方!!"), 3000);
  } else {
    roomWindow_->showTipMsg(u("邀请失败,当前正在邀请,请不要重复邀请!"), 3000);
  }
}

void ScreenToolbar::slot_creatRemoteUserMenu() {
  menuRunner_(remoteUserMenu_, QCursor::pos());
  remoteUserMenu_->activateWindow();
  remoteUserMenu_->setFocus();
}

// Serves both timers: the idle check runs on a tick of either, the blink only on its own.
void ScreenToolbar::timerEvent(QTimerEvent* event) {
  if (!isVisible())
    return;
  if (animation_->state() == QAbstractAnimation::Stopped) {
    // The comparison is strict: with checks every 600 ms, a toolbar left at time 0 is still open
    // at 6000 and closes at the check near 6600.
    if (open_ && upTime_.elapsed() > scaled(kIdleMs)) {
      moveAnimation(false);
      downTime_.setBack(5000);
    } else if (!open_ && downTime_.elapsed() < scaled(kStripMs)) {
      moveAnimation(true);
      // Starts a new idle period. The old time is already past the limit and would close the
      // toolbar again at the first check after the slide.
      upTime_.restart();
    }
  }
  if (event->timerId() == blinkTimerId_ && blinkTimerId_ != 0) {
    // The tip is not checkable, so its look stays.
    recordingTip_->setChecked(!recordingTip_->isChecked());
  }
}

// Opens at once instead of waiting for the next check. If the closing slide is still running, the
// request is dropped, but the strip's own activity time was restarted, so a later check or move
// can open it.
void ScreenToolbar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = mapFromGlobal(QCursor::pos());
  if (down_->geometry().contains(at) && !open_) {
    upTime_.restart();
    moveAnimation(true);
  }
  QWidget::mouseMoveEvent(event);
}

// Passes a press on to a menu entry or an upper button by position, for presses that arrive at the
// toolbar itself instead of at those widgets.
void ScreenToolbar::mousePressEvent(QMouseEvent* event) {
  const QPoint global = QCursor::pos();
  if (allOthersMenu_->isVisible() &&
      allOthersMenu_->geometry().contains(global)) {
    if (QAction* action =
            allOthersMenu_->actionAt(allOthersMenu_->mapFromGlobal(global)))
      action->trigger();
  }
  const QPoint at = mapFromGlobal(global);
  if (up_->geometry().contains(at) && !down_->geometry().contains(at)) {
    // Button geometry is relative to up_, so the point has to be mapped into it first.
    const QPoint inUp = up_->mapFrom(this, at);
    for (QToolButton* button :
         {microphone_, camera_, users_, annotation_,
          static_cast<QToolButton*>(allOthers_)}) {
      if (button->geometry().contains(inUp) && !mouseInside_) {
        const bool wasChecked = button->isChecked();
        button->click();
        // Fixes the end state as the opposite of the one before, even if a handler of the click
        // set it otherwise. It has no effect on a button that is not checkable.
        button->setChecked(!wasChecked);
        return;
      }
    }
  }
  QWidget::mousePressEvent(event);
}

// While the flag is set, mousePressEvent does not click the upper buttons on the user's behalf;
// leaveEvent clears it again.
void ScreenToolbar::enterEvent(QEvent* event) {
  mouseInside_ = true;
  QWidget::enterEvent(event);
}

void ScreenToolbar::leaveEvent(QEvent* event) {
  mouseInside_ = false;
  QWidget::leaveEvent(event);
}
