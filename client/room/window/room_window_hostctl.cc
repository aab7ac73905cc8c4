// The context menu of a video view or a participants row, and the controls
// a user (mostly the host) applies to one participant or to the whole
// meeting: the other's camera and microphone through the conference
// service, kick, disconnect and invitation, locked and focus video, host
// transfer, mute all, camera ban, the meeting lock through the web
// service, the bit-rate title, the video layouts, the mixed local
// recording and a few forwarding slots. GUI thread only.

#include <memory>

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "nyx/nyx_local_record.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "panels/c_user_item.h"
#include "panels/clive_page.h"
#include "panels/crecord_manager.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_hostctl.h"
#include "room/window/room_window.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The lock reply's code of an expired web-service sign-in.
constexpr int kLoginExpired = 10004;
constexpr int kStatsIntervalMs = 1000;
constexpr int kMenuMargin = 20;
constexpr int kFocusStatus = 3;
constexpr int kLockedStatus = 2;

constexpr const char kFocusKey[] = "meeting_focusVideo";
constexpr const char kMuteAllKey[] = "meeting_muteAudioAll";
constexpr const char kCameraBanKey[] = "meeting_forbiddenCameraAll";
constexpr const char kLockKey[] = "meeting_lock";

QToolButton* toolButton(QWidget* bar, const char* name) {
  return bar ? bar->findChild<QToolButton*>(name) : nullptr;
}

bool isChecked(QWidget* bar, const char* name) {
  QToolButton* b = toolButton(bar, name);
  return b && b->isChecked();
}

}  // namespace

// ---- The context menu. ----

void RoomWindow::slot_rightclicked(CVideoView* view) {
  qDebug() << "RoomWindow::slot_rightclicked" << (view ? view->getUserId() : QString());
  if (!view)
    return;
  _hostControls.setCurrentView(view);
  _hostControls.closeContextMenu();
  QPointer<QMenu> menu = new QMenu(this);
  _hostControls.setContextMenu(menu);
  menu->setObjectName("WndMenu");
  menu->setAttribute(Qt::WA_TranslucentBackground);
  menu->setWindowFlags(menu->windowFlags() | Qt::FramelessWindowHint);

  const QString uid = view->getUserId();
  const QString self = _usersPage ? _usersPage->getSelfUserId() : QString();
  auto add = [&menu](const QString& text) { return menu->addAction(text); };
  auto addOwnEntries = [&](bool connected) {
    const bool cameraOn = _screenToolbar
                              ? isChecked(_screenToolbar, "sc_locacamera")
                              : _panels.kept.screenCameraOn;
    const bool micOn = _screenToolbar
                           ? isChecked(_screenToolbar, "sc_microphone")
                           : _panels.kept.screenMicOn;
    QAction* camera = add(getStringVar(
        cameraOn ? "nyx3.meeting.menu.close_local_video"
                 : "nyx3.meeting.menu.open_local_video"));
    QAction* mic = add(getStringVar(micOn ? "nyx3.meeting.menu.stop_local_audio"
                                          : "nyx3.meeting.menu.open_local_audio"));
    QAction* rename = add(getStringVar("nyx3.meeting.menu.self_rename"));
    if (!connected)
      return;
    connect(camera, &QAction::triggered, this,
            [this] { slots_open_self_video(); });
    connect(mic, &QAction::triggered, this, [this] { slots_open_self_audio(); });
    connect(rename, &QAction::triggered, this, [this] { slots_rename_self(); });
  };

  if (_isHost) {
    if (uid == self) {
      addOwnEntries(true);
    } else if (uid.split('@').size() >= 2 && uid.endsWith("@0")) {
      QAction* invite = add(u8("邀请"));
      QAction* remove = add(u8("移出"));
      connect(invite, &QAction::triggered, this,
              [this] { slots_invite_will(); });
      connect(remove, &QAction::triggered, this, [this] { slots_kick_will(); });
    } else {
      const bool camera = isUserCameraPublished(view);
      QAction* video = add(getStringVar(
          camera ? "nyx3.meeting.menu.close_remote_video"
                 : "nyx3.meeting.menu.open_remote_video"));
      video->setCheckable(!camera);
      const bool mic = isUserMicrophoneOn(view);
      QAction* audio = add(getStringVar(
          mic ? "nyx3.meeting.menu.close_remote_audio"
              : "nyx3.meeting.menu.open_remote_audio"));
      audio->setCheckable(!mic);
      QAction* closeShare = nullptr;
      if (!_screenShareMode) {
        closeShare = add(u8("关闭共享"));
        closeShare->setVisible(false);
      } else if (_screenPage && !_screenPage->sharer().isEmpty() &&
                 _screenPage->sharer() == uid) {
        closeShare = add(u8("关闭共享"));
      }
      QAction* disconnect = add(u8("断开连接"));
      QAction* kick = add(u8("踢出"));
      connect(audio, &QAction::triggered, this,
              &RoomWindow::slots_open_other_audio);
      connect(video, &QAction::triggered, this,
              &RoomWindow::slots_open_other_video);
      connect(disconnect, &QAction::triggered, this,
              [this] { slots_kickUse(); });
      connect(kick, &QAction::triggered, this, [this] { slots_kickUseEx(); });
      if (closeShare) {
        connect(closeShare, &QAction::triggered, this,
                [this] { slots_closeOtherScreenShare(); });
      }
    }
  } else if (uid == self) {
    // In AVC mode the own entries are shown and do nothing.
    addOwnEntries(!settings()->isAvcMode());
  }

  QPoint p = QCursor::pos();
  const int width = menu->sizeHint().width();
  const int right = mapToGlobal(QPoint(0, 0)).x() + this->width();
  if (right < p.x() + width)
    p.setX(p.x() - width - kMenuMargin);

  // The entries' slots run inside the menu's own event loop, where room
  // notices are delivered too: the view may go (its pointer is guarded)
  // and so may the window.
  QPointer<RoomWindow> alive(this);
  _menus.run(menu, p);
  if (!alive)
    return;
  if (menu) {
    _hostControls.forgetContextMenu(menu);
    delete menu.data();
  }
  _hostControls.setCurrentView(nullptr);
}

void RoomWindow::slot_userItemMenu(QString& uid) {
  CVideoView* view = _videoPage ? _videoPage->findUserView(uid) : nullptr;
  if (view) {
    slot_rightclicked(view);
    return;
  }
  // A member without a view: a temporary one, named as a member who has
  // not joined.
  std::unique_ptr<CVideoView> temporary(new CVideoView(nullptr, false));
  temporary->setUserId(uid.section('@', 0, 0) + "@0");
  slot_rightclicked(temporary.get());
}

// ---- The own devices. ----

void RoomWindow::slots_open_self_audio() {
  qDebug() << "open self audido";
  if (_audioPage)
    _audioPage->openMicrophone(!isChecked(_frameToolbar, "microphone"), false);
}

void RoomWindow::slots_open_self_video() {
  qDebug() << "open self video";
  if (_videoPage)
    _videoPage->openLocaCamera(!isChecked(_frameToolbar, "locacamera"));
}

// ---- Another participant's devices and screen. ----

void RoomWindow::slots_open_other_audio(bool bOn) {
  if (!currentView())
    return;
  RoomHostControls::controlMicrophones(_confInfo.confId,
                                       {currentView()->getUserId()}, bOn);
}

void RoomWindow::slots_open_other_video(bool bOn) {
  if (!currentView())
    return;
  RoomHostControls::controlCameras(_roomId, {currentView()->getUserId()}, bOn);
}

void RoomWindow::muteAllThroughConference(bool unmute) {
  QStringList members;
  const QList<CUserItem*> items =
      _usersPage ? _usersPage->getFloatingUserItems() : QList<CUserItem*>();
  if (items.isEmpty()) {
    qDebug() << "user count = 0";
    return;
  }
  // The own id as the lobby gave it may lack the device code the room
  // lists it with.
  const QString self = _usersPage->getSelfUserId();
  for (CUserItem* item : items) {
    const QString uid = item->getUserId();
    if (uid != _userId && uid != _userId + kDeviceSuffix && uid != self)
      members << uid;
  }
  qDebug().nospace().noquote() << "Before mute all type: "
                               << (unmute ? "unMute" : "mute")
                               << "count = " << members.size();
  RoomHostControls::controlMicrophones(_confInfo.confId, members, unmute);
}

// ---- Locked and focus video. ----

void RoomWindow::slots_lockview() {
  if (!currentView() || !_videoPage)
    return;
  const std::string deviceId = currentView()->deviceIdText();
  const std::string uid = utf8(currentView()->getUserId());
  const std::string name = utf8(currentView()->getUserName());
  if (lockedView()) {
    // The page's lock goes in either case: the member follows it.
    _videoPage->clearLockedVideo();
    const bool same = lockedView() == currentView();
    _hostControls.setLockedView(nullptr);
    if (same)
      return;
  }
  if (_screenPage && _screenPage->isScreenInUse()) {
    showInfoBox(getStringVar("nyx3.meeting.tip.sharing.select_video_fail"));
    return;
  }
  if (hasFocusView()) {
    showInfoBox(getStringVar("nyx3.meeting.tip.sharing.set_focus_video_fail"));
    return;
  }
  _videoPage->setLockedVideo(deviceId, uid, name);
  _hostControls.setLockedView(currentView());
}

void RoomWindow::slots_focusview() {
  QWidget* frame = roomFrame();
  if (!currentView() || !_videoPage)
    return;
  const QString uid = currentView()->getUserId();
  if (currentView() == _roles.focusView()) {
    _videoPage->clearFocusVideo();
    if (_room && _room->updateAppData(kFocusKey, std::string()) == 0)
      _roles.setFocusView(nullptr);
    return;
  }
  if (currentView()->deviceIdText().empty()) {
    showInfoBox(getStringVar("nyx3.meeting.tip.set_focus_video"), frame);
    return;
  }
  if (!getMsgBox())
    return;
  // The confirmation runs modally: the view may go meanwhile.
  QPointer<CVideoView> view = currentView();
  const int answer = initNotifyBox(
      getMsgBox(), getStringVar("nyx3.meeting.tip.set_focus_video_confirm"), frame);
  if (answer == 0 || !view)
    return;
  if (_isHost) {
    _videoPage->setFocusVideo(std::string(), utf8(uid), std::string());
    _hostControls.setLockedView(nullptr);
    _videoPage->clearLockedRecord();
  }
  if (_room && _room->updateAppData(kFocusKey, utf8(uid)) == 0)
    _roles.setFocusView(view.data());
}

void RoomWindow::slot_staus_selected(CVideoView* view) {
  if (!view || !_videoPage)
    return;
  switch (view->videoStatus()) {
    case kFocusStatus: {
      const QString self = _usersPage ? _usersPage->getSelfUserId() : QString();
      if (!_isHost && view->getUserId() != self)
        return;
      _videoPage->clearFocusVideo();
      if (_room && _room->updateAppData(kFocusKey, std::string()) == 0)
        _roles.setFocusView(nullptr);
      return;
    }
    case kLockedStatus:
      _videoPage->clearLockedVideo();
      _hostControls.setLockedView(nullptr);
      return;
    default:
      return;
  }
}

// ---- Removing and inviting. ----

void RoomWindow::slots_kickUseEx() {
  if (!currentView())
    return;
  QPointer<CVideoView> view = currentView();
  const QString text =
      u8("您确定将%1踢出会议？").arg(currentView()->getUserName());
  if (initNotifyBox(getMsgBox(), text, nullptr) == 0 || !view)
    return;
  const QString uid = view->getUserId();
  vexo::nyx::IMVideo* video = _videoPage ? _videoPage->module() : nullptr;
  QStringList uids;
  if (!video || !video->isSelfUser(utf8(uid)))
    uids << uid;
  RoomHostControls::kickOut(_confInfo.confId, uids);
}

void RoomWindow::slots_kick_will() {
  if (currentView())
    RoomHostControls::kickOut(_confInfo.confId, {currentView()->getUserId()});
}

void RoomWindow::slots_kickUse() {
  if (!currentView() || !getMsgBox())
    return;
  QPointer<CVideoView> view = currentView();
  const QString text =
      u8("您确定断开%1的连接？").arg(currentView()->getUserName());
  if (initNotifyBox(getMsgBox(), text, nullptr) == 0 || !view)
    return;
  const QString uid = view->getUserId();
  QString name = view->getUserName();
  if (name.isEmpty()) {
    name = RoomAddressBook::bookName(uid.section('@', 0, 0));
    if (name.isEmpty())
      name = uid;
  }
  Q_EMIT HttpSender::instance()->sig_http_dicconnect_request(
      _confInfo.confId, uid, name, RoomHostControls::kAccountIdType,
      settings()->getInitSite());
}

void RoomWindow::slots_invite_will() {
  if (!currentView())
    return;
  const QString account = currentView()->getUserId().section('@', 0, 0);
  RoomHostControls::inviteMember(_confInfo.confId, account,
                                 RoomAddressBook::bookName(account));
}

// ---- Host transfer. ----

void RoomWindow::slots_sethost() {
  if (!currentView())
    return;
  QString uid = currentView()->getUserId();
  if (_avcMode && _videoPage) {
    const QString avc = getAvcUserId();
    const VideoRecord& mixed = _videoPage->avcVideo();
    if (!avc.isEmpty() && uid == avc && !mixed.empty())
      uid = fromUtf8(mixed.userId);
  }
  const QString old = _hostId;
  qDebug().noquote() << "new master id = " + uid;
  QWidget* frame = roomFrame();
  if (!getMsgBox())
    return;
  const int answer = initNotifyBox(
      getMsgBox(), getStringVar("nyx3.meeting.tip.transfer_host_confirm"), frame);
  if (answer == 1)
    setHost(uid);
  if (_videoPage) {
    _videoPage->updateViewName(_hostId, QString());
    _videoPage->updateViewName(old, QString());
  }
}

// ---- Meeting-wide controls. ----

void RoomWindow::slots_muteaudio_all() {
  _muteAll = !_muteAll;
  if (_room)
    _room->updateAppData(kMuteAllKey, _muteAll ? "true" : "false");
  if (!_isHost || !_usersPage)
    return;
  _usersPage->setMasterUid(_hostId);
  if (_muteAll)
    _usersPage->updateAllMicphone(false);
}

void RoomWindow::slots_forbiddenCams_all() {
  if (!_isHost)
    return;
  _cameraBan = !_cameraBan;
  if (_room)
    _room->updateAppData(kCameraBanKey, _cameraBan ? "true" : "false");
}

void RoomWindow::slots_lockmeeting() {
  qDebug() << "RoomWindow::slots_lockmeeting host" << _isHost;
  // The current host locks: after a transfer the former host may not.
  if (!_isHost)
    return;
  Q_EMIT HttpSender::instance()->sig_http_room_lock(
      settings()->getInitSite(), _roomId, settings()->getSessionId(),
      !settings()->getRoomParams().is_lock);
}

void RoomWindow::slots_lockmeetingRespond(bool result, RoomLock respond) {
  qDebug() << "RoomWindow::slots_lockmeetingRespond" << result << respond.ret;
  if (result && respond.ret == 0) {
    const bool locked = !settings()->getRoomParams().is_lock;
    settings()->setRoomLocked(locked);
    if (_room)
      _room->updateAppData(kLockKey, locked ? "true" : "false");
    if (_frameToolbar)
      _frameToolbar->setMenuState(locked, 1);
    if (_roomInfoBar)
      _roomInfoBar->setLockState(locked);
    showTipMsg(locked ? u8("会议锁定") : u8("会议解除锁定"), kTipMs);
    return;
  }
  if (respond.ret == kLoginExpired) {
    _closeReason = kLoginExpired;
    if (QWidget* frame = roomFrame())
      frame->close();
  }
}

// ---- Bit-rate title and layouts. ----

void RoomWindow::slot_switchBitStream(bool) {
  qDebug() << "RoomWindow::slot_switchBitStream" << !_hostControls.statsShown();
  if (_hostControls.statsShown()) {
    _hostControls.setStatsShown(false);
    if (_statsTimer > 0)
      killTimer(_statsTimer);
    _statsTimer = 0;
    clearStatsTitle();
  } else {
    _hostControls.setStatsShown(true);
    updateStatsTitle();
    if (_statsTimer > 0)
      killTimer(_statsTimer);
    _statsTimer = startTimer(kStatsIntervalMs, Qt::CoarseTimer);
  }
  if (_frameToolbar)
    _frameToolbar->setMenuState(_hostControls.statsShown(), 0);
}

void RoomWindow::slots_switchLayout(bool floating) {
  if (!_frame)
    return;
  if (_combineUserPage)
    _frame->slot_combinUserPage(!floating);
  if (_usersPage)
    _usersPage->setCombineActionVisible(!floating);
  if (_videoPage) {
    _videoPage->setFloating(floating);
    CVideoOneCenterLayout* centre = _videoPage->centerLayout();
    if (_videoPage->isCenterMode() && centre && centre->bar())
      centre->bar()->setFloating(floating);
  }
  showToolbar(true);
}

void RoomWindow::slot_switchOneToOne(bool) {
  qDebug() << "RoomWindow::slot_switchOneToOne";
  slots_switchLayout(true);
}

void RoomWindow::slot_switchOneToThree(bool) {
  qDebug() << "RoomWindow::slot_switchOneToThree";
  slots_switchLayout(false);
}

void RoomWindow::slot_layoutMode(int modeType) {
  qDebug() << "RoomWindow::slot_layoutMode" << modeType;
  if (modeType == 0)
    slot_switchOneToOne(true);
  else if (modeType == 1)
    slot_switchOneToThree(true);
}

// ---- Forwarding slots. ----

void RoomWindow::slot_liveFunction() {
  qDebug() << "RoomWindow::slot_liveFunction";
  if (!getLivePage())
    return;
  int x = 0;
  int y = 0;
  centerWidgetPos(this, _livePage, x, y);
  _livePage->move(mapToGlobal(QPoint(x, y)));
  _livePage->showPage();
  _livePage->activateWindow();
}

void RoomWindow::slots_closemeeting() {
  if (_room)
    _room->close();
}

void RoomWindow::setRemoteLabelPos(QPoint pt) {
  if (_remoteTitle)
    _remoteTitle->move(pt);
}

void RoomWindow::setRemoteLabelShow(bool show) {
  if (!_remoteTitle)
    return;
  if (!show)
    _remoteTitle->hide();
  else if (_remoteTitle->isDesktop())
    _remoteTitle->show();
}

// ---- Mixed local recording. ----

void RoomWindow::slot_startMixRecord() {
  if (!_room)
    return;
  const QString path =
      _recordManager ? _recordManager->makeRecordPath(1) : QString();
  _hostControls.setMixRecordPath(path);
  vexo::nyx::IMLocalRecord* record = _hostControls.localRecordOf(_room);
  vexo::nyx::IMixRecorder* recorder =
      record ? record->getMixRecorder() : nullptr;
  _hostControls.setMixRecorder(recorder);
  if (!recorder || path.isEmpty()) {
    qWarning() << "slot_startMixRecord: no mix recorder or no record folder";
    _hostControls.setMixRecordPath(QString());
    return;
  }
  recorder->initKvfFile(path.toLocal8Bit().toStdString());
  recorder->addMetaData("roomid", _room->getRoomId());
  const double width = settings()->getVideoWidth() * 1.015 + 220;
  const double height = settings()->getVideoHeight() * 1.01;
  recorder->setMixerSize(static_cast<int>(width), static_cast<int>(height));
  recorder->start();
  resetRecordLayout();
}

void RoomWindow::slot_stopMixRecord() {
  _hostControls.setMixRecordPath(QString());
  if (vexo::nyx::IMixRecorder* recorder = _hostControls.mixRecorder())
    recorder->stop();
}

void RoomWindow::slot_pauseMixRecord() {
  vexo::nyx::IMixRecorder* recorder = _hostControls.mixRecorder();
  if (!_hostControls.mixRecordPath().isEmpty() && recorder)
    recorder->pause();
}
