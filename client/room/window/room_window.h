#pragma once

// The in-meeting window: one per joined room, on the GUI thread. It takes
// the room and its modules, builds the module pages, toolbars and panels,
// connects them to its slots, listens to the room, joins and leaves it.
// The room's listener calls arrive on the SDK's thread; they only emit the
// window's signals, which the automatic connections queue to the GUI
// thread. room_window.cc holds creation, join and leave and the local
// devices; room_window_layout.cc the layout, toolbars and window events;
// the other room_window_*.cc files one topic each. The state of a topic
// that is the window's own is a class the window owns: the host controls
// (RoomHostControls), the menus (RoomMenus), the roles' views
// (RoomRoles), sharing (RoomShareState), the layout's time and pointer
// (RoomLayoutTiming), where its toolbars and floating widgets go
// (RoomLayoutPlacer), what the room's notices do (RoomNotices), the
// conference service's part with the address book's people
// (RoomConference) and the toolbars and panels built when first asked
// for (RoomPanels).
// The window reaches its frame through RoomFrameFace, handed to it when
// it is built, and the pages reach the window through RoomWindowFace.
// What the window keeps of its meeting is a record of its own
// (RoomWindowState); the topic classes that work on the window hold that
// record and reach the window's methods through RoomWindowCalls.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "agents/conference_records.h"
#include "agents/conference_results.h"
#include "http/http_records.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_room.h"
#include "panels/update_reserve_conf_info.h"
#include "room/faces/room_frame_face.h"
#include "room/video/c_video_page.h"
#include "room/window/room_address_book.h"
#include "room/window/room_conference.h"
#include "room/window/room_layout_placer.h"
#include "room/window/room_layout_timing.h"
#include "room/window/room_menus.h"
#include "room/window/room_notices.h"
#include "room/window/room_panels.h"
#include "room/window/room_share_state.h"
#include "room/window/room_window_calls.h"
#include "room/window/room_window_parts.h"
#include "room/window/room_window_state.h"

// The pages, toolbars and panels are declared with the window's state.
class CSetPage;
class CSettingManager;
class CVideoView;
class CWndManger;
class LayoutMode;
class PPC_Info;
class QMenu;
class ScreenRecorderFace;
namespace vexo {
namespace nyx {
class IMLocalRecord;
class IMScreen;
}  // namespace nyx
}  // namespace vexo

// The room's value types as the queued signals name them; once a process.
void registerRoomWindowMetaTypes();

class RoomWindow : public QWidget,
                   public RoomWindowCalls,
                   public vexo::nyx::IRoom::IListener,
                   private RoomWindowState {
  Q_OBJECT
 public:
  // The result of joinRoom when the window has no room.
  static constexpr int kNoRoomResult = 1005;
  // The device code the desktop client joins with.
  static constexpr const char* kDeviceSuffix = "@20";

  // |frame| is the frame dialog that holds the window (none when null);
  // the window reaches it once it is built.
  explicit RoomWindow(const QString& roomId,
                      QWidget* parent = nullptr,
                      const RoomWindowParts& parts = roomWindowParts(),
                      RoomFrameFace* frame = nullptr);
  ~RoomWindow() override;

  // Joins as |userId| (the settings' user id when empty); the result of the
  // room's join, or kNoRoomResult without a room.
  int joinRoom(const QString& userName, const QString& userId,
               const QString& password, bool isHost);
  // Leaves the room without closing it; the room stays held.
  void LeavRoom() override;
  // The frame is going: nothing of the window reaches it again.
  void leaveFrame() { _frame = nullptr; }

  // Accessors.
  vexo::nyx::IRoom* getRoom() const override { return _room; }
  QString getRoomId() const override { return _roomId; }
  // The settings store the window was built with.
  CSettingManager* roomSettings() const override { return _settings; }
  CVideoPage* getVideoPage() const override { return _videoPage; }
  CAudioPage* getAudioPage() const override { return _audioPage; }
  CScreenPage* getScreenPage() const { return _screenPage; }
  CUsersPage* getUsersPage() const { return _usersPage; }
  CChatsPage* getChatsPage() const override { return _chatsPage; }
  CWhiteBoard* getWhiteBoardPage() const override { return _whiteBoard; }
  CRemoteMod* getRemoteModPage() const { return _remoteMod; }
  FrameToolbar* getFrameToolbar() const { return _frameToolbar; }
  // The toolbar over a shared screen, built with the first own share (or
  // when first asked for): the camera and microphone states, the remote
  // control's list and marks and the recording tip that came before are
  // given to it then.
  ScreenToolbar* getScreenToolbar() const;
  // The screen toolbar if it was built, else null; builds nothing.
  ScreenToolbar* builtScreenToolbar() const { return _screenToolbar; }
  // A participant who may control the shared screen joined (|add|) or left.
  void updateScreenUserList(const QString& uid,
                            const QString& name,
                            bool add) override;
  SwitchToolbar* getSwitchToolbar() const { return _switchToolbar; }
  // The small recording toolbar, built when a recording first shows it
  // (or when first asked for), with the place and states it was given.
  RecordToolbar* getRecordToolbar() const;
  // The recording toolbar if it was built, else null; builds nothing.
  RecordToolbar* builtRecordToolbar() const { return _recordToolbar; }
  RoomInfoToolBar* getRoomInfoToolBar() const { return _roomInfoBar; }
  // The network state dialog, built when first shown (the pointer over
  // the info bar's network mark) or asked for, with the own camera's state
  // and the place the window gave it.
  CnetStateDlg* getNetStateDlg() const;
  // The network state dialog if it was built, else null; builds nothing.
  CnetStateDlg* builtNetStateDlg() const { return _netStateDlg; }
  // The panels and device menus below are built when first asked for (a
  // meeting seldom opens them; building them all would slow every join);
  // none without a room.
  CinvitePage* getInvitePage() const override;
  CSharedPage* getSharedPage() const;
  CSetWhiteboard* getSetWhiteboard() const;
  CLivePage* getLivePage() const;
  // True once the invite page was built.
  bool hasInvitePage() const override { return _invitePage; }
  // The window's tip (a small window of its own) comes with the first
  // tip or status line, or when asked for here.
  CTipsMsg* getTipsMsg() const;
  // The host's confirmation box, built with the first question.
  MsgBox* getMsgBox() const;
  CAudioSetMenu* getAudioSetMenu() const;
  CVideoSetMenu* getVideoSetMenu() const;
  // The gallery's page buttons (small windows of their own) come with the
  // first page to turn to, or when asked for here, placed where the window
  // put them.
  QToolButton* leftPageButton() const;
  QToolButton* rightPageButton() const;
  bool hasPageButtons() const { return _leftPageBtn; }
  const QList<CModBase*>& modulePages() const { return _modPages; }
  QString getRecordInfo() const;
  QString getPassword() const { return _password; }
  QString userName() const { return _userName; }
  bool isHostAtJoin() const { return _hostAtJoin; }
  int closeReason() const { return _closeReason; }
  void setCloseReason(int reason) { _closeReason = reason; }
  const Agent_ConfInfo& confInfo() const { return _confInfo; }
  bool leaveTipsFlag() const { return _leaveTips; }
  bool openAudioAfterJoin() const { return _openAudioAfterJoin; }
  bool openVideoAfterJoin() const { return _openVideoAfterJoin; }
  const std::vector<std::string>& publishedCameras() const {
    return _publishedCameras;
  }
  int toolbarHideTimerId() const { return _toolbarHideTimer; }
  int mouseIdleTimerId() const { return _mouseIdleTimer; }
  int statsTimerId() const { return _statsTimer; }
  int netSampleTimerId() const { return _netSampleTimer; }
  bool isLeaving() const { return _leaving; }

  // Flags the lobby sets before the join.
  void setOpenAudio(bool on) { _openAudioAfterJoin = on; }
  void setOpenVideo(bool on) { _openVideoAfterJoin = on; }
  void setLeaveTipsFlag(bool on) { _leaveTips = on; }
  void setWirelessSharing(bool on) { _shareOnJoin = on; }
  bool isWirelessSharing() const { return _shareOnJoin; }
  void setExtraText(const QString& text) { _extraText = text; }
  void setHardwareReply(const QString& reply) {
    _conference.setHardwareReply(reply);
  }
  void setConfInfo(const Agent_ConfInfo& info);

  // Local microphone and camera.
  void updateLocalVideoStatus(bool on);
  bool isUserMicrophoneOn(CVideoView* view) const;
  bool isUserCameraPublished(CVideoView* view) const;

  // Host, focus video and lecturer.
  void setInitialHost(const QString& ownId, bool isHost);
  void setHost(const QString& uid);
  void setHostId(const QString& uid) override { _hostId = uid; }
  QString getHostId() const override { return _hostId; }
  void updateHostDisplay() override;
  void updateFocusView() override;
  bool hasFocusView() const { return _roles.focusView() != nullptr; }
  void clearFocusVideo();
  void clearLecturer();
  void releaseOwnRoles();
  void removeBoardOfUser(const QString& uid) override;
  void refreshInvitePage() override;
  void combineUserPage(bool checked) override;

  // Host controls and the conference.
  void muteAllThroughConference(bool unmute) override;
  void lockConference(int value);
  void forwardMemberName(const QString& uid, const QString& name) override;
  void connectConference();
  void requestMemberList();
  void notifyScreenShareStart();
  void notifyScreenShareStop();
  void deleteConference();
  void quitConferenceAndLeave();
  void deleteConferenceAndLeave();
  void sendHardwareNotice(const QString& meetingNo);
  void sendCameraRefusal(int deviceCode, int action) override;
  static QString platformName(int deviceCode);
  void setParticipantCount(const QString& text) override;

  // Screen and whiteboard sharing.
  bool applyScreenShare(const std::string& windowName) override;
  bool CheckIsShareWhiteBoard();
  bool isDesktopShareAllowed() const;
  void updateShareButton() override;
  bool isScreenSharing() const override;
  void clearScreenSharingFlag() { _screenSharing = false; }
  bool isScreenShareMode() const { return _screenShareMode; }

  // Layout, tips and tear-down.
  void showStatusMsg(const QString& text, bool show);
  void showNotice(const QString& text) override;
  void showMessageBox(const QString& type, const QString& text);
  int askInformation(const QString& type, const QString& text);
  void createPageButtons();
  void updateStatsTitle();
  void clearStatsTitle();
  void closeRoom();
  void releaseRoomPanels();
  void hidePopups() override;
  void hideLayoutButton() override;
  void emitLeaveRoom() override;
  void emitRoomLeaveCode();
  bool isFullScreenFlag() const { return _fullScreen; }

  // RoomWindowFace.
  bool is_working() const override { return !_leaving; }
  void showTipMsg(const QString& text, int ms) override;
  bool isFrameFullScreen() const override;
  void setPageButtonsVisible(bool hasPrevious, bool hasNext) override;
  void applyPageButtons() override;
  QString getUserId() const override { return _userId; }
  bool isHost() const override { return _isHost; }
  bool isHostUser(const QString& uid) const override;
  int invateRemoteContrl(const QString& uid, const QString& uname) override;
  void termialRemoteContrl() override;
  bool isSelfSharing() const override;
  void updateInviteUserStatus(const QString& uid, int st) override;
  CRemoteTitleLab* getRemoteLabe() const override { return _remoteTitle; }
  QString getUserName(const QString& uid) const override;
  QString getDisplayName(const QString& uid) const override;
  QString getSelfUserId() const override;
  bool isControlMode() const override { return _controlMode; }
  bool isVideoDisabled() const override { return _cameraBan; }
  void updateCameraState(bool on) override;
  void updateMicrophoneState(bool on) override;
  void handleDeviceError(int code, int kind) override;
  void onCameraPublishChanged(const std::string& deviceId,
                              bool published) override;
  vexo::nyx::MediaStats getMediaStats(
      const std::string& deviceId) const override;
  void setLocalVideoAvailable(bool available) override;
  QString getAvcUserId() const override;
  QString getAvcUserName() const override;
  std::string getFocusVideoId() const override;
  std::string getAvcFocusVideoId() const override;
  void updateRoomAppData(const std::string& key,
                         const std::string& value) override;
  bool isScreenInUse() const override;
  void clearScreenShown() override;
  void clearRoomFocusVideo() override;
  void clearRoomLecturer() override;
  CRemoteMod* getRemotePage() const override { return _remoteMod; }
  QString getUserPlatform(const QString& uid) const override;
  bool rtspMicOpened() const override;
  bool isMuteAll() const override { return _muteAll; }
  void onRemoteMicrophoneStatus(const QString& uid, bool open) override;
  void clearLecturerIfMicClosed(const QString& uid) override;
  void chooseLecturer(const AudioLevelMap& levels) override;
  void updateAudioLevels(const vexo::nyx::AudioInfo& info) override;
  void setUserAudioLevel(const QString& uid, int level) override;
  bool isAvcMode() const override { return _avcMode; }
  int startFakebyAudio() override;
  int stopFakeClient() override;
  bool hasRtspClient() const override;
  QString rtspErrorText() const override;
  bool isActiveWindow() const override { return QWidget::isActiveWindow(); }
  void raiseFrame() override;
  vexo::nyx::WindowId frameWindowId() const override;
  QString imReceiver() const override;
  CNumToolButton* frameChatButton() const override;
  CNumToolButton* screenChatButton() const override;
  bool frameToolbarVisible() const override;
  int frameToolbarHeight() const override;
  bool screenToolbarVisible() const override;
  void moveScreenToolbar(bool show) override;
  QWidget* roomFrame() const override;
  bool roomIsWorking() const override;
  void updateScreenShareState(const QString& uid, bool sharing) override;
  void setScreenSharing(bool sharing) override { _screenSharing = sharing; }
  void updateLocascreenState(bool sharing,
                             const std::string& deviceId) override;
  void showInviteRemoteBtn(bool show) override;
  void clearInviteUserStatus() override;
  QRect screenToolbarGeometry() const override;
  void addScreenRender(vexo::nyx::IMScreen* screen,
                       const std::string& deviceId) override;
  void removeScreenRender(vexo::nyx::IMScreen* screen,
                          const std::string& deviceId) override;
  // What the record manager asks and tells.
  QString recordRoomId() const override { return _roomId; }
  vexo::nyx::IMStreamExporter* streamExporter() const override {
    return _exporter;
  }
  bool isOwnMicrophoneOpen() const override;
  QString roomMonitorId() const override;
  void showRecordTime(bool show) override;
  void setRecordPauseState(bool paused) override;
  void clickStopRecordButton() override;
  void showRecordStarted() override;
  void showRecordStopped() override;
  void showScreenRecordingTip(bool show) override;
  RecordLayoutSource recordLayoutSource() const override;

  // IRoom::IListener; the SDK's thread.
  void onJoinResult(Result result) override;
  void onLeaveIndication(Result reason, const vexo::UserId& fromId) override;
  void onPublicData(const char* data, unsigned int len,
                    const vexo::UserId& fromId) override;
  void onPrivateData(const char* data, unsigned int len,
                     const vexo::UserId& fromId) override;
  void onAppDataNotify(const vexo::String& key,
                       const vexo::String& value) override;
  void onRoomStatusNotify(vexo::nyx::RoomStatus status) override;
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override;
  void onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                    std::string roomId, std::string addr,
                                    vexo::nyx::OutgoingStatus status,
                                    std::string msg) override;

 public Q_SLOTS:
  // Creation, join and leave; room events.
  void slot_onJoinResult(Result result);
  void slot_onLeaveIndication(Result reason, const vexo::UserId& fromId);
  void slot_onPublicData(QString data, vexo::nyx::uint32 len,
                         const vexo::UserId& fromId);
  void slot_onPrivateData(QString data, vexo::nyx::uint32 len,
                          const vexo::UserId& fromId);
  void slot_onAppDataNotify(const vexo::String& key, const vexo::String& value);
  void slot_onRoomStatusNotify(vexo::nyx::RoomStatus status);
  void slot_onConnectionStatus(vexo::nyx::ConnectionStatus status);
  void slot_onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                         std::string roomId, std::string addr,
                                         vexo::nyx::OutgoingStatus status,
                                         std::string msg);
  void slot_onLeaveRoom(bool leave);

  // Layout and window events.
  void showToolbar(bool show);
  void showVideoLayout() override;
  void showFrameScreen();
  void slot_fullScreen(bool checked);
  void onCenterDoubleClicked();
  void onVideoPageActived();
  void onRoomdoleave() override;

  // Local microphone and camera.
  void showAudioSetMenu();
  void showVideoSetMenu();
  void onMicrophoneOnOff();
  void onLocacameraOnOff();

  // Video view menu and host controls.
  void slot_rightclicked(CVideoView* view);
  void slot_userItemMenu(QString& uid) override;
  void slots_open_self_audio();
  void slots_open_self_video();
  void slots_open_other_audio(bool bOn);
  void slots_open_other_video(bool bOn);
  void slots_rename_self();
  void slots_rename_other();
  void slots_lockview();
  void slots_focusview();
  void slot_staus_selected(CVideoView* view) override;
  void slots_kickUse();
  void slots_kickUseEx();
  void slots_kick_will();
  void slots_invite_will();
  void slots_closeOtherScreenShare();
  void slots_sethost();
  void slots_muteaudio_all();
  void slots_forbiddenCams_all() override;
  void slots_lockmeeting();
  void slots_lockmeetingRespond(bool result, RoomLock respond);
  void slot_switchBitStream(bool on);
  void slots_switchLayout(bool floating);
  void slot_switchOneToOne(bool checked);
  void slot_switchOneToThree(bool checked);
  void slot_layoutMode(int modeType);
  void slot_liveFunction();
  void slots_closemeeting();
  void slots_open_Annotation(bool on) override;
  void slot_hide_toolbar();
  void slot_close_sharepage();
  void slot_startRecord();
  void slot_pauseRecord();
  void slot_restoreRecord();
  void slot_stopRecord();
  void attachToMixRecord(const std::string& deviceId) override;
  void detachFromMixRecord(const std::string& deviceId) override;
  void resetRecordLayout() override;
  void slot_startMixRecord();
  void slot_stopMixRecord();
  void slot_pauseMixRecord();
  void setRemoteLabelPos(QPoint pt);
  void setRemoteLabelShow(bool show) override;
  CWndManger* GetSelfMgr();
  CRecordManager* getRecordManager() { return _recordManager; }
  int getCurrentScreenNum();
  QString makeScreenRecboxName();
  void slots_chat();
  void slot_change_mic_Record(bool on);

  // The conference.
  // Taken by value: a notice queued from the agent's thread is copied here
  // on the window's thread, and the copy's reference counts order what
  // that thread wrote before it (a reference would read Qt's queued copy
  // with nothing the thread checker sees between the two threads).
  void slot_onReceivedConferenceNotification(Agent_ConfNtyMsg msg, QString jsonString);
  void slot_onUpdateConference(Agent_RequestUpdateConf request, int reason,
                               QString jsonString);
  void slot_onGetConferenceMemberInfoList(
      Agent_RequestGetConfMemberInfoList request, int reason, QString confId,
      QList<Agent_ConferenceMemberInfo> listConfMemberInfo,
      QString jsonString);
  void slot_onConferenceInviteMember(
      Agent_RequestConfInviteMember request, int reason, QString confId,
      QList<Agent_FaildConferenceMemberInfo> listFaildMemberInfo,
      QString jsonString);
  void slot_dicconnect_respond(bool isSuccess, QString statusCode,
                               QString statusMsg);
  void slot_ExtendDuration_respond(int re);
  void slot_selectMinute(int minute) override;
  void slot_selectMinute_close() override;
  void slot_getConferenceMemberInfoList();
  void slot_updateConfInfo(UpdateReserveConfInfo confInfo);

  // Screen and whiteboard sharing.
  void shareScreenMode(bool checked) override;
  void showShareSelectPage(bool checked);
  void createWhiteBoard(bool checked) override;

  // Menus and panels.
  void showMoreItem(bool checked);
  void slot_up_screen_menu(bool checked) override;
  void on_menuAction_trigger(QAction* action);
  void on_menuAction_up_screen_trigger(QAction* action);
  void selectMode(bool checked);
  void settingMedia(bool checked);
  void slot_confInfoMenu(bool checked);
  void showInviteing(bool checked) override;
  void showUsersList(bool checked) override;
  void showChatsList(bool checked) override;
  void showAudioSetPage();
  void showVideoSetPage();
  void showRemoteBtn(bool ishowBtn) override;
  void setRemoteLabTxt(QString txt);
  void showRecording(bool on);
  void onBlockanno(bool on);
  void onHidevideo(bool on);
  void onSettinga(bool on);
  void onSettingv(bool on);

 Q_SIGNALS:
  void sig_onJoinResult(Result result);
  void sig_onLeaveIndication(Result reason, const vexo::UserId& fromId);
  void sig_onPublicData(QString data, vexo::nyx::uint32 len,
                        const vexo::UserId& fromId);
  void sig_onPrivateData(QString data, vexo::nyx::uint32 len,
                         const vexo::UserId& fromId);
  void sig_onAppDataNotify(const vexo::String& key, const vexo::String& value);
  void sig_onRoomStatusNotify(vexo::nyx::RoomStatus status);
  void sig_onConnectionStatus(vexo::nyx::ConnectionStatus status);
  void sig_onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                        std::string roomId, std::string addr,
                                        vexo::nyx::OutgoingStatus status,
                                        std::string msg);
  void sig_onLeaveRoom(bool leave);
  void sig_joinresult_notifypage(Result result);
  void sig_room_levae(int reason);
  void sig_hideMainWidget();
  // Lobby: the wireless sharing the lobby asked for has ended here.
  void sig_WirelessSharing_close();
  void sig_combine_userpage(bool checked);
  void sig_conf_info_changed();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void buildModulePages(const RoomModules& modules);
  void connectVideoPage();
  void buildFrameToolbar();
  void buildRoomInfoBar();
  void connectListenerSignals();
  void logAvcMode();
  CSettingManager* settings() const { return _settings; }

  RoomWindowParts _parts;
  CSettingManager* _settings = nullptr;

  // The listener lock keeps the SDK's thread off a window that is being
  // destroyed: the listener calls take it, and the destructor clears
  // _listening under it after taking the window off the room.
  mutable QMutex _listenerLock;
  bool _listening = false;

  // Timers (0: not running).
  int _mouseIdleTimer = 0;
  int _toolbarHideTimer = 0;
  int _statsTimer = 0;
  int _netSampleTimer = 0;

  // Builds the toolbars and panels that come when first asked for, and
  // keeps what they are told until then.
  RoomPanels _panels{*this, *this, *this};
  std::unique_ptr<ScreenRecorderFace> _ownScreenRecorder;
  ScreenRecorderFace* _screenRecorder = nullptr;

  // ---- Members the layout and window events add below this line. ----
 public:
  // Tests' hooks: the clock of the leave time (milliseconds), the global
  // cursor position the idle check reads, and a factor on the intervals
  // of the toolbar-hide and mouse-idle timers.
  void setLayoutClock(std::function<qint64()> now);
  void setCursorSource(std::function<QPoint()> globalCursor);
  void setIntervalScale(double scale);
  // When the mouse last left the window (or the video page was
  // activated), on the layout clock.
  qint64 leaveStart() const { return _layoutTiming.leaveStart(); }

 private:
  RoomLayoutTiming _layoutTiming;
  RoomLayoutPlacer _placer{*this, *this, *this, _panels};

  // ---- Members the room events add below this line. ----
 public:
  // A data command's code; kNoCommand when the text is not Base64 of a
  // JSON object with an integer "cmd".
  static constexpr int kNoCommand = -1;
  static constexpr int kPutDownOne = 100;
  static constexpr int kPutDownAll = 101;
  static int roomDataCommand(const QByteArray& latin1);
  // The text of room data as the listener hands it on: |len| bytes of
  // |data| up to the first zero byte among them, read as Latin-1 (public
  // data) or UTF-8 (private data).
  static QString roomDataText(const char* data, unsigned int len, bool utf8);
  // Whether an invite notice's room id may name this meeting.
  static bool isValidRoomId(const QString& roomId);
  bool ownHostEcho() const { return _notices.ownHostEcho(); }
  bool serverRecordAnnounced() const {
    return _notices.serverRecordAnnounced();
  }
  // How often a host's command put the own hand down.
  int handsPutDown() const { return _notices.handsPutDown(); }

 private:
  RoomNotices _notices{*this, *this, *this};

  // ---- Members the roles and the room menus add below this line. ----
 public:
  void setMenuRunner(RoomMenus::MenuRunner runner);
  QMenu* moreMenu();
  QMenu* screenMenu();
  LayoutMode* layoutChooser() const;
  CSetPage* mediaSettingsPage() const { return _menus.mediaSettings(); }
  PPC_Info* confInfoPanel() const override;
  void emitConfInfoChanged() override { Q_EMIT sig_conf_info_changed(); }
  // Bit value 2: the meeting is locked.
  int lockFlags() const { return _lockFlags; }
  void setLockFlags(int flags) { _lockFlags = flags; }
  void setOwnHostEcho(bool on) { _notices.setOwnHostEcho(on); }
  void setMuteAll(bool on) { _muteAll = on; }
  // The level at which the current lecturer was chosen.
  int lecturerLevel() const { return _roles.lecturerLevel(); }

 Q_SIGNALS:
  void sig_Invite_onConference();

 private:
  void fillMenu(QMenu* menu, bool screen);
  // The entries both menus have (meeting information, settings, the
  // meeting's lock); whether |text| named one.
  bool runSharedMenuEntry(const QString& text);
  void runMenuAt(QMenu* menu, QWidget* anchor, bool below);
  void sendLockRequest(int value);
  void placeOverFrame(QWidget* panel);

  RoomMenus _menus;

  // ---- Members the view menu and the host controls add below this line. ----
 public:
  // Where the mixed recording takes the room's local-record module; the
  // engine's IMLocalRecord::getRecord when unset. Tests install theirs.
  void setLocalRecordSource(
      std::function<vexo::nyx::IMLocalRecord*(vexo::nyx::IRoom*)> source);
  CVideoView* currentView() const { return _hostControls.currentView(); }
  CVideoView* lockedView() const { return _hostControls.lockedView(); }
  CVideoView* focusView() const { return _roles.focusView(); }
  bool statsShown() const { return _hostControls.statsShown(); }
  QString mixRecordPath() const { return _hostControls.mixRecordPath(); }

  // ---- Members the conference service adds below this line. ----
 public:
  // A command of the conference (cmdData): an action, its conference
  // and the members it names (member id, id type).
  struct ConfCommand {
    int action = 0;
    QString confId;
    QList<QPair<QString, int>> members;
  };
  // Member states of those who are in the meeting (not shown as absent).
  static bool isPresentMemberState(int state);
  static QString conferenceCommand(int action, const QString& confId,
                                   const QString& memberId);
  // A text that is not a JSON object gives action 0 and nothing else.
  static ConfCommand parseConferenceCommand(const QString& cmdData);
  QWidget* extendDurationWidget() const {
    return _conference.extendDuration();
  }
  // Where the signed-in person comes from: the address book of
  // CHttpHandle unless a test installs its own.
  void setSelfPersonSource(RoomAddressBook::SelfPersonSource source);

 private:
  RoomConference _conference{*this, *this, *this, &RoomWindow::platformName};

  // ---- Members screen and whiteboard sharing add below this line. ----
 public:
  // Bit value 4 of the lock flags: the host has locked sharing.
  static constexpr int kShareLockBit = 4;
  // The capture frame rates of room option 12: fluency first, and not.
  static constexpr int kPlayModeFrameRate = 30;
  static constexpr int kDefaultFrameRate = 20;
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
  // The size of a new whiteboard for a primary screen of |screen|.
  static QSize whiteboardSize(const QSize& screen);
  // Tests' hook: the primary screen's size (QScreen's when unset).
  void setScreenSizeSource(std::function<QSize()> source);

 private:
  void notifyShareLimit();
  QToolButton* annotationButton() const;

  RoomShareState _shareState;
};
