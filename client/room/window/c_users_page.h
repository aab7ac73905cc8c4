#pragma once

// The participants page: the room's listener for its user manager and the
// owner of the two participants lists, the docked one inside the room
// window and the floating one over the room frame. The page itself stays
// hidden. Listener calls arrive on the SDK's thread and only emit the
// page's signals, which reach the slots queued on the GUI thread.
//
// The page keeps both lists in step with the room (joins, leaves, members
// still to come, hands, levels, host marks), carries out what the lists
// ask (own hand, others' hands, renames, mute all, camera ban, merge) and
// answers the other pages' questions about the participants.

#include <functional>
#include <set>
#include <vector>

#include <QList>
#include <QString>

#include "agents/conference_records.h"
#include "agents/conference_results.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_usermanager.h"
#include "room/pages/c_detail_mod.h"

class CSetNameDlg;
class CUserItem;
class CUserPageUi;
class RoomWindowFace;

namespace vexo {
namespace nyx {
struct AudioInfo;
}
}  // namespace vexo

class CUsersPage : public CDetailMod<vexo::nyx::IMUserManager,
                                     vexo::nyx::IMUserManager::IListener> {
  Q_OBJECT
 public:
  // The tip when the own user has no name and the address book has not
  // arrived yet.
  static const char* const kBookPendingTip;
  // Reads a participant's user data: false when it is not JSON (the hand
  // stays as it was); otherwise |up| tells whether it carries a raised hand
  // (a top-level "handup" member, whatever its value).
  static bool readHandText(const std::string& userData, bool& up);
  // The member states of a conference member that make it the host.
  static bool isMasterState(int state);
  // Runs the rename dialog modally: its result (1 when accepted).
  using NameDialogRunner = std::function<int(CSetNameDlg* dialog)>;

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

  // Questions of the room window and the other pages.
  int getParticipantsCount() const;
  void getParticipants(std::vector<vexo::nyx::User>& out) const;
  // Empty without a user manager or once the room window is leaving.
  QString getSelfUserId() const;
  bool isSelfUser(const QString& uid) const;
  vexo::nyx::User getUser(const std::string& uid) const;
  // The participant's name as the room knows it, else the address book's.
  QString getUserName(const QString& uid) const;
  // The name with the host mark.
  QString getDisplayName(const QString& uid) const;
  QList<CUserItem*> getFloatingUserItems() const;
  vexo::nyx::User getMixerUser() const { return _mixer; }
  QString masterUid() const { return _masterUid; }

  // The lists' rows.
  void addSelf(bool isHost);
  void removeSelf();
  void addUser(vexo::nyx::User user);
  void removeUser(const vexo::nyx::User& user);
  void addAbsentMember(vexo::nyx::User user);
  void removeAbsentMember(const vexo::nyx::User& user);
  void showUsersList(bool show);

  // Marks in both lists.
  void updateMaster(const QString& uid);
  void setMasterUid(const QString& uid);
  void updateItemStatus(const QString& masterId);
  void updateLocalVideoStatus(bool ishow);
  void updateSelfMicphone(bool on);
  void updateSelfCamera(bool on);
  void updateMicphone(const std::string& uid, bool on);
  void updataCamera(const std::string& uid, bool on);
  void updateAllMicphone(bool ison);
  void updateForbiddenState(bool forbidden);
  void updateScreenShareState(const QString& uid, bool on);
  void setCombineActionVisible(bool visible);
  void updateAudioLevels(const vexo::nyx::AudioInfo& info);
  void updateUserAudioLevel(const QString& uid, int level);

  // Renames and the conference's member record.
  void setUserName(const QString& uid, const QString& name);
  void renameSelf();
  void renameUser(const QString& uid);
  void requestMemberInfo(const QString& uid);
  // Member ids asked about and not answered yet.
  int pendingMemberInfo() const { return int(_pendingMembers.size()); }
  void startAudioLevelMonitor();

  // Tests answer the rename dialog here; the default runs it modally.
  void setNameDialogRunner(NameDialogRunner runner) {
    _nameDialogRunner = std::move(runner);
  }

 public Q_SLOTS:
  void slot_onUserJoinNotify(const vexo::nyx::User& user);
  void slot_onUserLeaveNotify(const vexo::nyx::User& user);
  void slot_onUserUpdateNotify(const vexo::nyx::User& user);
  void slot_onUserStatusNotify(vexo::nyx::UserStatus status,
                               const vexo::UserId& fromId);
  void slot_onUserDataNotify(const vexo::String& userData,
                             const vexo::UserId& fromId);
  void slot_combinetownd(bool checked);
  void slot_muteAllClicked(bool checked);
  void slot_forbiddenCamsClicked();
  void slot_self_handup();
  void slot_self_putdown();
  void slot_close_userpage();
  void slot_rename(QString& uid);
  void slot_putdownOhterUser(QString& uid);
  void slot_putdownAllUsers();
  void slot_OnGetMemberInfo(Agent_RequestGetConfMemberInfo request, int reason,
                            QString confId, Agent_ConferenceMemberInfo info,
                            QString jsonString);

 Q_SIGNALS:
  void sig_onUserJoinNotify(const vexo::nyx::User& user);
  void sig_onUserLeaveNotify(const vexo::nyx::User& user);
  void sig_onUserUpdateNotify(const vexo::nyx::User& user);
  void sig_onUserStatusNotify(vexo::nyx::UserStatus status,
                              const vexo::UserId& fromId);
  void sig_onUserDataNotify(const vexo::String& userData,
                            const vexo::UserId& fromId);

 private:
  QString roomId() const;
  // The name of a record without one: the address book's, else the id.
  void fillName(vexo::nyx::User& user) const;
  // True (and the mixer stored) for the mixed video's participant of an
  // AVC room.
  bool takeMixer(const vexo::nyx::User& user);
  void updateTitle();
  bool hostAccount(const QString& uid) const;
  template <class Each>
  void bothLists(Each each) {
    if (_docked)
      each(_docked);
    if (_floating)
      each(_floating);
  }
  void showHandButtons(bool handup, bool putdown);
  // Sends a hand command as Base64 text: to |uid| alone, or to the room.
  void sendHandCommand(const QString& json, const QString& uid);
  void rename(const QString& uid, bool self);

  CUserPageUi* _docked = nullptr;
  CUserPageUi* _floating = nullptr;
  int _count = 0;
  QString _masterUid;
  vexo::nyx::User _mixer;
  std::set<QString> _pendingMembers;
  NameDialogRunner _nameDialogRunner;
};
