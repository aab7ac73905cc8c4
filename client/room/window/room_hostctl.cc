/*
 * Turns the host's actions into request records and emits them as signals of the shared conference
 * agent; nothing here waits for an answer. Media control and taking members out both parse
 * participant ids with mediaMember, while an invitation takes a plain account. The rest is state
 * of one window: guarded pointers that read as null once their view or menu is destroyed, and an
 * optional source used in place of the engine's local-record lookup.
 */
#include "room/window/room_hostctl.h"

#include <utility>

#include <QMenu>

#include "agents/conference_agent.h"
#include "agents/conference_records.h"
#include "nyx/nyx_local_record.h"
#include "room/video/c_video_view.h"

namespace {

// The conference service's media-control actions.
enum MediaAction : int {
  kCloseMicrophone = 2,
  kOpenMicrophone = 3,
  kCloseCamera = 12,
  kOpenCamera = 13,
};

// The device code an invitee is called on.
constexpr int kInviteDeviceType = 3;

// The shared builder of the microphone and camera requests, which differ only in |action|. The
// members are listed one by one with bAllMember at 0, and an empty |uids| still emits a request,
// with no members in it.
void sendMediaControl(const QString& confId,
                      const QStringList& uids,
                      int action) {
  Agent_RequestConfMediaControl r;
  r.confId = confId;
  r.unchangable = 0;
  r.bAllMember = 0;
  for (const QString& uid : uids)
    r.members << RoomHostControls::mediaMember(uid);
  r.action = action;
  Q_EMIT Conference_Agent::instance()->sig_conferenceMediaControl(r);
}

}  // namespace

// For example, "bob@3" gives memberId "bob" and deviceType 3. A device part that is empty or not a
// number becomes 0, and whatever follows a second "@" is dropped, so "bob@3@x" reads like "bob@3".
Agent_ConfMemberEntry RoomHostControls::mediaMember(const QString& uid) {
  Agent_ConfMemberEntry e;
  e.memberIdType = kAccountIdType;
  if (!uid.contains('@')) {
    e.memberId = uid;
    return e;
  }
  const QStringList parts = uid.split('@');
  e.memberId = parts.value(0);
  e.deviceType = parts.value(1).toInt();
  return e;
}

void RoomHostControls::controlMicrophones(const QString& confId,
                                          const QStringList& uids,
                                          bool open) {
  sendMediaControl(confId, uids, open ? kOpenMicrophone : kCloseMicrophone);
}

void RoomHostControls::controlCameras(const QString& confId,
                                      const QStringList& uids,
                                      bool open) {
  sendMediaControl(confId, uids, open ? kOpenCamera : kCloseCamera);
}

void RoomHostControls::kickOut(const QString& confId, const QStringList& uids) {
  Agent_RequestConfKickoutMember r;
  r.confId = confId;
  for (const QString& uid : uids) {
    // The request takes another record type than mediaMember returns, so the parsed fields are
    // copied across.
    const Agent_ConfMemberEntry e = mediaMember(uid);
    Agent_ConfMemberRef ref;
    ref.memberId = e.memberId;
    ref.memberIdType = kAccountIdType;
    ref.deviceType = e.deviceType;
    r.members << ref;
  }
  Q_EMIT Conference_Agent::instance()->sig_conferenceKickoutMember(r);
}

void RoomHostControls::inviteMember(const QString& confId,
                                    const QString& account,
                                    const QString& name) {
  Agent_ConfInviteMember invitee;
  invitee.memberId = account;
  invitee.memberIdType = kAccountIdType;
  invitee.deviceType = kInviteDeviceType;
  // Without a name the account stands in for it, so account "bob" with an empty name sends "bob"
  // here.
  invitee.field4 = name.isEmpty() ? account : name;
  invitee.field6 = 0;
  Agent_RequestConfInviteMember r;
  r.confId = confId;
  r.callImmediately = 1;
  r.inviteMembers << invitee;
  Q_EMIT Conference_Agent::instance()->sig_conferenceInviteMember(r);
}

CVideoView* RoomHostControls::currentView() const {
  return _currentView.data();
}

void RoomHostControls::setCurrentView(CVideoView* view) {
  _currentView = view;
}

CVideoView* RoomHostControls::lockedView() const {
  return _lockedView.data();
}

void RoomHostControls::setLockedView(CVideoView* view) {
  _lockedView = view;
}

void RoomHostControls::setContextMenu(QMenu* menu) {
  _contextMenu = menu;
}

void RoomHostControls::closeContextMenu() {
  if (!_contextMenu)
    return;
  _contextMenu->close();
  // Deletion waits for the event loop because the menu may still be running further up the call
  // stack.
  _contextMenu->deleteLater();
  _contextMenu = nullptr;
}

// The comparison keeps a menu that closes late from clearing the entry of a newer one.
void RoomHostControls::forgetContextMenu(QMenu* menu) {
  if (_contextMenu == menu)
    _contextMenu = nullptr;
}

// An empty function brings back the engine's own lookup, since localRecordOf tests the source at
// each call.
void RoomHostControls::setLocalRecordSource(LocalRecordSource source) {
  _localRecordSource = std::move(source);
}

vexo::nyx::IMLocalRecord* RoomHostControls::localRecordOf(
    vexo::nyx::IRoom* room) const {
  return _localRecordSource ? _localRecordSource(room)
                            : vexo::nyx::IMLocalRecord::getRecord(room);
}
