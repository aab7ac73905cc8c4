// The room window's handling of its room's events on the GUI thread: the
// join result, the own leave, data commands of the other participants, the
// room's application data, the connection status and the invite notices.

#include <algorithm>
#include <climits>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QToolButton>

#include "nyx/nyx_usermanager.h"
#include "panels/cinvite_page.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "room/pages/c_white_board.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

// The explicit size keeps NUL bytes inside the text. A four-byte id with a NUL in its middle thus
// reaches the room id check whole and is refused there, where a C-string conversion would cut it
// to a shorter, valid-looking id.
QString fromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void hideFrameButton(FrameToolbar* bar, FrameToolbar::Button which) {
  if (bar)
    bar->hideButton(which);
}

}  // namespace

// ---- Data commands. ----

QString RoomWindowBase::roomDataText(const char* data, unsigned int len,
                                 bool utf8) {
  if (!data)
    return QString();
  // Qt takes the size as an int, so the unsigned length is capped first and the cast cannot turn
  // negative: a len of 3000000000 becomes 2147483647.
  const unsigned int cap = std::min<unsigned int>(len, INT_MAX);
  // Stops at the first NUL or at the cap, whichever comes first, so the buffer needs no terminator
  // and whatever follows a NUL is dropped.
  const int n = static_cast<int>(qstrnlen(data, cap));
  return utf8 ? QString::fromUtf8(data, n) : QString::fromLatin1(data, n);
}

// Returns the integer "cmd" of a Base64-encoded JSON object. Broken Base64, broken JSON, a
// top-level array and a missing or non-integer "cmd" all end in kNoCommand, so callers need a
// single comparison.
int RoomWindowBase::roomDataCommand(const QByteArray& latin1) {
  // With the abort flag an illegal character yields an empty array. Without it Qt would skip the
  // character and decode the rest, and damaged text could still pass for a command. The empty
  // check below therefore covers both empty and damaged input.
  const QByteArray json = QByteArray::fromBase64(
      latin1, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (json.isEmpty())
    return kNoCommand;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return kNoCommand;
  // A missing key gives an undefined value, which is no double, so it is refused together with
  // null and strings such as "101".
  const QJsonValue cmd = doc.object().value("cmd");
  if (!cmd.isDouble())
    return kNoCommand;
  const double code = cmd.toDouble();
  // The round trip through int finds fractions: 101.5 becomes 101, which differs from 101.5, so no
  // command is read.
  if (code != static_cast<double>(static_cast<int>(code)))
    return kNoCommand;
  return static_cast<int>(code);
}

bool RoomWindowBase::isValidRoomId(const QString& roomId) {
  // Built on the first call and reused afterwards. An empty text, 65 characters, slashes and dots
  // fail the match, which matters because the id goes into folder names.
  static const QRegularExpression pattern("^[A-Za-z0-9_-]{1,64}$");
  return pattern.match(roomId).hasMatch();
}

void RoomWindow::slot_onPublicData(QString data, vexo::nyx::uint32 len,
                                   const vexo::UserId& fromId) {
  qDebug().nospace().noquote() << "onPublicData, len:" << len
                               << ",fromId:" << fromStd(fromId);
  // A character outside Latin-1 turns into a question mark, which is not in the Base64 alphabet,
  // so such text gives no command. The public channel obeys just the command for all hands; the
  // single one is ignored here.
  if (roomDataCommand(data.toLatin1()) == kPutDownAll)
    _notices.putOwnHandDown();
}

void RoomWindow::slot_onPrivateData(QString data, vexo::nyx::uint32 len,
                                    const vexo::UserId& fromId) {
  qDebug().nospace().noquote() << "onPrivateData, len:" << len
                               << ",fromId:" << fromStd(fromId);
  // The counterpart of the public handler: a put-down for all hands has no effect when it arrives
  // privately.
  if (roomDataCommand(data.toLatin1()) == kPutDownOne)
    _notices.putOwnHandDown();
}

// ---- Join result. ----

void RoomWindow::slot_onJoinResult(Result result) {
  // The announcement of a server recording belongs to one meeting.
  _notices.forgetServerRecord();
  QWidget* frame = roomFrame();
  if (result != 0) {
    // On failure the frame is told to close before the error box opens, and the lobby hears the
    // result after the box call, so listeners see 404, the box and then the code.
    if (_frame)
      _frame->emitCloseHide(404);
    // The general text stands for codes without one of their own: 1014 and 1015 keep it, while 445
    // and 1016 replace it.
    const char* key = "nyx3.join.fail.connect_net";
    if (result == 445)
      key = "nyx3.join.fail.meeting_is_closed";
    else if (result == 1016)
      key = "nyx3.join.fail.net_error";
    showErrorBox(getStringVar(key), frame);
    Q_EMIT sig_joinresult_notifypage(result);
    qDebug().nospace() << "onJoinResult, failed. back to login. result:"
                       << result;
    return;
  }

  if (_frame)
    _frame->emitCloseHide(200);
  const ParamInfo& params = settings()->getRoomParams();
  // Tests one bit, so other bits may be set as well: 9 & 8 is 8 and switches control mode on, 1 &
  // 8 is 0 and leaves it off.
  _controlMode = (params.room_type & 8) == 8;
  qDebug().nospace() << "room type:" << params.room_type;

  for (CModBase* page : _modPages)
    page->onRoomJoined();
  _notices.startLevelMonitor();
  if (_isHost) {
    setHost(_userId);
    _notices.startLevelMonitor();
  }
  vexo::nyx::IMUserManager* users =
      _usersPage ? _usersPage->module() : nullptr;
  if (_videoPage)
    _videoPage->applyJoinCapability(settings()->getCameraCapability());
  if (users && users->getParticipantsCount() > 1)
    hideLayoutButton();
  // In control mode a participant joins with camera and microphone untouched, while the host still
  // gets both calls. Outside control mode everyone gets them.
  if (!_controlMode || _isHost) {
    if (_videoPage)
      _videoPage->openLocaCamera(_openVideoAfterJoin);
    if (_audioPage)
      _audioPage->openMicrophone(_openAudioAfterJoin, false);
  }
  Q_EMIT sig_joinresult_notifypage(0);
  _notices.addSelfToUsersPage();
  if (_chatsPage)
    _chatsPage->setSelfInfo(_userName, _userId);

  // A watch without an interval starts no timer; the join's last steps
  // (device and chat buttons, a wireless share, the main window's going)
  // run all the same.
  const int t = params.network_data.sampling_time;
  if (params.network_status && t > 0) {
    // A second join in the same window would otherwise leave the earlier timer running beside the
    // new one.
    if (_netSampleTimer > 0)
      killTimer(_netSampleTimer);
    // The sampling time is in seconds and the timer wants milliseconds: 5 becomes 5000.
    _netSampleTimer = startTimer(t * 1000, Qt::CoarseTimer);
  }

  // Option 1 hides both device selectors, 2 the microphone's, 3 the camera's; other values hide
  // neither.
  switch (settings()->getExDevOption()) {
    case 1:
      hideFrameButton(_frameToolbar, FrameToolbar::CameraSelect);
      hideFrameButton(_frameToolbar, FrameToolbar::MicrophoneSelect);
      break;
    case 2:
      hideFrameButton(_frameToolbar, FrameToolbar::MicrophoneSelect);
      break;
    case 3:
      hideFrameButton(_frameToolbar, FrameToolbar::CameraSelect);
      break;
    default:
      break;
  }
  if (!params.is_have_chat)
    hideFrameButton(_frameToolbar, FrameToolbar::Chats);
  if (!params.is_have_inviting)
    hideFrameButton(_frameToolbar, FrameToolbar::Invite);
  qDebug() << "onJoinResult,success";

  if (_shareOnJoin) {
    _shareState.sources().clear();
    if (_screenPage)
      _screenPage->GetAllItems(_shareState.sources());
    // Set before the share is tried, so the mode still reads true after a failed share has asked
    // to leave with 223.
    _screenShareMode = true;
    if (!applyScreenShare("Desktop")) {
      Q_EMIT sig_room_levae(223);
      return;
    }
    // A working share hides the room frame and returns early, so the main widget gets no hide
    // signal on this path.
    if (QWidget* f = roomFrame())
      f->hide();
    sendHardwareNotice(_roomId);
    return;
  }
  _screenShareMode = false;
  Q_EMIT sig_hideMainWidget();
}

// ---- The own leave. ----

void RoomWindow::slot_onLeaveIndication(Result reason,
                                        const vexo::UserId& fromId) {
  qDebug().nospace().noquote() << "onLeaveIndication, reason:" << reason
                               << ",fromId:" << fromStd(fromId);
  _confInfo.confId.clear();
  if (_videoPage)
    _videoPage->clearRoomMarksOf(fromId);
  if (_usersPage)
    _usersPage->clearUsers();
  Q_EMIT sig_onLeaveRoom(false);
  hidePopups();
  // Reason 0 is reported as 808; other reasons pass unchanged, so 804 stays 804. The room object
  // is still held at this point and is let go in slot_onLeaveRoom(true).
  Q_EMIT sig_room_levae(reason == 0 ? 808 : reason);
  qDebug() << "RoomWindow::slot_onLeaveIndication" << "end";
}

// With false it forgets just the conference id. With true it takes the pages off their modules and
// releases the room; a repeated call finds an empty page list and a null room and releases nothing
// twice.
void RoomWindow::slot_onLeaveRoom(bool leave) {
  qDebug() << "RoomWindow::slot_onLeaveRoom" << leave;
  _confInfo.confId.clear();
  if (!leave)
    return;
  if (_usersPage)
    _usersPage->removeSelf();
  for (CModBase* page : _modPages)
    page->onRoomLeft();
  _modPages.clear();
  if (_room) {
    // The room's modules go with it: each page lets go of its module while
    // that still exists, or the page's destruction would reach a module
    // already freed.
    if (_usersPage)
      _usersPage->releaseModule();
    if (_audioPage)
      _audioPage->releaseModule();
    if (_videoPage)
      _videoPage->releaseModule();
    if (_chatsPage)
      _chatsPage->releaseModule();
    if (_screenPage)
      _screenPage->releaseModule();
    if (_whiteBoard)
      _whiteBoard->releaseModule();
    if (_remoteMod)
      _remoteMod->releaseModule();
    _exporter = nullptr;
    // The listener is taken off before the release, so the room has no window left to call while
    // it goes down.
    _room->setListener(nullptr);
    _room->release();
    _room = nullptr;
  }
}

void RoomWindow::slot_onRoomStatusNotify(vexo::nyx::RoomStatus) {}

// ---- Application data. ----

void RoomWindow::slot_onAppDataNotify(const vexo::String& key,
                                      const vexo::String& value) {
  const QString k = fromStd(key);
  const QString v = fromStd(value);
  qDebug().nospace().noquote() << "onAppDataNotify, key:" << k
                               << ",value:" << v;
  // Keys are compared exactly, and an unknown key is logged without further effect. How a value is
  // read, case included, is up to the handler of its key.
  if (k == "meeting_host")
    _notices.onHostNotice(v);
  else if (k == "meeting_focusVideo")
    _notices.onFocusNotice(v);
  else if (k == "conference_lecturer")
    _notices.onLecturerNotice(v);
  else if (k == "meeting_muteAudioAll")
    _notices.onMuteAllNotice(v);
  else if (k == "meeting_lock")
    _notices.onLockNotice(v);
  else if (k == "meeting_forbiddenCameraAll")
    _notices.onCameraBanNotice(v);
  else if (k == "meeting_serverRecord")
    _notices.onServerRecordNotice(v);
}

// ---- Connection status. ----

void RoomWindow::slot_onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  const int s = static_cast<int>(status);
  qDebug().nospace() << "onConnectionStatus, status:" << s;
  switch (s) {
    case 0:
      break;
    case 1:
      // Shown as sticky, so the text stays until another status replaces or clears it.
      showStatusMsg(getStringVar("nyx3.meeting.tip.is_connecting"), true);
      if (_recordManager)
        _recordManager->markInterrupted();
      break;
    case 2:
      // Status line and tips share one label, so the sticky text must be cleared before the tip is
      // shown; the other way round the clearing would wipe the tip.
      showStatusMsg(QString(), false);
      showTipMsg(getStringVar("nyx3.meeting.tip.reconnect_succeed"), 2000);
      // A host writes its role to the room again after a reconnect.
      if (_isHost) {
        setHost(_userId);
        _notices.followHostLevelMonitor();
      }
      clearInviteUserStatus();
      if (_remoteTitle)
        _remoteTitle->updateTitle(false);
      if (_remoteMod)
        _remoteMod->reset();
      if (_recordManager)
        _recordManager->stopRecordIfActive();
      break;
    case 3:
      if (QWidget* frame = roomFrame())
        frame->showMinimized();
      showStatusMsg(getStringVar("nyx3.join.fail.connect_server"), true);
      // The message is set before this signal and cleared after it, so it stands while directly
      // connected slots run.
      Q_EMIT sig_room_levae(-1);
      showStatusMsg(QString(), false);
      break;
    default:
      showStatusMsg(QString(), false);
      break;
  }
  update();
}

// ---- The real room id after an outgoing invitation. ----

void RoomWindow::slot_onOutgoingInviteStatusNotify(
    vexo::nyx::OutgoingInviteType, std::string roomId, std::string,
    vexo::nyx::OutgoingStatus, std::string) {
  const QString id = fromStd(roomId);
  qDebug().nospace().noquote()
      << "RoomWindow::slot_onOutgoingInviteStatusNotify" << ",roomId = " << id;
  // The id names the frame and folders of this meeting: nothing else.
  if (!isValidRoomId(id)) {
    // A refused id leaves the settings, the invite page, the frame and the window's own id as they
    // were.
    qWarning() << "RoomWindow::slot_onOutgoingInviteStatusNotify"
               << "refused room id of" << id.size() << "characters";
    return;
  }
  RoomFrameFace* frame = _frame;
  settings()->SetRoomID(id);
  // Kept even when no invite page exists yet, so a page created later still invites to the new id.
  _panels.kept.inviteRoomId = id;
  if (_invitePage)
    _invitePage->updateRoomId(id);
  if (!frame) {
    qDebug() << "RoomWindow::slot_onOutgoingInviteStatusNotify"
             << "mgr is null 1";
    return;
  }
  frame->updateRealyRoomId(id);
  _roomId = id;
  if (_roomInfoBar)
    _roomInfoBar->setRoomId(id);
  frame->updateWndTitle(QString());
}
