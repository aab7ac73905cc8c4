/*
 * Turns room-wide notices into changes of the window's shared state, its pages and its toolbars.
 * The application-data handlers take the raw text of one value and compare it with what the state
 * held before, so that tips announce changes and not repeats. The host handler reaches furthest:
 * it settles whether this client is host, and the mute, lock, camera and recording handlers branch
 * on that flag. The host and mute-all handlers write the state before they call updateHostDisplay.
 */
#include "room/window/room_notices.h"

#include <string>

#include <QDebug>

#include "nyx/nyx_usermanager.h"
#include "room/pages/c_audio_page.h"
#include "room/participants/c_user_page_ui.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/video/c_video_page.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_state.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

// ---- Data commands. ----

void RoomNotices::putOwnHandDown() {
  // A host keeps its hand: the host's own commands never lower it.
  if (_s._isHost || !_s._usersPage)
    return;
  // The own user may be marked in the docked and in the floating list, so each list that exists is
  // cleared.
  for (CUserPageUi* list :
       {_s._usersPage->dockedList(), _s._usersPage->floatingList()}) {
    if (list)
      list->clearHandup(_s._userId);
  }
  if (vexo::nyx::IMUserManager* users = _s._usersPage->module())
    users->updateSelfUserData("{}");
  // The count rises even when the page has no users module, so it counts commands obeyed, not data
  // written.
  ++_handsPutDown;
}

// ---- The join. ----

void RoomNotices::startLevelMonitor() {
  if (_s._audioPage && !_s._audioPage->isMonitoringAudioLevel())
    _s._audioPage->monitorAudioLevel();
}

void RoomNotices::followHostLevelMonitor() {
  if (!_s._audioPage)
    return;
  // Stopping is done without asking whether the watch runs, while the start below is skipped when
  // it already does, so repeated host notices do not start it twice.
  if (_s._avcMode) {
    _s._audioPage->unmonitorAudioLevel();
    qDebug().nospace().noquote() << "onAppDN avc uid = " << _w.getAvcUserId();
  } else {
    if (!_s._audioPage->isMonitoringAudioLevel())
      _s._audioPage->monitorAudioLevel();
    qDebug() << "no avc mode";
  }
}

void RoomNotices::addSelfToUsersPage() {
  // The participants page lists the own user once it is joined.
  qDebug() << "RoomWindow::addSelfToUsersPage" << _s._isHost;
  if (_s._usersPage)
    _s._usersPage->addSelf(_s._isHost);
}

// ---- Application data. ----

QString RoomNotices::nameOf(const QString& uid) const {
  const QString name = _w.getUserName(uid);
  return name.isEmpty() ? uid : name;
}

void RoomNotices::onHostNotice(const QString& value) {
  // Only the echo of the window's own write names the own id; any other
  // host notice is a real change and ends the wait for the echo.
  if (_ownHostEcho && _s._isHost && value == _s._userId) {
    _ownHostEcho = false;
    return;
  }
  _ownHostEcho = false;
  // The former id is kept because _hostId is overwritten next, while the tip and the former host's
  // view label further down still need it.
  const QString old = _s._hostId;
  _s._hostId = value;
  if (value == _s._userId) {
    // The tip marks only the change into the role; a repeated notice to a client that is already
    // host still refreshes the displays.
    if (!_s._isHost) {
      _w.showNotice(nameOf(value) + getStringVar("nyx3.meeting.you") +
                    getStringVar("nyx3.meeting.tip.set_host_notify"));
    }
    _s._isHost = true;
    if (_s._frameToolbar)
      _s._frameToolbar->hideButton(FrameToolbar::StartRecord);
    followHostLevelMonitor();
    _w.updateFocusView();
    _w.updateHostDisplay();
  } else {
    if (_s._hostId != old)
      _w.showNotice(nameOf(value) +
                    getStringVar("nyx3.meeting.tip.set_host_notify"));
    if (_s._audioPage && _s._audioPage->isMonitoringAudioLevel())
      _s._audioPage->unmonitorAudioLevel();
    if (_s._usersPage)
      _s._usersPage->updateMaster(value);
    _s._isHost = false;
    _w.updateHostDisplay();
  }
  if (_s._videoPage) {
    // Both labels are refreshed once the role is settled. With a former host "a" and a new host
    // "b", the views of "b" and then "a" are renamed; with no former host only "b" is.
    _s._videoPage->updateViewName(value, nameOf(value));
    if (!old.isEmpty() && old != value)
      _s._videoPage->updateViewName(old, nameOf(old));
    _s._videoPage->clearFocusVideo();
  }
  if (_s._avcMode && _s._videoPage) {
    const QString avc = _w.getAvcUserId();
    if (!avc.isEmpty()) {
      const std::string uid = avc.toUtf8().toStdString();
      _s._videoPage->setLecturerVideo(
          _s._videoPage->getUserDeviceId(avc).toStdString(), uid,
          nameOf(avc).toUtf8().toStdString());
    }
  }
  _w.updateShareButton();
  _w.refreshInvitePage();
}

void RoomNotices::onFocusNotice(const QString& value) {
  if (!_s._videoPage)
    return;
  // In AVC mode a focus notice sets no focus video, whatever its value, and clears one that
  // stands.
  if (_s._avcMode) {
    _s._videoPage->clearFocusVideo();
    return;
  }
  if (value.isEmpty()) {
    _s._videoPage->clearFocusVideo();
    _s._roles.setFocusView(nullptr);
    return;
  }
  // Only the user id is passed on, and the view that comes back is remembered so that an empty
  // notice can reset it.
  _s._roles.setFocusView(_s._videoPage->setFocusVideo(
      std::string(), value.toUtf8().toStdString(), std::string()));
  _s._hostControls.setCurrentView(nullptr);
  _s._videoPage->clearLockedRecord();
  _w.showNotice(nameOf(value) +
                getStringVar("nyx3.meeting.tip.set_focus_video_notify"));
}

void RoomNotices::onLecturerNotice(const QString& value) {
  if (!_s._videoPage)
    return;
  // A notice that names the own user ends here in both modes, before the value is replaced below.
  if (value == _s._userId)
    return;
  // In AVC mode the notice's value only triggers the update; the lecturer is whoever the centre
  // view shows.
  const QString uid =
      _s._avcMode ? QString::fromStdString(_s._videoPage->centreVideo().userId)
                  : value;
  const QString name = nameOf(uid);
  const std::string deviceId =
      _s._videoPage->getUserDeviceId(uid).toStdString();
  const std::string id = uid.toUtf8().toStdString();
  if (_s._avcMode) {
    _s._videoPage->setLecturerVideo(deviceId, id, name.toUtf8().toStdString());
    return;
  }
  // Outside AVC mode an empty id clears the lecturer, and a named one is shown only while their
  // microphone is open. With it closed the lecturer view stays as it was.
  if (uid.isEmpty()) {
    _s._videoPage->clearLecturerVideo();
  } else if (_s._audioPage && _s._audioPage->isMicrophoneOpened(id)) {
    _s._videoPage->setLecturerVideo(deviceId, id, name.toUtf8().toStdString());
  } else {
    qDebug() << "microphone is closed";
  }
  qDebug().nospace().noquote()
      << "lecture uid" << uid << ",lecture name =" << name;
}

void RoomNotices::onMuteAllNotice(const QString& value) {
  // The two roles read the value differently: for a host anything but "false" sets mute-all, while
  // for the others only "true" does.
  const bool allowed = value == "false";
  if (_s._isHost) {
    _s._muteAll = !allowed;
    // The host's page offers the mute-all pair while speaking is allowed.
    if (_s._usersPage)
      _s._usersPage->updateAllMicphone(allowed);
    _w.updateHostDisplay();
    return;
  }
  if (value != "true") {
    if (_s._muteAll)
      _w.showTipMsg(getStringVar("nyx3.meeting.cancel_mute"),
                    RoomWindowCalls::kTipMs);
    _s._muteAll = false;
    _w.updateHostDisplay();
    return;
  }
  if (!_s._muteAll)
    _w.showTipMsg(getStringVar("nyx3.meeting.mute"), RoomWindowCalls::kTipMs);
  // The microphone is closed on each "true", also when the tip is skipped because mute-all already
  // stood.
  if (_s._audioPage)
    _s._audioPage->openMicrophone(false, true);
  _w.updateMicrophoneState(false);
  _s._muteAll = true;
  _w.updateHostDisplay();
}

void RoomNotices::onLockNotice(const QString& value) {
  // Case does not matter here, so "True" locks as "true" does; the mute, camera and recording
  // values are compared exactly.
  const bool locked = value.compare("true", Qt::CaseInsensitive) == 0;
  if (_s._roomInfoBar)
    _s._roomInfoBar->setLockState(locked);
  if (!_s._isHost) {
    _w.showTipMsg(locked ? QString::fromUtf8("会议锁定")
                         : QString::fromUtf8("会议解除锁定"),
                  RoomWindowCalls::kTipMs);
  }
  _w.roomSettings()->setRoomLocked(locked);
}

void RoomNotices::onCameraBanNotice(const QString& value) {
  const bool banned = value == "true";
  if (!_s._isHost) {
    // A ban closes the own camera, but lifting it does not open the camera again.
    if (banned && _s._videoPage)
      _s._videoPage->openLocaCamera(false);
    if (_s._cameraBan != banned) {
      _w.showTipMsg(banned ? QString::fromUtf8("全体禁用视频")
                           : QString::fromUtf8("解除禁用视频"),
                    RoomWindowCalls::kTipMs);
    }
  }
  // Stored after the comparison above, which needs the previous value to tell a change from a
  // repeat.
  _s._cameraBan = banned;
  if (_s._usersPage)
    _s._usersPage->updateForbiddenState(banned);
}

void RoomNotices::onServerRecordNotice(const QString& value) {
  if (_s._isHost)
    return;
  if (value == "true") {
    _w.showTipMsg(QString::fromUtf8("主持人开启了云端录制"),
                  RoomWindowCalls::kTipMs);
    _serverRecordAnnounced = true;
    return;
  }
  // The closing tip needs an opening tip before it, so a first notice other than "true" passes
  // silently.
  if (_serverRecordAnnounced)
    _w.showTipMsg(QString::fromUtf8("主持人关闭了云端录制"),
                  RoomWindowCalls::kTipMs);
  _serverRecordAnnounced = false;
}
