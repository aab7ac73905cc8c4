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
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

// ---- Data commands. ----

void RoomNotices::handleRoomData(const QString& data, bool isPublic) {
  const int cmd = RoomWindow::roomDataCommand(data.toLatin1());
  const bool putDown = isPublic ? cmd == RoomWindow::kPutDownAll
                                : cmd == RoomWindow::kPutDownOne;
  if (!putDown)
    return;
  // A host keeps its hand: the host's own commands never lower it.
  if (_w._isHost || !_w._usersPage)
    return;
  for (CUserPageUi* list :
       {_w._usersPage->dockedList(), _w._usersPage->floatingList()}) {
    if (list)
      list->clearHandup(_w._userId);
  }
  if (vexo::nyx::IMUserManager* users = _w._usersPage->module())
    users->updateSelfUserData("{}");
  ++_handsPutDown;
}

// ---- The join. ----

void RoomNotices::startLevelMonitor() {
  if (_w._audioPage && !_w._audioPage->isMonitoringAudioLevel())
    _w._audioPage->monitorAudioLevel();
}

void RoomNotices::followHostLevelMonitor() {
  if (!_w._audioPage)
    return;
  if (_w._avcMode) {
    _w._audioPage->unmonitorAudioLevel();
    qDebug().nospace().noquote() << "onAppDN avc uid = " << _w.getAvcUserId();
  } else {
    if (!_w._audioPage->isMonitoringAudioLevel())
      _w._audioPage->monitorAudioLevel();
    qDebug() << "no avc mode";
  }
}

void RoomNotices::addSelfToUsersPage() {
  // The participants page lists the own user once it is joined.
  qDebug() << "RoomWindow::addSelfToUsersPage" << _w._isHost;
  if (_w._usersPage)
    _w._usersPage->addSelf(_w._isHost);
}

// ---- Application data. ----

QString RoomNotices::nameOf(const QString& uid) const {
  const QString name = _w.getUserName(uid);
  return name.isEmpty() ? uid : name;
}

void RoomNotices::onHostNotice(const QString& value) {
  // Only the echo of the window's own write names the own id; any other
  // host notice is a real change and ends the wait for the echo.
  if (_ownHostEcho && _w._isHost && value == _w._userId) {
    _ownHostEcho = false;
    return;
  }
  _ownHostEcho = false;
  const QString old = _w._hostId;
  _w._hostId = value;
  if (value == _w._userId) {
    if (!_w._isHost) {
      _w.showNotice(nameOf(value) + getStringVar("nyx3.meeting.you") +
                    getStringVar("nyx3.meeting.tip.set_host_notify"));
    }
    _w._isHost = true;
    if (_w._frameToolbar)
      _w._frameToolbar->hideButton(FrameToolbar::StartRecord);
    followHostLevelMonitor();
    _w.updateFocusView();
    _w.updateHostDisplay();
  } else {
    if (_w._hostId != old)
      _w.showNotice(nameOf(value) +
                    getStringVar("nyx3.meeting.tip.set_host_notify"));
    if (_w._audioPage && _w._audioPage->isMonitoringAudioLevel())
      _w._audioPage->unmonitorAudioLevel();
    if (_w._usersPage)
      _w._usersPage->updateMaster(value);
    _w._isHost = false;
    _w.updateHostDisplay();
  }
  if (_w._videoPage) {
    _w._videoPage->updateViewName(value, nameOf(value));
    if (!old.isEmpty() && old != value)
      _w._videoPage->updateViewName(old, nameOf(old));
    _w._videoPage->clearFocusVideo();
  }
  if (_w._avcMode && _w._videoPage) {
    const QString avc = _w.getAvcUserId();
    if (!avc.isEmpty()) {
      const std::string uid = avc.toUtf8().toStdString();
      _w._videoPage->setLecturerVideo(
          _w._videoPage->getUserDeviceId(avc).toStdString(), uid,
          nameOf(avc).toUtf8().toStdString());
    }
  }
  _w.updateShareButton();
  _w.refreshInvitePage();
}

void RoomNotices::onFocusNotice(const QString& value) {
  if (!_w._videoPage)
    return;
  if (_w._avcMode) {
    _w._videoPage->clearFocusVideo();
    return;
  }
  if (value.isEmpty()) {
    _w._videoPage->clearFocusVideo();
    _w._roles.setFocusView(nullptr);
    return;
  }
  _w._roles.setFocusView(_w._videoPage->setFocusVideo(
      std::string(), value.toUtf8().toStdString(), std::string()));
  _w._hostControls.setCurrentView(nullptr);
  _w._videoPage->clearLockedRecord();
  _w.showNotice(nameOf(value) +
                getStringVar("nyx3.meeting.tip.set_focus_video_notify"));
}

void RoomNotices::onLecturerNotice(const QString& value) {
  if (!_w._videoPage)
    return;
  if (value == _w._userId)
    return;
  const QString uid =
      _w._avcMode ? QString::fromStdString(_w._videoPage->centreVideo().userId)
                  : value;
  const QString name = nameOf(uid);
  const std::string deviceId =
      _w._videoPage->getUserDeviceId(uid).toStdString();
  const std::string id = uid.toUtf8().toStdString();
  if (_w._avcMode) {
    _w._videoPage->setLecturerVideo(deviceId, id, name.toUtf8().toStdString());
    return;
  }
  if (uid.isEmpty()) {
    _w._videoPage->clearLecturerVideo();
  } else if (_w._audioPage && _w._audioPage->isMicrophoneOpened(id)) {
    _w._videoPage->setLecturerVideo(deviceId, id, name.toUtf8().toStdString());
  } else {
    qDebug() << "microphone is closed";
  }
  qDebug().nospace().noquote()
      << "lecture uid" << uid << ",lecture name =" << name;
}

void RoomNotices::onMuteAllNotice(const QString& value) {
  const bool allowed = value == "false";
  if (_w._isHost) {
    _w._muteAll = !allowed;
    // The host's page offers the mute-all pair while speaking is allowed.
    if (_w._usersPage)
      _w._usersPage->updateAllMicphone(allowed);
    _w.updateHostDisplay();
    return;
  }
  if (value != "true") {
    if (_w._muteAll)
      _w.showTipMsg(getStringVar("nyx3.meeting.cancel_mute"),
                    RoomWindow::kTipMs);
    _w._muteAll = false;
    _w.updateHostDisplay();
    return;
  }
  if (!_w._muteAll)
    _w.showTipMsg(getStringVar("nyx3.meeting.mute"), RoomWindow::kTipMs);
  if (_w._audioPage)
    _w._audioPage->openMicrophone(false, true);
  _w.updateMicrophoneState(false);
  _w._muteAll = true;
  _w.updateHostDisplay();
}

void RoomNotices::onLockNotice(const QString& value) {
  const bool locked = value.compare("true", Qt::CaseInsensitive) == 0;
  if (_w._roomInfoBar)
    _w._roomInfoBar->setLockState(locked);
  if (!_w._isHost) {
    _w.showTipMsg(locked ? QString::fromUtf8("会议锁定")
                         : QString::fromUtf8("会议解除锁定"),
                  RoomWindow::kTipMs);
  }
  _w.settings()->setRoomLocked(locked);
}

void RoomNotices::onCameraBanNotice(const QString& value) {
  const bool banned = value == "true";
  if (!_w._isHost) {
    if (banned && _w._videoPage)
      _w._videoPage->openLocaCamera(false);
    if (_w._cameraBan != banned) {
      _w.showTipMsg(banned ? QString::fromUtf8("全体禁用视频")
                           : QString::fromUtf8("解除禁用视频"),
                    RoomWindow::kTipMs);
    }
  }
  _w._cameraBan = banned;
  if (_w._usersPage)
    _w._usersPage->updateForbiddenState(banned);
}

void RoomNotices::onServerRecordNotice(const QString& value) {
  if (_w._isHost)
    return;
  if (value == "true") {
    _w.showTipMsg(QString::fromUtf8("主持人开启了云端录制"),
                  RoomWindow::kTipMs);
    _serverRecordAnnounced = true;
    return;
  }
  if (_serverRecordAnnounced)
    _w.showTipMsg(QString::fromUtf8("主持人关闭了云端录制"),
                  RoomWindow::kTipMs);
  _serverRecordAnnounced = false;
}
