#pragma once

// The in-meeting window: one per joined room, on the GUI thread. It takes
// the room and its modules, builds the module pages, toolbars and panels,
// connects them to its slots, listens to the room, joins and leaves it.
// The room's listener calls arrive on the SDK's thread; they only emit the
// window's signals, which the automatic connections queue to the GUI
// thread. room_window.cc holds creation, join and leave and the local
// devices; room_window_layout.cc the layout, toolbars and window events;
// the other room_window_*.cc files one topic each. What the window keeps,
// the topic classes that work on it and the readings of them are its own
// half, RoomWindowBase. The window reaches its frame through
// RoomFrameFace, handed to it when it is built; the pages reach the
// window through RoomWindowFace, the topic classes through
// RoomWindowCalls.

#include <memory>
#include <string>

#include <QList>
#include <QMutex>
#include <QPoint>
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
#include "room/window/room_window_base.h"
#include "room/window/room_window_parts.h"

// The pages, toolbars and panels are declared with the window's state.
class CVideoView;
class CWndManger;
class LayoutMode;
class PPC_Info;
class QMenu;
class ScreenRecorderFace;
namespace vexo {
namespace nyx {
class IMScreen;
}  // namespace nyx
}  // namespace vexo

// The room's value types as the queued signals name them; once a process.
void registerRoomWindowMetaTypes();

class RoomWindow : public QWidget,
                   public RoomWindowBase,
                   public vexo::nyx::IRoom::IListener {
  Q_OBJECT
 public:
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

  // Accessors.
  vexo::nyx::IRoom* getRoom() const override { return _room; }
  QString getRoomId() const override { return _roomId; }
  CVideoPage* getVideoPage() const override { return _videoPage; }
  CAudioPage* getAudioPage() const override { return _audioPage; }
  CScreenPage* getScreenPage() const { return _screenPage; }
  CUsersPage* getUsersPage() const { return _usersPage; }
  FrameToolbar* getFrameToolbar() const { return _frameToolbar; }
  // The toolbar over a shared screen, built with the first own share (or
  // when first asked for): the camera and microphone states, the remote
  // control's list and marks and the recording tip that came before are
  // given to it then.
  ScreenToolbar* getScreenToolbar() const;
  // The panels and device menus below are built when first asked for
  // (as are RoomWindowBase's); none without a room.
  CSharedPage* getSharedPage() const;
  CAudioSetMenu* getAudioSetMenu() const;
  CVideoSetMenu* getVideoSetMenu() const;
  // The gallery's page buttons (small windows of their own) come with the
  // first page to turn to, or when asked for here, placed where the window
  // put them.
  QToolButton* leftPageButton() const;
  QToolButton* rightPageButton() const;
  QString getRecordInfo() const;
  const Agent_ConfInfo& confInfo() const { return _confInfo; }

  // Flags the lobby sets before the join.
  void setOpenAudio(bool on) { _openAudioAfterJoin = on; }
  void setOpenVideo(bool on) { _openVideoAfterJoin = on; }
  void setLeaveTipsFlag(bool on) { _leaveTips = on; }
  void setWirelessSharing(bool on) { _shareOnJoin = on; }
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
  void connectConference();
  void deleteConference();
  void quitConferenceAndLeave();
  void deleteConferenceAndLeave();
  void sendHardwareNotice(const QString& meetingNo);
  void sendCameraRefusal(int deviceCode, int action) override;
  void setParticipantCount(const QString& text) override;

  // Screen and whiteboard sharing.
  bool applyScreenShare(const std::string& windowName) override;
  bool CheckIsShareWhiteBoard();
  bool isDesktopShareAllowed() const;
  void updateShareButton() override;
  bool isScreenSharing() const override;
  void clearScreenSharingFlag() { _screenSharing = false; }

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

  // The menus and the panels over the frame.
  QMenu* moreMenu();
  QMenu* screenMenu();
  void emitConfInfoChanged() override { Q_EMIT sig_conf_info_changed(); }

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
  std::string getFocusVideoId() const override;
  std::string getAvcFocusVideoId() const override;
  bool isScreenInUse() const override;
  void clearScreenShown() override;
  void clearRoomFocusVideo() override;
  void clearRoomLecturer() override;
  CRemoteMod* getRemotePage() const override { return _remoteMod; }
  bool rtspMicOpened() const override;
  bool isMuteAll() const override { return _muteAll; }
  void onRemoteMicrophoneStatus(const QString& uid, bool open) override;
  void clearLecturerIfMicClosed(const QString& uid) override;
  void chooseLecturer(const AudioLevelMap& levels) override;
  void updateAudioLevels(const vexo::nyx::AudioInfo& info) override;
  void setUserAudioLevel(const QString& uid, int level) override;
  int startFakebyAudio() override;
  int stopFakeClient() override;
  QWidget* roomFrame() const override;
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
  // What the record manager tells.
  void showRecordTime(bool show) override;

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
  void sig_Invite_onConference();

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
  // The entries both menus have (meeting information, settings, the
  // meeting's lock); whether |text| named one.
  bool runSharedMenuEntry(const QString& text);
  void placeOverFrame(QWidget* panel);

  RoomWindowParts _parts;

  // The listener lock keeps the SDK's thread off a window that is being
  // destroyed: the listener calls take it, and the destructor clears
  // _listening under it after taking the window off the room.
  mutable QMutex _listenerLock;
  bool _listening = false;

  std::unique_ptr<ScreenRecorderFace> _ownScreenRecorder;
  ScreenRecorderFace* _screenRecorder = nullptr;
};
