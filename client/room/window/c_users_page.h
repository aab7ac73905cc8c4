#pragma once

// The participants page: the room's listener for its user manager and the
// owner of the two participants lists, the docked one inside the room
// window and the floating one over the room frame. The page itself stays
// hidden. Listener calls arrive on the SDK's thread and only emit the
// page's signals, which reach the slots queued on the GUI thread.

#include <QString>

#include "nyx/nyx_common.h"
#include "nyx/nyx_usermanager.h"
#include "room/pages/c_detail_mod.h"

class CUserPageUi;
class RoomWindowFace;

class CUsersPage : public CDetailMod<vexo::nyx::IMUserManager,
                                     vexo::nyx::IMUserManager::IListener> {
  Q_OBJECT
 public:
  // |parent| is the room window, which also holds the docked list.
  CUsersPage(QWidget* parent, RoomWindowFace* roomWnd,
             vexo::nyx::IMUserManager* module);
  ~CUsersPage() override;

  // IMUserManager::IListener; the SDK's thread.
  void onUserJoinNotify(const vexo::nyx::User& user) override;
  void onUserLeaveNotify(int reason, const vexo::nyx::User& user) override;
  void onUserLeaveNotify(const vexo::nyx::User& user) override;
  void onUserUpdateNotify(const vexo::nyx::User& user) override;
  void onUserStatusNotify(vexo::nyx::UserStatus status,
                          const vexo::UserId& fromId) override;
  void onUserDataNotify(const vexo::String& userData,
                        const vexo::UserId& fromId) override;

  CUserPageUi* dockedList() const { return _docked; }
  CUserPageUi* floatingList() const { return _floating; }
  // Empties both lists.
  void clearUsers();
  // Hides both lists.
  void hideLists();
  // The participants the page counted as joined (the own user included).
  int participantCount() const { return _count; }

 public Q_SLOTS:
  void slot_onUserJoinNotify(const vexo::nyx::User& user);
  void slot_onUserLeaveNotify(const vexo::nyx::User& user);
  void slot_onUserUpdateNotify(const vexo::nyx::User& user);
  void slot_onUserStatusNotify(vexo::nyx::UserStatus status,
                               const vexo::UserId& fromId);
  void slot_onUserDataNotify(const vexo::String& userData,
                             const vexo::UserId& fromId);

 Q_SIGNALS:
  void sig_onUserJoinNotify(const vexo::nyx::User& user);
  void sig_onUserLeaveNotify(const vexo::nyx::User& user);
  void sig_onUserUpdateNotify(const vexo::nyx::User& user);
  void sig_onUserStatusNotify(vexo::nyx::UserStatus status,
                              const vexo::UserId& fromId);
  void sig_onUserDataNotify(const vexo::String& userData,
                            const vexo::UserId& fromId);

 private:
  CUserPageUi* _docked = nullptr;
  CUserPageUi* _floating = nullptr;
  int _count = 0;
};
