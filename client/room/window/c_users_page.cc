#include "room/window/c_users_page.h"

#include <QDebug>

#include "room/faces/room_window_face.h"
#include "room/participants/c_user_page_ui.h"
#include "shell/meta_types.h"

CUsersPage::CUsersPage(QWidget* parent, RoomWindowFace* roomWnd,
                       vexo::nyx::IMUserManager* module)
    : CDetailMod(parent, roomWnd, module) {
  registerClientMetaTypes();
  setObjectName("usersPage");
  hide();
  // The docked list lives in the room window and shows its tip row; the
  // floating one is a window of its own.
  _docked = new CUserPageUi(parent);
  _docked->setRoomWindow(roomWnd);
  _docked->setTipVisible(true);
  _docked->hide();
  _floating = new CUserPageUi(nullptr);
  _floating->setRoomWindow(roomWnd);
  _floating->setTipVisible(false);
  _floating->hide();

  connect(this, &CUsersPage::sig_onUserJoinNotify, this,
          &CUsersPage::slot_onUserJoinNotify);
  connect(this, &CUsersPage::sig_onUserLeaveNotify, this,
          &CUsersPage::slot_onUserLeaveNotify);
  connect(this, &CUsersPage::sig_onUserUpdateNotify, this,
          &CUsersPage::slot_onUserUpdateNotify);
  connect(this, &CUsersPage::sig_onUserStatusNotify, this,
          &CUsersPage::slot_onUserStatusNotify);
  connect(this, &CUsersPage::sig_onUserDataNotify, this,
          &CUsersPage::slot_onUserDataNotify);
  startListening();
}

CUsersPage::~CUsersPage() {
  stopListening();
  delete _floating;
  _floating = nullptr;
  delete _docked;
  _docked = nullptr;
}

void CUsersPage::onUserJoinNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserJoinNotify(user); });
}

void CUsersPage::onUserLeaveNotify(int, const vexo::nyx::User&) {}

void CUsersPage::onUserLeaveNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserLeaveNotify(user); });
}

void CUsersPage::onUserUpdateNotify(const vexo::nyx::User& user) {
  deliver([&] { Q_EMIT sig_onUserUpdateNotify(user); });
}

void CUsersPage::onUserStatusNotify(vexo::nyx::UserStatus status,
                                    const vexo::UserId& fromId) {
  deliver([&] { Q_EMIT sig_onUserStatusNotify(status, fromId); });
}

void CUsersPage::onUserDataNotify(const vexo::String& userData,
                                  const vexo::UserId& fromId) {
  deliver([&] { Q_EMIT sig_onUserDataNotify(userData, fromId); });
}

void CUsersPage::clearUsers() {
  _docked->clearUserItems();
  _floating->clearUserItems();
  _count = 0;
}

void CUsersPage::hideLists() {
  _docked->hide();
  _floating->hide();
}

// The participants' events: the lists follow them in a later step.
void CUsersPage::slot_onUserJoinNotify(const vexo::nyx::User& user) {
  if (!roomWorking("slot_onUserJoinNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserJoinNotify"
           << QString::fromStdString(user.userId);
}

void CUsersPage::slot_onUserLeaveNotify(const vexo::nyx::User& user) {
  if (!roomWorking("slot_onUserLeaveNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserLeaveNotify"
           << QString::fromStdString(user.userId);
}

void CUsersPage::slot_onUserUpdateNotify(const vexo::nyx::User& user) {
  if (!roomWorking("slot_onUserUpdateNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserUpdateNotify"
           << QString::fromStdString(user.userId);
}

void CUsersPage::slot_onUserStatusNotify(vexo::nyx::UserStatus,
                                         const vexo::UserId& fromId) {
  if (!roomWorking("slot_onUserStatusNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserStatusNotify"
           << QString::fromStdString(fromId);
}

void CUsersPage::slot_onUserDataNotify(const vexo::String&,
                                       const vexo::UserId& fromId) {
  if (!roomWorking("slot_onUserDataNotify"))
    return;
  qDebug() << "CUsersPage::slot_onUserDataNotify"
           << QString::fromStdString(fromId);
}
