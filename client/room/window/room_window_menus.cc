// The room window's pop-up menus (the frame toolbar's "more" menu and the
// screen toolbar's menu), their actions, and the slots that open the
// layout chooser, the media settings, the conference information panel,
// the participants list, the chat window and the invitation, with the
// small remote-control slots. GUI thread only.

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QMetaType>
#include <QToolButton>

#include "agents/conference_agent.h"
#include "nyx/nyx_usermanager.h"
#include "panels/layout_mode.h"
#include "panels/ppc_info.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/c_num_tool_button.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "settings/c_set_page.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

// The lock request values the conference service understands.
constexpr int kUnlockMeeting = 0;
constexpr int kLockMeeting = 1;
constexpr int kShareLockOff = 2;
constexpr int kShareLockOn = 3;
// Bit of the lock flags: the meeting is locked.
constexpr int kMeetingLockedBit = 2;

const char kMeetingInfo[] = "会议信息";
const char kSettings[] = "设置";
const char kInvite[] = "邀请";
const char kChat[] = "聊天";
// The lock entry names the meeting's state; choosing it turns the state
// over.
const char kLockOff[] = "会议加锁：已关闭";
const char kLockOn[] = "会议加锁：已开启";
const char kShareLockOffText[] = "共享加锁：已关闭";
const char kShareLockOnText[] = "共享加锁：已开启";

// The "more" menu's entries, or the screen toolbar menu's (|screen|);
// the lock entry only for the host, naming the meeting's lock state.
void fillMenu(QMenu* menu, bool screen, bool host, int lockFlags) {
  menu->clear();
  auto add = [menu](const char* icon, const char* text) {
    menu->addAction(QIcon(QString::fromLatin1(icon)), u8(text));
  };
  const bool locked = (lockFlags & kMeetingLockedBit) != 0;
  if (screen) {
    add("custom/images/menu_invite_screen.png", kInvite);
    add("custom/images/menu_chat_screen.png", kChat);
    add("custom/images/menu_info_screen.png", kMeetingInfo);
    add("custom/images/menu_setting_screen.png", kSettings);
    if (host)
      add("custom/images/menu_lock_screen.png", locked ? kLockOn : kLockOff);
  } else {
    add("custom/images/menu_more_info.png", kMeetingInfo);
    add("custom/images/menu_more_settings.png", kSettings);
    if (host)
      add("custom/images/menu_more_lock.png", locked ? kLockOn : kLockOff);
  }
}

// Where |menu| opens by its |anchor| button: below and to the right of
// it (|below|), or centred above it; the origin without an anchor.
QPoint menuPlace(QMenu* menu, QWidget* anchor, bool below) {
  const QSize size = menu->sizeHint();
  if (!anchor)
    return QPoint();
  const QPoint p = anchor->mapToGlobal(QPoint(0, 0));
  return below ? QPoint(p.x() + anchor->width(), p.y() + anchor->height())
               : QPoint(p.x() + anchor->width() / 2 - size.width() / 2,
                        p.y() - size.height());
}

}  // namespace

LayoutMode* RoomWindowBase::layoutChooser() const {
  return static_cast<LayoutMode*>(_menus.layoutChooser());
}

PPC_Info* RoomWindowBase::confInfoPanel() const {
  return static_cast<PPC_Info*>(_menus.confInfoPanel());
}

QMenu* RoomWindow::moreMenu() {
  return _menus.moreMenu([this](QMenu* menu) {
    connect(menu, &QMenu::triggered, this, &RoomWindow::on_menuAction_trigger);
  });
}

QMenu* RoomWindow::screenMenu() {
  return _menus.screenMenu([this](QMenu* menu) {
    connect(menu, &QMenu::triggered, this,
            &RoomWindow::on_menuAction_up_screen_trigger);
  });
}

void RoomWindow::showMoreItem(bool) {
  qDebug() << "showMoreItem";
  QMenu* menu = moreMenu();
  fillMenu(menu, false, _isHost, _lockFlags);
  _menus.run(menu, menuPlace(menu, qobject_cast<QWidget*>(sender()), false));
}

void RoomWindow::slot_up_screen_menu(bool) {
  qDebug() << "slot_up_screen_menu";
  QMenu* menu = screenMenu();
  fillMenu(menu, true, _isHost, _lockFlags);
  _menus.run(menu, menuPlace(menu, qobject_cast<QWidget*>(sender()), true));
}

bool RoomWindow::runSharedMenuEntry(const QString& text) {
  if (text.contains(u8(kMeetingInfo)))
    slot_confInfoMenu(true);
  else if (text.contains(u8(kSettings)))
    settingMedia(true);
  else if (text.contains(u8(kLockOff)))
    lockConference(kLockMeeting);
  else if (text.contains(u8(kLockOn)))
    lockConference(kUnlockMeeting);
  else
    return false;
  return true;
}

void RoomWindow::on_menuAction_trigger(QAction* action) {
  if (!action)
    return;
  const QString text = action->text();
  qDebug().noquote() << "on_menuAction_trigger" << text;
  if (runSharedMenuEntry(text))
    return;
  if (text.contains(u8(kShareLockOffText)))
    lockConference(kShareLockOff);
  else if (text.contains(u8(kShareLockOnText)))
    lockConference(kShareLockOn);
}

void RoomWindow::on_menuAction_up_screen_trigger(QAction* action) {
  if (!action)
    return;
  const QString text = action->text();
  qDebug().noquote() << "on_menuAction_up_screen_trigger" << text;
  if (text.contains(u8(kInvite)))
    showInviteing(true);
  else if (text.contains(u8(kChat)))
    showChatsList(true);
  else
    runSharedMenuEntry(text);
}

void RoomWindow::lockConference(int value) {
  Agent_RequestLockConf request;
  request.confId = _confInfo.confId;
  request.bLock = value;
  qDebug() << "lockConference" << request.confId << value;
  Q_EMIT Conference_Agent::instance()->sig_lockConference(request);
}

void RoomWindow::placeOverFrame(QWidget* panel) {
  QWidget* frame = roomFrame();
  // No frame to centre on: the panel stays where it is.
  if (!frame)
    return;
  // The frame's middle on the screen, whether the frame is a window or
  // inside one; a panel inside the room window moves in its parent's
  // coordinates.
  const QRect over(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  QPoint at(over.x() + (over.width() - panel->width()) / 2,
            over.y() + (over.height() - panel->height()) / 2);
  if (!panel->isWindow() && panel->parentWidget())
    at = panel->parentWidget()->mapFromGlobal(at);
  panel->move(at);
}

void RoomWindow::selectMode(bool) {
  qDebug() << "selectMode";
  vexo::nyx::IMUserManager* users = _usersPage ? _usersPage->module() : nullptr;
  if (!users || users->getParticipantsCount() < 1) {
    showTipMsg(u8("会中不足2人时，不可更改窗口布局！"), kTipMs);
    return;
  }
  LayoutMode* chooser = layoutChooser();
  if (!chooser) {
    chooser = new LayoutMode(this);
    _menus.setLayoutChooser(chooser);
    connect(chooser, &LayoutMode::sig_layoutMode, this,
            &RoomWindow::slot_layoutMode);
  }
  // The chooser starts on the layout the video page shows.
  chooser->setLayoutMode(!(_videoPage && _videoPage->isFloating()));
  placeOverFrame(chooser);
  chooser->show();
}

void RoomWindow::settingMedia(bool) {
  qDebug() << "settingMedia";
  if (!_menus.mediaSettings()) {
    // Over the modules the window took for its room.
    _menus.setMediaSettings(
        new CSetPage(_audioPage ? _audioPage->module() : nullptr,
                     _videoPage ? _videoPage->module() : nullptr, nullptr));
    if (_videoPage) {
      connect(_menus.mediaSettings(), &CSetPage::sig_setCamera, _videoPage,
              &CVideoPage::slot_set_cam_dev);
    }
  }
  CSetPage* page = _menus.mediaSettings();
  placeOverFrame(page);
  page->show();
  page->raise();
}

void RoomWindow::slot_confInfoMenu(bool) {
  qDebug() << "slot_confInfoMenu";
  PPC_Info* panel = confInfoPanel();
  if (!panel) {
    panel = new PPC_Info(this);
    _menus.setConfInfoPanel(panel);
    if (QMetaType::type("UpdateReserveConfInfo") == QMetaType::UnknownType)
      qRegisterMetaType<UpdateReserveConfInfo>("UpdateReserveConfInfo");
    connect(panel, &PPC_Info::sig_updateConfInfo, this,
            &RoomWindow::slot_updateConfInfo);
  }
  panel->setConfInfo(_confInfo);
  panel->setEditable(_isHost);
  placeOverFrame(panel);
  panel->show();
  panel->raise();
}

void RoomWindow::showInviteing(bool) {
  qDebug() << "showInviteing";
  Q_EMIT sig_Invite_onConference();
}

void RoomWindow::showUsersList(bool checked) {
  qDebug() << "showUsersList:" << checked;
  // The page floats its list over the frame, or merges it into the
  // docked one when that is in sight and no screen is shared.
  if (_usersPage)
    _usersPage->showUsersList(true);
  requestMemberList();
}

void RoomWindow::showChatsList(bool checked) {
  qDebug() << "showChatsList:" << checked;
  // The chat page also clears the unread badges of both chat buttons.
  if (_chatsPage)
    _chatsPage->showChatsList(true);
}

// The device menus' settings entries open nothing of their own.
void RoomWindow::showAudioSetPage() {
  qDebug() << "showAudioSetPage";
}

void RoomWindow::showVideoSetPage() {
  qDebug() << "showVideoSetPage";
}

void RoomWindow::setParticipantCount(const QString& text) {
  if (!_frameToolbar)
    return;
  if (auto* button =
          qobject_cast<CNumToolButton*>(_frameToolbar->button(FrameToolbar::Users)))
    button->setCountText(text);
}

int RoomWindow::invateRemoteContrl(const QString& uid, const QString& uname) {
  qDebug() << "invateRemoteContrl" << uid << uname;
  return _remoteMod ? _remoteMod->inviteController(uid) : -1;
}

void RoomWindow::termialRemoteContrl() {
  if (_remoteMod)
    _remoteMod->terminalCtrl();
}

void RoomWindow::showRemoteBtn(bool ishowBtn) {
  if (_remoteTitle)
    _remoteTitle->showMenuButton(ishowBtn);
}

void RoomWindow::setRemoteLabTxt(QString txt) {
  if (_remoteTitle)
    _remoteTitle->setLabelText(txt);
}

void RoomWindow::showRecording(bool on) {
  qDebug() << "showRecording:" << on;
  askInformation("information", u8("showRecording 暂无实现"));
}

void RoomWindow::onBlockanno(bool on) {
  qDebug() << "showRecording:" << on;
  askInformation("information", u8("onBlockanno 暂无实现"));
}

void RoomWindow::onHidevideo(bool on) {
  qDebug() << "showRecording:" << on;
}

void RoomWindow::onSettinga(bool on) {
  qDebug() << "showRecording:" << on;
  askInformation("information", u8("onSettinga 暂无实现"));
}

void RoomWindow::onSettingv(bool on) {
  qDebug() << "onSettingv:" << on;
  askInformation("information", u8("onSettingv 暂无实现"));
}
