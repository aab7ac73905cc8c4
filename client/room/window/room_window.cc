/*
 * Builds the window of one engine room, joins and leaves that room and answers what its pages ask.
 * The constructor obtains the room with its modules, creates the pages and toolbars needed from
 * the start and connects them, while other panels are built by getters on first use. The room's
 * callbacks come on the SDK's thread, become signals under a lock and are handled by slots on the
 * window's thread. Without a room construction stops early, so callers must expect null pages and
 * panels. Destruction takes the listener off the room before it deletes anything.
 */
#include "room/window/room_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaType>
#include <QPair>
#include <QVector>
#include <QMutexLocker>
#include <QToolButton>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_chat.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_whiteboard.h"
#include "room/pages/c_set_whiteboard.h"
#include "panels/c_shared_page.h"
#include "panels/cinvite_page.h"
#include "panels/clive_page.h"
#include "panels/cnet_state_dlg.h"
#include "panels/crecord_manager.h"
#include "panels/screen_recorder_face.h"
#include "room/pages/c_audio_page.h"
#include "room/pages/c_chats_page.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/c_screen_page.h"
#include "widgets/c_tips_msg.h"
#include "room/pages/c_white_board.h"
#include "room/pages/made_later.h"
#include "room/toolbars/frame_toolbar.h"
#include "room/toolbars/record_toolbar.h"
#include "room/toolbars/screen_toolbar.h"
#include "room/toolbars/switch_toolbar.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window_placement.h"
#include "room/window/toolbar_wiring.h"
#include "settings/c_audio_set_menu.h"
#include "settings/c_video_set_menu.h"
#include "shell/engine_face.h"
#include "shell/local_clock.h"
#include "shell/meta_types.h"
#include "shell/msg_box.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

// The engine's room of |roomId| and its modules.
RoomModules engineRoom(const std::string& roomId) {
  RoomModules m;
  m.room = vexo::nyx::IRoom::obtain(roomId);
  // Each module is looked up from the room, so a null room ends here and the caller recognises the
  // failure by m.room.
  if (!m.room)
    return m;
  m.users = vexo::nyx::IMUserManager::getUserManager(m.room);
  m.audio = vexo::nyx::IMAudio::getAudio(m.room);
  m.video = vexo::nyx::IMVideo::getVideo(m.room);
  m.chat = vexo::nyx::IMChat::getChat(m.room);
  m.screen = vexo::nyx::IMScreen::getScreen(m.room);
  m.whiteboard = vexo::nyx::IMWhiteboardModule::getWhiteboard(m.room);
  m.remote = vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(m.room);
  m.exporter = vexo::nyx::IMStreamExporter::getExporter(m.room);
  return m;
}

}  // namespace

namespace {

// Registers |name| for T unless another part of the client already did.
template <typename T>
void registerOnce(const char* name) {
  if (QMetaType::type(name) == QMetaType::UnknownType)
    qRegisterMetaType<T>(name);
}

}  // namespace

// The local static runs the registration once per process, and C++ guards its initialisation
// against concurrent first calls. Queued connections need these types known under the names used
// in the signal signatures, as Qt otherwise cannot store the arguments for the receiving thread.
void registerRoomWindowMetaTypes() {
  static const bool once = [] {
    registerClientMetaTypes();
    // Maps the namespaced spelling to the id already registered for "uint32". The lookup runs at
    // once, so that type has to be registered before this line.
    QMetaType::registerNormalizedTypedef("vexo::nyx::uint32",
                                         QMetaType::type("uint32"));
    registerOnce<vexo::nyx::ConnectionStatus>("vexo::nyx::ConnectionStatus");
    registerOnce<vexo::nyx::OutgoingInviteType>(
        "vexo::nyx::OutgoingInviteType");
    registerOnce<vexo::nyx::OutgoingStatus>("vexo::nyx::OutgoingStatus");
    registerOnce<RoomLock>("RoomLock");
    registerOnce<CVideoView*>("CVideoView*");
    return true;
  }();
  (void)once;
}

RoomWindow::RoomWindow(const QString& roomId,
                       QWidget* parent,
                       const RoomWindowParts& parts,
                       RoomFrameFace* frame)
    : QWidget(parent),
      RoomWindowBase(static_cast<QWidget&>(*this)),
      _parts(parts) {
  _roomId = roomId;
  registerRoomWindowMetaTypes();
  // The settings and the way a room is obtained can both be replaced through the parts;
  // buildModulePages hands this same settings object to the audio, video and record parts.
  _settings = parts.settings ? parts.settings : CSettingManager::instance();
  setFocusPolicy(Qt::ClickFocus);

  const std::string id = roomId.toUtf8().toStdString();
  const RoomModules modules =
      parts.obtainRoom ? parts.obtainRoom(id) : engineRoom(id);
  _room = modules.room;
  // A window without a room gets no pages and no toolbars. joinRoom then reports kNoRoomResult,
  // and the getters for panels return null.
  if (!_room) {
    qWarning() << "error ,room null.";
    _frame = frame;
    return;
  }
  {
    // Listening is switched on before the room learns of its listener, so that a callback arriving
    // at once from the SDK's thread is not dropped.
    QMutexLocker lock(&_listenerLock);
    _listening = true;
  }
  _room->setListener(this);
  setObjectName("roomwindow");

  // The order is fixed by what each step uses: the toolbar's buttons connect to the pages, and the
  // info bar at the end sets the lock state in the frame toolbar's menu.
  buildModulePages(modules);
  connectVideoPage();
  buildFrameToolbar();
  // The screen toolbar comes with the first own share (getScreenToolbar).
  _screenShareMode = false;
  // The order of these calls is the stacking order. The frame toolbar ends above the switch
  // toolbar, and buildRoomInfoBar then raises the info bar above both.
  _switchToolbar->raise();
  _frameToolbar->raise();
  // The recording toolbar comes with the first recording
  // (getRecordToolbar), right under the info bar.
  buildRoomInfoBar();

  setMouseTracking(true);
  _leaveTips = true;
  _netStats[0] = vexo::nyx::RoomStats();
  _netStats[1] = vexo::nyx::RoomStats();
  _room->enableStats(true);
  _statsTimer = 0;
  _netSampleTimer = 0;

  // The invite, share, whiteboard-settings and live panels come when
  // first asked for (the getters below).
  _panels.kept.inviteSite = settings()->getInviteSite();
  _panels.kept.inviteRoomId = _roomId;
  // The tip comes with the first tip (getTipsMsg).
  // The page buttons come with the first page to turn to
  // (applyPageButtons).
  _leftPageFlag = false;
  _rightPageFlag = false;

  // A recorder from the parts stays the caller's and is only pointed at. One made here belongs to
  // _ownScreenRecorder, which deletes it, and _screenRecorder is a plain pointer to whichever is
  // in use.
  if (_parts.screenRecorder) {
    _screenRecorder = _parts.screenRecorder;
  } else {
    _ownScreenRecorder = makeSdkScreenRecorder();
    _screenRecorder = _ownScreenRecorder.get();
  }
  setMouseTracking(true);
  // The confirmation box comes with the first question (getMsgBox).
  if (settings()->getRoomParams().is_remote_control_on && _remoteMod)
    _remoteTitle = new CRemoteTitleLab(_remoteMod, this);

  // The HTTP handle is shared and outlives the window. With the window named as receiver, Qt
  // removes the connection when the window is destroyed.
  connect(CHttpHandle::instance(), &CHttpHandle::sig_room_lock_respond, this,
          &RoomWindow::slots_lockmeetingRespond);
  connectListenerSignals();

  if (_avcMode)
    logAvcMode();

  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connectConference();
  // The frame is stored last, so GetSelfMgr answers null while the window is still being built.
  _frame = frame;
}

// Makes the pages and the record manager from the room's modules. A module pointer is passed on as
// it came, even when null, so code that goes through a page's module() has to test the result.
void RoomWindow::buildModulePages(const RoomModules& modules) {
  _usersPage = new CUsersPage(this, this, modules.users);

  AudioPageParts audioParts;
  audioParts.settings = _settings;
  VideoPageParts videoParts;
  videoParts.settings = _settings;
  _audioPage = new CAudioPage(this, this, modules.audio, audioParts);
  _videoPage = new CVideoPage(this, this, modules.video, videoParts);
  _chatsPage = new CChatsPage(this, this, modules.chat);
  _screenPage = new CScreenPage(this, this, modules.screen);
  _whiteBoard = new CWhiteBoard(this, this, modules.whiteboard);
  _remoteMod = new CRemoteMod(this, this, modules.remote);
  // The network state dialog comes when first shown (getNetStateDlg).
  _exporter = modules.exporter;
  RecordManagerParts recordParts;
  recordParts.settings = _settings;
  // The recorder is taken from the parts and not from _screenRecorder, which the constructor sets
  // only after this method has run.
  recordParts.screenRecorder = _parts.screenRecorder;
  // The record names' local time, without a look at the zone file each time.
  recordParts.clock = &localNow;
  _recordManager = new CRecordManager(this, recordParts);

  if (modules.screen)
    modules.screen->setRemoteCtrlModule(modules.remote);

  // The list holds plain pointers and owns nothing; the destructor deletes the pages through their
  // own members and empties the list afterwards.
  _modPages << _audioPage << _videoPage << _screenPage << _usersPage
            << _chatsPage << _remoteMod;
}

// Reads the AVC mode, which has to be known before the constructor decides on logAvcMode. In that
// mode the page's activation signal stays unconnected, so activating a view does not run
// onVideoPageActived.
void RoomWindow::connectVideoPage() {
  _avcMode = settings()->getRoomParams().is_auto_avc_mode;
  if (!_avcMode) {
    connect(_videoPage, &CVideoPage::videoPageActived, this,
            &RoomWindow::onVideoPageActived);
  }
  connect(_videoPage, &CVideoPage::videoPageDoubleClick, this,
          &RoomWindow::onCenterDoubleClicked);
  connect(_videoPage, &CVideoPage::sigvideoRightClickded, this,
          &RoomWindow::slot_rightclicked);
  connect(_videoPage, &CVideoPage::sigVideoEcsKeyPrss, this,
          &RoomWindow::showFrameScreen);
}

// Like the other panel getters this one builds on the first call, which is why a const method
// casts its constness away. Without a room nothing is built and the answer is null, so callers
// have to test it. The tip has no Qt parent, and the destructor must delete it.
CTipsMsg* RoomWindowBase::getTipsMsg() const {
  if (!_tipsMsg && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    self->_tipsMsg = new CTipsMsg(nullptr, kTipMs);
    // A pointer or a key over the tip counts as over the window.
    self->_tipsMsg->installEventFilter(&self->_widget);
  }
  return _tipsMsg;
}

MsgBox* RoomWindowBase::getMsgBox() const {
  // The box has no Qt parent either, so nothing but the window's destructor ends it.
  if (!_msgBox && _room)
    const_cast<RoomWindowBase*>(this)->_msgBox = new MsgBox(nullptr);
  return _msgBox;
}

CnetStateDlg* RoomWindowBase::getNetStateDlg() const {
  if (!_netStateDlg && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    // The builder stores the dialog in the window's shared state, so the member returned below is
    // the new one. Steps that toNetStateDlg kept until now are handed over during the build.
    self->_panels.buildNetStateDlg();
  }
  return _netStateDlg;
}

using toolbar_wiring::actionOf;
using toolbar_wiring::buttonOf;
using toolbar_wiring::connectAction;
using toolbar_wiring::connectButton;

// Needs the pages and the record manager, whose pointers are read when a button is wired and not
// when it is clicked. A button added to the enumeration also needs a case in the switch below, or
// its clicks do nothing. Menu entries are actions and are connected separately at the end.
void RoomWindow::buildFrameToolbar() {
  _frameToolbar = new FrameToolbar(this, false);
  _frameToolbar->setObjectName("roomToolbarinFrame");
  FrameToolbar* bar = _frameToolbar;
  using B = FrameToolbar;
  // What each button does; the buttons made later are connected the same
  // way when they come.
  auto wire = [this](FrameToolbar::Button which, QToolButton* button) {
    CAudioPage* audio = _audioPage;
    CVideoPage* video = _videoPage;
    CRecordManager* record = _recordManager;
    // Takes a member function or a lambda as the slot. The receiver is also the context of the
    // connection, so Qt drops it when that page or the window is destroyed before the button.
    auto onClick = [button](auto* receiver, auto slot) {
      QObject::connect(button, &QToolButton::clicked, receiver, slot);
    };
    switch (which) {
      case B::Microphone:
        // The device buttons show the device's state: a click turns it
        // over.
        button->setCheckable(true);
        // The lambda forwards the checked state alone. openMicrophone can also be called with a
        // second argument, as the mute-all notice does, and a click does not supply one.
        onClick(audio, [audio](bool on) { audio->openMicrophone(on); });
        break;
      case B::Camera:
        button->setCheckable(true);
        onClick(video, &CVideoPage::openLocaCamera);
        break;
      case B::Users:
        onClick(this, &RoomWindow::showUsersList);
        break;
      case B::ScreenShare:
        onClick(this, &RoomWindow::showShareSelectPage);
        break;
      case B::MicrophoneSelect:
        onClick(this, &RoomWindow::showAudioSetMenu);
        break;
      case B::CameraSelect:
        onClick(this, &RoomWindow::showVideoSetMenu);
        break;
      case B::Invite:
        onClick(this, &RoomWindow::showInviteing);
        break;
      case B::MoreList:
        onClick(this, &RoomWindow::showMoreItem);
        break;
      case B::LayoutMode:
        onClick(this, &RoomWindow::selectMode);
        break;
      case B::SettingMedia:
        onClick(this, &RoomWindow::settingMedia);
        break;
      case B::StartRecord:
        onClick(record, &CRecordManager::slot_startRecord);
        break;
      case B::PauseRecord:
        onClick(record, &CRecordManager::slot_pauseRecord);
        break;
      case B::RestoreRecord:
        onClick(record, &CRecordManager::slot_restoreRecord);
        break;
      case B::StopRecord:
        onClick(record, &CRecordManager::slot_stopRecord);
        break;
      case B::Chats:
        onClick(this, &RoomWindow::showChatsList);
        break;
      case B::FullScreen:
        onClick(this, &RoomWindow::slot_fullScreen);
        break;
      case B::RoomExit:
        onClick(this, [this] { onRoomdoleave(); });
        break;
    }
  };
  for (int i = 0; i < FrameToolbar::kButtonCount; ++i) {
    const auto which = FrameToolbar::Button(i);
    // madeButton answers null for a button that does not exist yet; that one is wired through
    // buttonMade when it comes.
    if (QToolButton* button = bar->madeButton(which))
      wire(which, button);
  }
  connect(bar, &FrameToolbar::buttonMade, this, wire);
  connect(bar->action(B::SettingMenu), &QAction::triggered, this,
          &RoomWindow::settingMedia);
  connect(bar->action(B::ConfInfo), &QAction::triggered, this,
          &RoomWindow::slot_confInfoMenu);
  connect(bar->action(B::SwitchBitstream), &QAction::triggered, this,
          &RoomWindow::slot_switchBitStream);
  connect(bar->action(B::OneByThree), &QAction::triggered, this,
          &RoomWindow::slot_switchOneToThree);
  connect(bar->action(B::OneByOne), &QAction::triggered, this,
          &RoomWindow::slot_switchOneToOne);
  connect(bar->action(B::OutboundCall), &QAction::triggered, this,
          [this] { slots_lockmeeting(); });
  connect(bar->action(B::LiveFunction), &QAction::triggered, this,
          [this] { slot_liveFunction(); });

  // The device menus come with their first opening (getAudioSetMenu,
  // getVideoSetMenu).

  _switchToolbar = new SwitchToolbar(this);
  connectButton(_switchToolbar, "videlayout", this,
                [this] { showVideoLayout(); });
  connectButton(_switchToolbar, "fullscreen", this,
                [this] { showFrameScreen(); });
}

RecordToolbar* RoomWindowBase::getRecordToolbar() const {
  if (!_recordToolbar && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    self->_panels.buildRecordToolbar();
  }
  return _recordToolbar;
}

ScreenToolbar* RoomWindow::getScreenToolbar() const {
  if (!_screenToolbar && _room) {
    auto* self = const_cast<RoomWindow*>(this);
    self->_panels.buildScreenToolbar();
  }
  return _screenToolbar;
}

void RoomWindowBase::updateScreenUserList(const QString& uid,
                                          const QString& name,
                                          bool add) {
  // The null key keeps the updates apart: two users added before the toolbar exists are both
  // handed over, oldest first, where a shared key would keep only the second. The strings are
  // captured by value because the step may run long after this call.
  _panels.toScreenToolbar(nullptr, [=](ScreenToolbar* bar) {
    bar->updateUserList(uid, name, add);
  });
}

void RoomWindow::buildRoomInfoBar() {
  const bool locked = settings()->getRoomParams().is_lock;
  _roomInfoBar = new RoomInfoToolBar(this);
  _roomInfoBar->setRoomId(_roomId);
  _roomInfoBar->setFixedHeight(30);
  _roomInfoBar->raise();
  _roomInfoBar->setLockState(locked);
  // The label's events pass through the window's event filter, so the window can react to the
  // pointer there without a subclass of the label.
  if (QLabel* net = _roomInfoBar->netStateLabel())
    net->installEventFilter(this);
  _roomInfoBar->setVisible(false);
  // The frame toolbar's menu shows the lock as well, so that toolbar must exist before the info
  // bar is built.
  _frameToolbar->setMenuState(locked, 1);
}

// ---- Panels built when first asked for. ----

CinvitePage* RoomWindowBase::getInvitePage() const {
  if (!_invitePage && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    // A room id told while the page did not exist waits in the kept values. If the window's id is
    // "100" and the kept one "200", the page is built with "100" and moved to "200" at once; when
    // both are equal the update is skipped.
    self->_invitePage = new CinvitePage(_panels.kept.inviteSite, _roomId, self);
    if (_panels.kept.inviteRoomId != _roomId)
      _invitePage->updateRoomId(_panels.kept.inviteRoomId);
  }
  return _invitePage;
}

CSharedPage* RoomWindow::getSharedPage() const {
  if (!_sharedPage && _room) {
    auto* self = const_cast<RoomWindow*>(this);
    self->_sharedPage = new CSharedPage(self, self);
    // Connected here and not in the constructor, because the page does not exist before the first
    // request.
    connect(_sharedPage, &CSharedPage::closeSharePage, self,
            &RoomWindow::slot_close_sharepage);
  }
  return _sharedPage;
}

CSetWhiteboard* RoomWindowBase::getSetWhiteboard() const {
  if (!_setWhiteboard && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    self->_setWhiteboard = new CSetWhiteboard(nullptr, self);
  }
  return _setWhiteboard;
}

CLivePage* RoomWindowBase::getLivePage() const {
  if (!_livePage && _room) {
    auto* self = const_cast<RoomWindowBase*>(this);
    self->_livePage = new CLivePage(self);
  }
  return _livePage;
}

CAudioSetMenu* RoomWindow::getAudioSetMenu() const {
  // The device menus depend on the frame toolbar and not directly on the room, since they are
  // opened at one of its buttons.
  if (!_audioSetMenu && _frameToolbar) {
    auto* self = const_cast<RoomWindow*>(this);
    self->_audioSetMenu = new CAudioSetMenu(self);
    connect(_audioSetMenu, &CAudioSetMenu::clickAudioSet, self,
            &RoomWindow::showAudioSetPage);
  }
  return _audioSetMenu;
}

CVideoSetMenu* RoomWindow::getVideoSetMenu() const {
  if (!_videoSetMenu && _frameToolbar) {
    auto* self = const_cast<RoomWindow*>(this);
    self->_videoSetMenu = new CVideoSetMenu(self);
    connect(_videoSetMenu, &CVideoSetMenu::clickVideoSet, self,
            &RoomWindow::showVideoSetPage);
  }
  return _videoSetMenu;
}

// Signals and slots are both the window's own. The listener methods emit on the SDK's thread, and
// Qt's automatic connection then queues the slot for the window's thread with copies of the
// arguments. A forced direct connection would run these slots, and the widgets they touch, on the
// wrong thread.
void RoomWindow::connectListenerSignals() {
  connect(this, &RoomWindow::sig_onJoinResult, this,
          &RoomWindow::slot_onJoinResult);
  connect(this, &RoomWindow::sig_onLeaveIndication, this,
          &RoomWindow::slot_onLeaveIndication);
  connect(this, &RoomWindow::sig_onPublicData, this,
          &RoomWindow::slot_onPublicData);
  connect(this, &RoomWindow::sig_onPrivateData, this,
          &RoomWindow::slot_onPrivateData);
  connect(this, &RoomWindow::sig_onAppDataNotify, this,
          &RoomWindow::slot_onAppDataNotify);
  connect(this, &RoomWindow::sig_onConnectionStatus, this,
          &RoomWindow::slot_onConnectionStatus);
  connect(this, &RoomWindow::sig_onOutgoingInviteStatusNotify, this,
          &RoomWindow::slot_onOutgoingInviteStatusNotify);
  connect(this, &RoomWindow::sig_onLeaveRoom, this,
          &RoomWindow::slot_onLeaveRoom);
}

// Besides writing the log, this hides the layout and full-screen buttons of the switch toolbar, so
// an AVC room does not offer them. It has to run after buildFrameToolbar, which creates that
// toolbar.
void RoomWindow::logAvcMode() {
  qDebug() << "------------AVC MODE-----------------";
  if (QToolButton* layout = buttonOf(_switchToolbar, "videlayout"))
    layout->hide();
  if (QToolButton* full = buttonOf(_switchToolbar, "fullscreen"))
    full->hide();
  qDebug() << "-----------------start----------------------";
  qDebug().nospace().noquote()
      << "avc uid = " << QString::fromStdString(getAvcFocusVideoId());
  qDebug() << "-----------------start----------------------";
}

RoomWindow::~RoomWindow() {
  // The room may still call its listener from its own thread: take the
  // window off the room first, then wait out a call already running.
  if (_room)
    _room->setListener(nullptr);
  {
    QMutexLocker lock(&_listenerLock);
    // A callback that had already left the room but had not yet taken the lock finds the flag
    // false and emits nothing.
    _listening = false;
  }
  for (int* timer :
       {&_mouseIdleTimer, &_toolbarHideTimer, &_statsTimer, &_netSampleTimer}) {
    // An id of 0 stands for a timer that is not running, so only started ones are killed.
    if (*timer > 0) {
      killTimer(*timer);
      *timer = 0;
    }
  }
  // The plain pointer is cleared before the object it may point to is deleted.
  _screenRecorder = nullptr;
  _ownScreenRecorder.reset();
  // Each pointer becomes null as soon as its object is gone, so a page destroyed later that asks
  // the window for an earlier one finds null and not a dead object. Deleting null does nothing,
  // which covers panels never built and a window without a room. Doing it here, and not leaving it
  // to QWidget's destructor, means the window's own members still exist while the pages go.
  auto drop = [](auto*& object) {
    delete object;
    object = nullptr;
  };
  drop(_msgBox);
  drop(_usersPage);
  drop(_tipsMsg);
  drop(_remoteTitle);
  drop(_whiteBoard);
  drop(_remoteMod);
  drop(_screenToolbar);
  drop(_videoPage);
  drop(_audioPage);
  drop(_chatsPage);
  drop(_screenPage);
  drop(_audioSetMenu);
  drop(_videoSetMenu);
  drop(_leftPageBtn);
  drop(_rightPageBtn);
  drop(_setWhiteboard);
  drop(_sharedPage);
  drop(_netStateDlg);
  drop(_livePage);
  drop(_invitePage);
  drop(_recordManager);
  // The conference state gives up the prompt before it is deleted, so it is not left with a
  // pointer to a dead widget.
  QWidget* prompt = _conference.extendDuration();
  _conference.setExtendDuration(nullptr);
  delete prompt;
  _modPages.clear();
}

// Stores who joins, applies the media options and only then asks the engine to join. The return
// value tells how the request was taken; the outcome of the join arrives through onJoinResult.
int RoomWindow::joinRoom(const QString& userName, const QString& userId,
                         const QString& password, bool isHost) {
  if (!_room) {
    qWarning() << "RoomWindow::joinRoom without a room, roomid=" << _roomId;
    // The failure is signalled from the event loop, so the caller has returned from joinRoom
    // before the receivers run. With the window as context, the call is discarded if the window is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT sig_joinresult_notifypage(kNoRoomResult); },
        Qt::QueuedConnection);
    return kNoRoomResult;
  }
  _userName = userName;
  _password = password;
  QString uid = userId.isEmpty() ? settings()->getUserId() : userId;
  // _userId keeps the id as it was given or configured, before a device suffix is added; the
  // notices compare against this form.
  _userId = uid;
  if (isHost) {
    setInitialHost(uid, true);
    // Remembers the role asked for at the join, while _isHost goes on to follow the host notices.
    _hostAtJoin = true;
  } else {
    _frameToolbar->hideButton(FrameToolbar::StartRecord);
    _hostAtJoin = false;
  }
  // The suffix is added only when it is missing. With a suffix S, "anna" joins as "annaS", and
  // "annaS" is left alone.
  if (!uid.endsWith(kDeviceSuffix))
    uid += kDeviceSuffix;

  vexo::nyx::User user;
  user.userId = uid.toUtf8().toStdString();
  user.userName = _userName.toUtf8().toStdString();

  // Media goes over DTLS unless the settings turn it off explicitly.
  bool dtls = true;
  // Asking first whether the setting exists keeps a missing value from being read as off.
  if (settings()->hasMediaUseDtls()) {
    dtls = settings()->isMediaUseDtls();
    if (!dtls)
      qWarning() << "setting/mediausedtls is 0: media keys without DTLS";
  }
  _room->setOption(2, &dtls);

  const std::string codec = settings()->getAudioCodec();
  qDebug().nospace().noquote() << "setAudioCodec type = "
                               << QString::fromStdString(codec);
  _room->setOption(6, codec);

  // One setting drives the three options below, so they are on or off together. They are set on
  // the engine and not on the room.
  bool aec = settings()->isAudioAecDAEcho();
  EngineFace* engine = engineFace();
  for (vexo::nyx::EngineOption option :
       {vexo::nyx::eo_audio_aec, vexo::nyx::eo_audio_da_echo,
        vexo::nyx::eo_audio_highpass})
    engine->setOption(option, &aec);

  return _room->join(user, _password.toUtf8().toStdString(), nullptr);
}

// Roles and panels are released before the leave, so that whatever this still has to do in the
// room happens while the window is in it.
void RoomWindow::LeavRoom() {
  qDebug() << "RoomWindow::LeavRoom" << "begin";
  releaseOwnRoles();
  releaseRoomPanels();
  if (_room)
    _room->leave(0);
  qDebug() << "RoomWindow::LeavRoom" << "end";
}

QString RoomWindow::getRecordInfo() const {
  return _recordManager ? _recordManager->getMixRecordFolder() : QString();
}

void RoomWindow::setConfInfo(const Agent_ConfInfo& info) {
  _confInfo = info;
  // The conference's state word carries the meeting's lock bits.
  _lockFlags = info.statusFlags;
  // Emitted last, so that receivers which read the conference information or the lock flags see
  // the new values.
  Q_EMIT sig_conf_info_changed();
}

// ---- The room's listener: the SDK's thread. ----

#define ROOM_WINDOW_LISTENING()          \
  QMutexLocker listenerLock(&_listenerLock); \
  if (!_listening)                       \
  return

// The lock is held until the emission is over, so the destructor cannot pass its own lock in the
// middle of a callback. Called on the SDK's thread, the emission only queues the slots, and they
// run later without the lock. When listening has ended the macro returns from the method itself.
void RoomWindow::onJoinResult(Result result) {
  ROOM_WINDOW_LISTENING();
  qDebug().nospace() << "onJoinResult " << result;
  Q_EMIT sig_onJoinResult(result);
}

void RoomWindow::onLeaveIndication(Result reason, const vexo::UserId& fromId) {
  ROOM_WINDOW_LISTENING();
  Q_EMIT sig_onLeaveIndication(reason, fromId);
}

void RoomWindow::onPublicData(const char* data, unsigned int len,
                              const vexo::UserId& fromId) {
  ROOM_WINDOW_LISTENING();
  // The bytes become text before the signal goes out, so the slot does not need the SDK's buffer
  // after this call has returned. The length passed on is the raw one, which can differ from the
  // length of the text.
  Q_EMIT sig_onPublicData(roomDataText(data, len, false), len, fromId);
}

void RoomWindow::onPrivateData(const char* data, unsigned int len,
                               const vexo::UserId& fromId) {
  ROOM_WINDOW_LISTENING();
  Q_EMIT sig_onPrivateData(roomDataText(data, len, true), len, fromId);
}

void RoomWindow::onAppDataNotify(const vexo::String& key,
                                 const vexo::String& value) {
  ROOM_WINDOW_LISTENING();
  Q_EMIT sig_onAppDataNotify(key, value);
}

void RoomWindow::onRoomStatusNotify(vexo::nyx::RoomStatus status) {
  ROOM_WINDOW_LISTENING();
  Q_EMIT sig_onRoomStatusNotify(status);
}

void RoomWindow::onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  ROOM_WINDOW_LISTENING();
  Q_EMIT sig_onConnectionStatus(status);
}

void RoomWindow::onOutgoingInviteStatusNotify(
    vexo::nyx::OutgoingInviteType type, std::string roomId, std::string addr,
    vexo::nyx::OutgoingStatus status, std::string msg) {
  ROOM_WINDOW_LISTENING();
  qDebug().nospace().noquote() << "onOutgoingInviteStatusNotify,roomid="
                               << QString::fromStdString(roomId);
  Q_EMIT sig_onOutgoingInviteStatusNotify(type, roomId, addr, status, msg);
}

#undef ROOM_WINDOW_LISTENING

// ---- Local microphone and camera. ----

void RoomWindow::updateCameraState(bool on) {
  if (_frameToolbar) {
    // setChecked emits toggled but not clicked, and the device buttons are wired to clicked, so
    // showing the state does not switch the device again.
    _frameToolbar->button(FrameToolbar::Camera)->setChecked(on);
  }
  _panels.kept.screenCameraOn = on;
  // With a key only the latest state waits for the toolbar: on, off and on again leave a single
  // step that sets it on.
  _panels.toScreenToolbar("camera", [on](ScreenToolbar* bar) {
    if (QToolButton* b = buttonOf(bar, "sc_locacamera"))
      b->setChecked(on);
  });
  _panels.toNetStateDlg("localVideo", [on](CnetStateDlg* dlg) {
    dlg->setLocalVideoState(on);
  });
  showToolbar(true);
  qDebug().nospace() << "update camera state = " << on;
}

void RoomWindow::updateMicrophoneState(bool on) {
  if (_frameToolbar) {
    _frameToolbar->button(FrameToolbar::Microphone)->setChecked(on);
  }
  _panels.kept.screenMicOn = on;
  _panels.toScreenToolbar("microphone", [on](ScreenToolbar* bar) {
    if (QToolButton* b = buttonOf(bar, "sc_microphone"))
      b->setChecked(on);
  });
  showToolbar(true);
  qDebug().nospace() << "update micphone state = " << on;
  // Unlike the camera's state, this one also goes to the own user's video view and to the record
  // manager, so the recorded audio follows the microphone.
  if (_videoPage)
    _videoPage->setUserMicState(_userId, on);
  if (_recordManager)
    _recordManager->updateRecordedAudio(on);
}

// Takes an engine error for one device: kind 1 is the camera, any other kind the microphone. A
// code of 0 is no error and changes nothing.
void RoomWindow::handleDeviceError(int code, int kind) {
  if (code == 0)
    return;
  const bool camera = kind == 1;
  // The button is shown as off before the code is looked at, so this also happens for the codes
  // that end without a tip.
  if (camera)
    updateCameraState(false);
  else
    updateMicrophoneState(false);
  QString text = QString::fromStdString(engineFace()->getErrorMessage(code));
  if (code == 802 || code == 1021)
    return;
  // These codes get the client's own wording, and the rest show the engine's message. Code 1011
  // with kind 1 picks the text for a lacking video device, with another kind the one for audio.
  if (code == 1011) {
    text = getStringVar(camera ? "nyx3.meeting.tip.lack_video_device"
                               : "nyx3.meeting.tip.lack_audio_device");
  } else if (code == 1020) {
    text = getStringVar("nyx3.meeting.tip.local_camera_occupied");
  }
  showTipMsg(text, kTipMs);
}

void RoomWindow::onRemoteMicrophoneStatus(const QString& uid, bool open) {
  if (_videoPage)
    _videoPage->setUserMicState(uid, open);
}

// Keeps each published device id once: a repeated publish adds nothing, and withdrawing an unknown
// id changes nothing. isUserCameraPublished answers from this list.
void RoomWindow::onCameraPublishChanged(const std::string& deviceId,
                                        bool published) {
  auto& list = _publishedCameras;
  if (published) {
    if (std::find(list.begin(), list.end(), deviceId) == list.end())
      list.push_back(deviceId);
  } else {
    list.erase(std::remove(list.begin(), list.end(), deviceId), list.end());
  }
}

void RoomWindow::updateLocalVideoStatus(bool on) {
  qDebug() << "RoomWindow::updateLocalVideoStatus" << on;
}

void RoomWindow::setLocalVideoAvailable(bool available) {
  qDebug() << "RoomWindow::setLocalVideoAvailable" << available;
  if (_usersPage)
    _usersPage->updateLocalVideoStatus(available);
}

bool RoomWindow::isUserMicrophoneOn(CVideoView* view) const {
  if (!view || !_audioPage)
    return false;
  return _audioPage->isMicrophoneOpened(view->getUserId().toStdString());
}

// The list holds device ids and not users, so the video module is asked for the owner of each.
// With c1 owned by "a" and c2 by "b", a question about "b" passes c1 and matches c2. One published
// camera is enough, and a missing view, page or module answers false.
bool RoomWindow::isUserCameraPublished(CVideoView* view) const {
  if (!view || !_videoPage)
    return false;
  vexo::nyx::IMVideo* video = _videoPage->module();
  if (!video)
    return false;
  const std::string uid = view->getUserId().toStdString();
  for (const std::string& id : _publishedCameras) {
    if (video->getOwnerId(id) == uid)
      return true;
  }
  return false;
}

// Both parts are needed: the page shows the menu, and the toolbar gives the button it opens at.
// The menu itself is built by its getter on the first opening.
void RoomWindow::showAudioSetMenu() {
  if (_audioPage && _frameToolbar)
    _audioPage->showAudioSetMenu(getAudioSetMenu(),
                                 _frameToolbar->button(FrameToolbar::MicrophoneSelect));
}

void RoomWindow::showVideoSetMenu() {
  if (_videoPage && _frameToolbar)
    _videoPage->showCameraMenu(getVideoSetMenu(),
                               _frameToolbar->button(FrameToolbar::CameraSelect));
}

// Goes straight to the audio module and asks it to open the microphone; the button's checked state
// is only logged. A missing module and a non-zero result each end in a warning box.
void RoomWindow::onMicrophoneOnOff() {
  QToolButton* mic =
      _frameToolbar ? _frameToolbar->button(FrameToolbar::Microphone) : nullptr;
  qDebug().nospace() << "onMicrophoneOnOff, checked:" << (mic && mic->isChecked());
  vexo::nyx::IMAudio* audio = _audioPage ? _audioPage->module() : nullptr;
  if (!audio) {
    showMessageBox("warning",
                   QString::fromUtf8("房间状态异常，无法获取音频操作接口！"));
    return;
  }
  const int result = audio->openMicrophone();
  if (result != 0) {
    showMessageBox("warning",
                   QString::fromUtf8("麦克风开启失败，错误信息：") +
                       QString::fromStdString(
                           engineFace()->getErrorMessage(result)));
  }
}

// The camera's counterpart asks the video module to publish the local camera and reports failures
// in the same two ways.
void RoomWindow::onLocacameraOnOff() {
  QToolButton* cam =
      _frameToolbar ? _frameToolbar->button(FrameToolbar::Camera) : nullptr;
  qDebug().nospace() << "onLoclcameraOnOff, checked:" << (cam && cam->isChecked());
  vexo::nyx::IMVideo* video = _videoPage ? _videoPage->module() : nullptr;
  if (!video) {
    showMessageBox("warning",
                   QString::fromUtf8("房间状态异常，无法获取视频操作接口！"));
    return;
  }
  const int result = video->publishLocalCamera();
  if (result != 0) {
    showMessageBox("warning",
                   QString::fromUtf8("摄像头开启失败，错误信息：") +
                       QString::fromStdString(
                           engineFace()->getErrorMessage(result)));
  }
}

// ---- Levels (the participants page). ----

void RoomWindow::updateAudioLevels(const vexo::nyx::AudioInfo& info) {
  if (_usersPage)
    _usersPage->updateAudioLevels(info);
}
void RoomWindow::setUserAudioLevel(const QString& uid, int level) {
  // The thumbnail bar is reached through the page and its centre layout. Either link can be
  // missing, and the level is then dropped, as the next one replaces it anyway.
  CVideoOneCenterLayout* center = _videoPage ? _videoPage->centerLayout() : nullptr;
  if (CVideosBar* bar = center ? center->bar() : nullptr)
    bar->setUserAudioLevel(uid, level);
}

// ---- Host controls and the conference. ----

namespace {

// The conference agent's notices the room window takes, by name (see
// connectConference): signal and slot signatures.
struct ByName {
  const char* signal;
  const char* slot;
};
// The signatures must be written in Qt's normalised form, without spaces after commas and without
// const references, because the lookup compares text. A pair that does not match is not found and
// stays unconnected.
const ByName kAgentNotices[] = {
    {"sig_onReceivedConferenceNotification(Agent_ConfNtyMsg,QString)",
     "slot_onReceivedConferenceNotification(Agent_ConfNtyMsg,QString)"},
    {"sig_onUpdateConference(Agent_RequestUpdateConf,int,QString)",
     "slot_onUpdateConference(Agent_RequestUpdateConf,int,QString)"},
    {"sig_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList,int,"
     "QString,QList<Agent_ConferenceMemberInfo>,QString)",
     "slot_onGetConferenceMemberInfoList(Agent_RequestGetConfMemberInfoList,"
     "int,QString,QList<Agent_ConferenceMemberInfo>,QString)"},
    {"sig_onConferenceInviteMember(Agent_RequestConfInviteMember,int,QString,"
     "QList<Agent_FaildConferenceMemberInfo>,QString)",
     "slot_onConferenceInviteMember(Agent_RequestConfInviteMember,int,QString,"
     "QList<Agent_FaildConferenceMemberInfo>,QString)"},
};

}  // namespace

void RoomWindow::connectConference() {
  // By name: the agent emits from its own thread, and a connection of
  // this form leaves nothing behind when the window goes during an
  // emission. The methods are looked up once per process (a connection by
  // method is the one a connection by name makes), not by every window.
  Conference_Agent* agent = Conference_Agent::instance();
  static const QVector<QPair<QMetaMethod, QMetaMethod>> methods = [] {
    QVector<QPair<QMetaMethod, QMetaMethod>> found;
    for (const ByName& n : kAgentNotices) {
      const QMetaObject& from = Conference_Agent::staticMetaObject;
      const QMetaObject& to = RoomWindow::staticMetaObject;
      const int signal = from.indexOfSignal(n.signal);
      const int slot = to.indexOfSlot(n.slot);
      // A negative index means the name was not found in that class. The pair is logged and left
      // out, and the remaining notices are still connected.
      if (signal < 0 || slot < 0) {
        qWarning() << "RoomWindow: no conference notice" << n.signal << n.slot;
        continue;
      }
      found.append({from.method(signal), to.method(slot)});
    }
    return found;
  }();
  // The connection type is automatic, so a notice emitted on the agent's thread is queued for the
  // window's thread. That requires the argument types named in the signatures to be registered
  // with Qt.
  for (const auto& m : methods)
    connect(agent, m.first, this, m.second);
  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_dicconnect_respond, this,
          &RoomWindow::slot_dicconnect_respond);
  connect(http, &CHttpHandle::sig_ExtendDuration_respond, this,
          &RoomWindow::slot_ExtendDuration_respond);
}

void RoomWindow::slots_rename_self() {
  if (_usersPage)
    _usersPage->renameSelf();
}

void RoomWindow::slots_rename_other() {
  // The user is taken from the current view, so with no view chosen nothing is renamed.
  if (currentView() && _usersPage)
    _usersPage->renameUser(currentView()->getUserId());
}
// This and the next three slots forward to the record manager, which a window without a room does
// not have. The recording buttons do not pass through here; they are connected to the manager
// directly.
void RoomWindow::slot_startRecord() {
  if (_recordManager)
    _recordManager->slot_startRecord();
}
void RoomWindow::slot_pauseRecord() {
  if (_recordManager)
    _recordManager->slot_pauseRecord();
}
void RoomWindow::slot_restoreRecord() {
  if (_recordManager)
    _recordManager->slot_restoreRecord();
}
void RoomWindow::slot_stopRecord() {
  if (_recordManager)
    _recordManager->slot_stopRecord();
}
void RoomWindow::attachToMixRecord(const std::string& deviceId) {
  if (_recordManager)
    _recordManager->attachToMixRecord(deviceId);
}
void RoomWindow::detachFromMixRecord(const std::string& deviceId) {
  if (_recordManager)
    _recordManager->detachFromMixRecord(deviceId);
}
void RoomWindow::resetRecordLayout() {
  if (_recordManager)
    _recordManager->resetRecordLayout();
}
CWndManger* RoomWindow::GetSelfMgr() {
  return _frame ? _frame->frameDialog() : nullptr;
}
int RoomWindow::getCurrentScreenNum() {
  // Qt answers with the screen that holds the largest part of the window, or -1 when the window is
  // on none.
  return QApplication::desktop()->screenNumber(this);
}
QString RoomWindow::makeScreenRecboxName() { return QString(); }
void RoomWindow::slots_chat() {}
void RoomWindow::slot_change_mic_Record(bool) {}

void RoomWindow::slot_onUpdateConference(Agent_RequestUpdateConf, int reason,
                                         QString) {
  qDebug() << "RoomWindow::slot_onUpdateConference" << reason;
}

// ---- Screen and whiteboard sharing. ----

void RoomWindow::updateScreenShareState(const QString& uid, bool sharing) {
  if (_usersPage)
    _usersPage->updateScreenShareState(uid, sharing);
}
void RoomWindow::addScreenRender(vexo::nyx::IMScreen* screen,
                                 const std::string& deviceId) {
  // Pictures of shared screens are drawn by the video page, so the request goes there and not to
  // the screen page.
  if (_videoPage)
    _videoPage->addScreenRender(screen, deviceId);
}
void RoomWindow::removeScreenRender(vexo::nyx::IMScreen* screen,
                                    const std::string& deviceId) {
  if (_videoPage)
    _videoPage->removeScreenRender(screen, deviceId);
}

// ---- Remote control. ----

void RoomWindow::updateInviteUserStatus(const QString& uid, int st) {
  // The toolbar marks who controls the screen only while the own screen
  // is shared, as it is then.
  if (!_screenToolbar && isSelfSharing())
    getScreenToolbar();
  // With neither a toolbar nor an own share the status is dropped; it is not kept as a waiting
  // step.
  if (_screenToolbar)
    _screenToolbar->updateInviteUserStatus(uid, st);
}
void RoomWindow::showInviteRemoteBtn(bool show) {
  if (_screenToolbar) {
    _screenToolbar->showInviteRemoteBtn(show);
    return;
  }
  // Decided now, as the toolbar decides it.
  if (!CSettingManager::instance()->getRoomParams().is_remote_control_on)
    return;
  // The key keeps only the last wish for a toolbar still to come. The step sets the button
  // directly, as the room's permission was tested just above.
  _panels.toScreenToolbar("inviteButton", [show](ScreenToolbar* bar) {
    if (QToolButton* b = buttonOf(bar, "sc_remotectrl"))
      b->setVisible(show);
  });
}
void RoomWindow::clearInviteUserStatus() {
  // Sent without a key, so the clearing replaces no waiting step and is not replaced by a later
  // one; it runs in its turn once the toolbar is built.
  _panels.toScreenToolbar(nullptr, [](ScreenToolbar* bar) {
    bar->clearInviteUserStatus();
  });
}

// ---- Questions of the pages. ----

QString RoomWindow::getUserName(const QString& uid) const {
  // The own name comes from what joinRoom stored, so it is known even before the participants page
  // lists the own user.
  if (uid == _userId && !_userName.isEmpty())
    return _userName;
  return _usersPage ? _usersPage->getUserName(uid) : QString();
}
QString RoomWindow::getDisplayName(const QString& uid) const {
  if (_usersPage)
    return _usersPage->getDisplayName(uid);
  // Without the participants page: the part of the id before "@" when no
  // name is known.
  const QString name = getUserName(uid);
  // An id without "@" comes back whole: "u7@x" gives "u7", and "u7" stays "u7".
  return name.isEmpty() ? uid.section('@', 0, 0) : name;
}
QString RoomWindow::getSelfUserId() const {
  return _usersPage ? _usersPage->getSelfUserId() : getUserId();
}
// The media mixer's participant of an AVC room: unknown until the
// participants page follows the mixer.
QString RoomWindowBase::getAvcUserId() const {
  return QString();
}
QString RoomWindowBase::getAvcUserName() const {
  return QString();
}
std::string RoomWindow::getFocusVideoId() const {
  return _videoPage ? _videoPage->focusVideo().deviceId : std::string();
}
std::string RoomWindow::getAvcFocusVideoId() const {
  return _videoPage ? _videoPage->getAvcFocusVideoId() : std::string();
}
// A write without a room is dropped silently. What is written comes back as an application-data
// notice, which is why RoomNotices has to recognise the echo of the own host write.
void RoomWindowBase::updateRoomAppData(const std::string& key,
                                       const std::string& value) {
  if (_room)
    _room->updateAppData(key, value);
}
QString RoomWindowBase::getUserPlatform(const QString&) const {
  return QString();
}
bool RoomWindow::rtspMicOpened() const {
  return _audioPage && _audioPage->rtspMicOpened();
}
int RoomWindow::startFakebyAudio() {
  // Without a video page the start reports -1 as a failure, while the stop below reports 0, as
  // there is nothing to stop.
  return _videoPage ? _videoPage->startFakebyAudio() : -1;
}
int RoomWindow::stopFakeClient() {
  return _videoPage ? _videoPage->stopFakeClient() : 0;
}
bool RoomWindowBase::hasRtspClient() const {
  return _videoPage && _videoPage->getRtspClinet();
}
QString RoomWindowBase::rtspErrorText() const {
  return QString();
}
// --- the meeting's IM receiver (whole-program meeting) ---
// The chat's receiver is the conference information's last text, which
// the member-join result carries ("g" + the conference id on our IM
// service), never the conference id itself: the IM service refuses that
// one and the meeting's chat never reached the others.
QString RoomWindowBase::imReceiver() const {
  return _confInfo.field35;
}
// --- end of the meeting's IM receiver ---
bool RoomWindowBase::roomIsWorking() const {
  // A window without a room counts as not working, so callers need no test of their own for the
  // room.
  return _room && _room->isWorking();
}
