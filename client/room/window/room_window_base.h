#pragma once

// The room window's own half: the record of what it keeps of its meeting
// (RoomWindowState), the topic classes that work on it, and the readings,
// flags and hooks of them that the window's holders and tests use, with
// the room data's and the conference's texts as pure functions. The topic
// classes: the host controls (RoomHostControls) and the roles' views
// (RoomRoles) in the record, the toolbars and panels built when first
// asked for (RoomPanels), the layout's time and pointer
// (RoomLayoutTiming), where the toolbars and floating widgets go
// (RoomLayoutPlacer), what the room's notices do (RoomNotices), the menus
// (RoomMenus), the conference service's part with the address book's
// people (RoomConference) and sharing (RoomShareState). RoomWindow derives
// from it and keeps the methods its callers know it by, the answers it
// gives its faces, its slots and its signals. One per room window, on the
// GUI thread.

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QSize>
#include <QString>

#include "agents/conference_results.h"
#include "nyx/nyx_room.h"
#include "room/window/room_address_book.h"
#include "room/window/room_conference.h"
#include "room/window/room_layout_placer.h"
#include "room/window/room_layout_timing.h"
#include "room/window/room_menus.h"
#include "room/window/room_notices.h"
#include "room/window/room_panels.h"
#include "room/window/room_share_state.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_state.h"

class CNumToolButton;
class CSetPage;
class CSettingManager;
class CVideoView;
class LayoutMode;
class PPC_Info;
class QWidget;
namespace vexo {
namespace nyx {
class IMLocalRecord;
}  // namespace nyx
}  // namespace vexo

class RoomWindowBase : public RoomWindowCalls, protected RoomWindowState {
 public:
  // The result of joinRoom when the window has no room.
  static constexpr int kNoRoomResult = 1005;
  // The device code the desktop client joins with.
  static constexpr const char* kDeviceSuffix = "@20";
  // A data command's code; kNoCommand when the text is not Base64 of a
  // JSON object with an integer "cmd".
  static constexpr int kNoCommand = -1;
  static constexpr int kPutDownOne = 100;
  static constexpr int kPutDownAll = 101;
  // Bit value 4 of the lock flags: the host has locked sharing.
  static constexpr int kShareLockBit = 4;
  // The capture frame rates of room option 12: fluency first, and not.
  static constexpr int kPlayModeFrameRate = 30;
  static constexpr int kDefaultFrameRate = 20;

  // A command of the conference (cmdData): an action, its conference
  // and the members it names (member id, id type).
  struct ConfCommand {
    int action = 0;
    QString confId;
    QList<QPair<QString, int>> members;
  };

  // The room data's and the conference's texts.
  static int roomDataCommand(const QByteArray& latin1);
  // The text of room data as the listener hands it on: |len| bytes of
  // |data| up to the first zero byte among them, read as Latin-1 (public
  // data) or UTF-8 (private data).
  static QString roomDataText(const char* data, unsigned int len, bool utf8);
  // Whether an invite notice's room id may name this meeting.
  static bool isValidRoomId(const QString& roomId);
  static QString platformName(int deviceCode);
  // Member states of those who are in the meeting (not shown as absent).
  static bool isPresentMemberState(int state);
  static QString conferenceCommand(int action, const QString& confId,
                                   const QString& memberId);
  // A text that is not a JSON object gives action 0 and nothing else.
  static ConfCommand parseConferenceCommand(const QString& cmdData);
  // The size of a new whiteboard for a primary screen of |screen|.
  static QSize whiteboardSize(const QSize& screen);

  // The frame is going: nothing of the window reaches it again.
  void leaveFrame() { _frame = nullptr; }

  // The settings store the window was built with.
  CSettingManager* roomSettings() const override { return _settings; }
  CChatsPage* getChatsPage() const override { return _chatsPage; }
  CWhiteBoard* getWhiteBoardPage() const override { return _whiteBoard; }
  CRemoteMod* getRemoteModPage() const { return _remoteMod; }
  SwitchToolbar* getSwitchToolbar() const { return _switchToolbar; }
  RoomInfoToolBar* getRoomInfoToolBar() const { return _roomInfoBar; }
  // The toolbars and the dialog built when first asked for, if they were
  // built, else null; these build nothing.
  ScreenToolbar* builtScreenToolbar() const { return _screenToolbar; }
  RecordToolbar* builtRecordToolbar() const { return _recordToolbar; }
  CnetStateDlg* builtNetStateDlg() const { return _netStateDlg; }
  // True once the invite page was built.
  bool hasInvitePage() const override { return _invitePage; }
  bool hasPageButtons() const { return _leftPageBtn; }
  const QList<CModBase*>& modulePages() const { return _modPages; }
  QString recordRoomId() const override { return _roomId; }
  vexo::nyx::IMStreamExporter* streamExporter() const override {
    return _exporter;
  }

  // The toolbars, panels and the tip built when first asked for (a
  // meeting seldom opens most of them; building them all would slow every
  // join); none without a room. The small recording toolbar comes when a
  // recording first shows it, with the place and states it was given; the
  // network state dialog when first shown (the pointer over the info
  // bar's network mark), with the own camera's state and the place the
  // window gave it; the window's tip (a small window of its own) with the
  // first tip or status line; the host's confirmation box with the first
  // question.
  RecordToolbar* getRecordToolbar() const;
  CnetStateDlg* getNetStateDlg() const;
  CinvitePage* getInvitePage() const override;
  CSetWhiteboard* getSetWhiteboard() const;
  CLivePage* getLivePage() const;
  CTipsMsg* getTipsMsg() const;
  MsgBox* getMsgBox() const;
  LayoutMode* layoutChooser() const;
  PPC_Info* confInfoPanel() const override;

  // What the window's pages and panels ask and tell that needs nothing
  // but its state.
  // A participant who may control the shared screen joined (|add|) or left.
  void updateScreenUserList(const QString& uid,
                            const QString& name,
                            bool add) override;
  QString getAvcUserId() const override;
  QString getAvcUserName() const override;
  QString getUserPlatform(const QString& uid) const override;
  void updateRoomAppData(const std::string& key,
                         const std::string& value) override;
  bool roomIsWorking() const override;
  bool hasRtspClient() const override;
  QString rtspErrorText() const override;
  bool isActiveWindow() const override { return _widget.isActiveWindow(); }
  void raiseFrame() override;
  vexo::nyx::WindowId frameWindowId() const override;
  QString imReceiver() const override;
  CNumToolButton* frameChatButton() const override;
  CNumToolButton* screenChatButton() const override;
  bool frameToolbarVisible() const override;
  int frameToolbarHeight() const override;
  bool screenToolbarVisible() const override;
  void moveScreenToolbar(bool show) override;
  // What the record manager asks and tells.
  bool isOwnMicrophoneOpen() const override;
  QString roomMonitorId() const override;
  void setRecordPauseState(bool paused) override;
  void placeRecordToolbar() override;
  void clickStopRecordButton() override;
  void showRecordStarted() override;
  void showRecordStopped() override;
  void showScreenRecordingTip(bool show) override;
  RecordLayoutSource recordLayoutSource() const override;

  // The conference's requests of the running meeting.
  void forwardMemberName(const QString& uid, const QString& name) override;
  void requestMemberList();
  void notifyScreenShareStart();
  void notifyScreenShareStop();

  // The meeting's flags.
  QString userName() const { return _userName; }
  QString getPassword() const { return _password; }
  bool isAvcMode() const override { return _avcMode; }
  bool isHostAtJoin() const { return _hostAtJoin; }
  int closeReason() const { return _closeReason; }
  void setCloseReason(int reason) { _closeReason = reason; }
  bool leaveTipsFlag() const { return _leaveTips; }
  bool openAudioAfterJoin() const { return _openAudioAfterJoin; }
  bool openVideoAfterJoin() const { return _openVideoAfterJoin; }
  bool isWirelessSharing() const { return _shareOnJoin; }
  void setExtraText(const QString& text) { _extraText = text; }
  void setHardwareReply(const QString& reply) {
    _conference.setHardwareReply(reply);
  }
  const std::vector<std::string>& publishedCameras() const {
    return _publishedCameras;
  }
  bool isLeaving() const { return _leaving; }
  bool isScreenShareMode() const { return _screenShareMode; }
  bool isFullScreenFlag() const { return _fullScreen; }
  // Bit value 2: the meeting is locked.
  int lockFlags() const { return _lockFlags; }
  void setLockFlags(int flags) { _lockFlags = flags; }
  void setMuteAll(bool on) { _muteAll = on; }
  bool ownHostEcho() const { return _notices.ownHostEcho(); }
  void setOwnHostEcho(bool on) { _notices.setOwnHostEcho(on); }
  bool serverRecordAnnounced() const {
    return _notices.serverRecordAnnounced();
  }
  // How often a host's command put the own hand down.
  int handsPutDown() const { return _notices.handsPutDown(); }
  // A wireless share has ended; the member list that follows ends the
  // conference or leaves it.
  bool isWirelessSharingClosing() const {
    return _shareState.wirelessClosing();
  }
  void setWirelessSharingClosing(bool on) {
    _shareState.setWirelessClosing(on);
  }
  // The screen page reported the own screen published.
  bool isOwnScreenShared() const { return _shareState.ownScreenShared(); }
  const RoomShareState::ShareSources& shareSources() const {
    return _shareState.sources();
  }

  // The views the roles and the host controls work on.
  CVideoView* currentView() const { return _hostControls.currentView(); }
  CVideoView* lockedView() const { return _hostControls.lockedView(); }
  CVideoView* focusView() const { return _roles.focusView(); }
  // The level at which the current lecturer was chosen.
  int lecturerLevel() const { return _roles.lecturerLevel(); }
  bool statsShown() const { return _hostControls.statsShown(); }
  QString mixRecordPath() const { return _hostControls.mixRecordPath(); }
  CSetPage* mediaSettingsPage() const { return _menus.mediaSettings(); }
  QWidget* extendDurationWidget() const {
    return _conference.extendDuration();
  }

  // The timers (0: not running).
  int toolbarHideTimerId() const { return _toolbarHideTimer; }
  int mouseIdleTimerId() const { return _mouseIdleTimer; }
  int statsTimerId() const { return _statsTimer; }
  int netSampleTimerId() const { return _netSampleTimer; }
  // When the mouse last left the window (or the video page was
  // activated), on the layout clock.
  qint64 leaveStart() const { return _layoutTiming.leaveStart(); }

  // Tests' hooks: the clock of the leave time (milliseconds), the global
  // cursor position the idle check reads, a factor on the intervals of
  // the toolbar-hide and mouse-idle timers, what runs the menus, the
  // primary screen's size (QScreen's when unset), where the mixed
  // recording takes the room's local-record module (the engine's
  // IMLocalRecord::getRecord when unset), and where the signed-in person
  // comes from (the address book of CHttpHandle when unset).
  void setLayoutClock(std::function<qint64()> now) {
    _layoutTiming.setClock(std::move(now));
  }
  void setCursorSource(std::function<QPoint()> globalCursor) {
    _layoutTiming.setCursorSource(std::move(globalCursor));
  }
  void setIntervalScale(double scale) { _layoutTiming.setIntervalScale(scale); }
  void setMenuRunner(RoomMenus::MenuRunner runner) {
    _menus.setRunner(std::move(runner));
  }
  void setScreenSizeSource(std::function<QSize()> source) {
    _shareState.setScreenSizeSource(std::move(source));
  }
  void setLocalRecordSource(
      std::function<vexo::nyx::IMLocalRecord*(vexo::nyx::IRoom*)> source) {
    _hostControls.setLocalRecordSource(std::move(source));
  }
  void setSelfPersonSource(RoomAddressBook::SelfPersonSource source) {
    _conference.book().setSelfPersonSource(std::move(source));
  }

 protected:
  // |widget| is the window itself, built before this half.
  explicit RoomWindowBase(QWidget& widget) : _widget(widget) {}
  ~RoomWindowBase() = default;

  CSettingManager* settings() const { return _settings; }

  QWidget& _widget;
  CSettingManager* _settings = nullptr;

  // Timers (0: not running).
  int _mouseIdleTimer = 0;
  int _toolbarHideTimer = 0;
  int _statsTimer = 0;
  int _netSampleTimer = 0;

  // Builds the toolbars and panels that come when first asked for, and
  // keeps what they are told until then.
  RoomPanels _panels{_widget, *this, *this};
  RoomLayoutTiming _layoutTiming;
  RoomLayoutPlacer _placer{_widget, *this, *this, _panels};
  RoomNotices _notices{_widget, *this, *this};
  RoomMenus _menus;
  RoomConference _conference{_widget, *this, *this, &platformName};
  RoomShareState _shareState;
};
