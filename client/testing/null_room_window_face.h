#pragma once

// The room window of a face without a room, for the tests' doubles to
// start from: it answers with no room, no user, no host, no pages and no
// settings, counts the meeting as going on and the window as active, and
// lets go of what it is told. A double overrides what its test scripts or
// records.

#include <QRect>
#include <QString>

#include "room/faces/room_window_face.h"

class NullRoomWindowFace : public RoomWindowFace {
 public:
  bool is_working() const override { return true; }
  void showTipMsg(const QString& /*text*/, int /*ms*/) override {}
  bool isFrameFullScreen() const override { return false; }
  void setPageButtonsVisible(bool /*hasPrevious*/, bool /*hasNext*/) override {}
  void applyPageButtons() override {}

  // The participants list.
  QString getUserId() const override { return QString(); }
  bool isHost() const override { return false; }
  bool isHostUser(const QString& /*uid*/) const override { return false; }
  void slot_userItemMenu(QString& /*uid*/) override {}

  // The participants page.
  vexo::nyx::IRoom* getRoom() const override { return nullptr; }
  QString getRoomId() const override { return QString(); }
  CSettingManager* roomSettings() const override { return nullptr; }
  CVideoPage* getVideoPage() const override { return nullptr; }
  CAudioPage* getAudioPage() const override { return nullptr; }
  CChatsPage* getChatsPage() const override { return nullptr; }
  bool hasInvitePage() const override { return false; }
  CinvitePage* getInvitePage() const override { return nullptr; }
  QString getHostId() const override { return QString(); }
  void setHostId(const QString& /*uid*/) override {}
  void setParticipantCount(const QString& /*text*/) override {}
  void updateScreenUserList(const QString& /*uid*/,
                            const QString& /*name*/,
                            bool /*add*/) override {}
  void removeBoardOfUser(const QString& /*uid*/) override {}
  void muteAllThroughConference(bool /*unmute*/) override {}
  void slots_forbiddenCams_all() override {}
  void combineUserPage(bool /*checked*/) override {}
  void forwardMemberName(const QString& /*uid*/,
                         const QString& /*name*/) override {}

  // The screen toolbar: an invitation to control is refused.
  int invateRemoteContrl(const QString& /*uid*/,
                         const QString& /*uname*/) override {
    return -1;
  }
  void termialRemoteContrl() override {}
  bool isSelfSharing() const override { return false; }
  void updateInviteUserStatus(const QString& /*uid*/, int /*st*/) override {}
  CRemoteTitleLab* getRemoteLabe() const override { return nullptr; }
  QString getUserName(const QString& /*uid*/) const override {
    return QString();
  }

  // The video page.
  bool isControlMode() const override { return false; }
  bool isVideoDisabled() const override { return false; }
  void updateCameraState(bool /*on*/) override {}
  void updateMicrophoneState(bool /*on*/) override {}
  void handleDeviceError(int /*code*/, int /*kind*/) override {}
  void onCameraPublishChanged(const std::string& /*deviceId*/,
                              bool /*published*/) override {}
  vexo::nyx::MediaStats getMediaStats(
      const std::string& /*deviceId*/) const override {
    return vexo::nyx::MediaStats();
  }
  void attachToMixRecord(const std::string& /*deviceId*/) override {}
  void detachFromMixRecord(const std::string& /*deviceId*/) override {}
  void setLocalVideoAvailable(bool /*available*/) override {}
  void slot_staus_selected(CVideoView* /*view*/) override {}
  QString getDisplayName(const QString& uid) const override {
    const QString name = getUserName(uid);
    return name.isEmpty() ? uid.section('@', 0, 0) : name;
  }
  QString getAvcUserId() const override { return QString(); }
  QString getAvcUserName() const override { return QString(); }
  bool isScreenInUse() const override { return false; }
  void resetRecordLayout() override {}
  void clearScreenShown() override {}
  void clearRoomFocusVideo() override {}
  void clearRoomLecturer() override {}
  void showVideoLayout() override {}
  void setRemoteLabelShow(bool /*show*/) override {}
  void showRemoteBtn(bool /*show*/) override {}
  CRemoteMod* getRemotePage() const override { return nullptr; }
  QString getUserPlatform(const QString& /*uid*/) const override {
    return QString();
  }
  bool rtspMicOpened() const override { return false; }

  // The audio page: no RTSP source starts for the microphone.
  bool isMuteAll() const override { return false; }
  void onRemoteMicrophoneStatus(const QString& /*uid*/,
                                bool /*open*/) override {}
  void clearLecturerIfMicClosed(const QString& /*uid*/) override {}
  void chooseLecturer(const AudioLevelMap& /*levels*/) override {}
  void updateAudioLevels(const vexo::nyx::AudioInfo& /*info*/) override {}
  void setUserAudioLevel(const QString& /*uid*/, int /*level*/) override {}
  bool isAvcMode() const override { return false; }
  int startFakebyAudio() override { return -1; }
  int stopFakeClient() override { return 0; }
  bool hasRtspClient() const override { return false; }
  QString rtspErrorText() const override { return QString(); }

  // The whiteboard page: the window counts as active.
  bool isActiveWindow() const override { return true; }
  void raiseFrame() override {}
  vexo::nyx::WindowId frameWindowId() const override {
    return vexo::nyx::WindowId();
  }

  // The chat page: no toolbars, no frame.
  QString imReceiver() const override { return QString(); }
  CNumToolButton* frameChatButton() const override { return nullptr; }
  CNumToolButton* screenChatButton() const override { return nullptr; }
  bool frameToolbarVisible() const override { return false; }
  int frameToolbarHeight() const override { return 0; }
  bool screenToolbarVisible() const override { return false; }
  void moveScreenToolbar(bool /*show*/) override {}
  QWidget* roomFrame() const override { return nullptr; }

  // The screen-share page.
  bool roomIsWorking() const override { return false; }
  void updateScreenShareState(const QString& /*uid*/,
                              bool /*sharing*/) override {}
  void setScreenSharing(bool /*sharing*/) override {}
  void updateLocascreenState(bool /*sharing*/,
                             const std::string& /*deviceId*/) override {}
  void showInviteRemoteBtn(bool /*show*/) override {}
  void clearInviteUserStatus() override {}
  QRect screenToolbarGeometry() const override { return QRect(); }
  void addScreenRender(vexo::nyx::IMScreen* /*screen*/,
                       const std::string& /*deviceId*/) override {}
  void removeScreenRender(vexo::nyx::IMScreen* /*screen*/,
                          const std::string& /*deviceId*/) override {}

  // The record manager.
  QString recordRoomId() const override { return QString(); }
  vexo::nyx::IMStreamExporter* streamExporter() const override {
    return nullptr;
  }
  bool isOwnMicrophoneOpen() const override { return false; }
  QString roomMonitorId() const override { return QString(); }
  bool isScreenSharing() const override { return false; }
  void showRecordTime(bool /*show*/) override {}
  void setRecordPauseState(bool /*paused*/) override {}
  void placeRecordToolbar() override {}
  void clickStopRecordButton() override {}
  void showRecordStarted() override {}
  void showRecordStopped() override {}
  void showScreenRecordingTip(bool /*show*/) override {}
  void showNotice(const QString& /*text*/) override {}
  RecordLayoutSource recordLayoutSource() const override {
    return RecordLayoutSource();
  }

  // The live page.
  std::string getFocusVideoId() const override { return std::string(); }
  std::string getAvcFocusVideoId() const override { return std::string(); }
  void updateRoomAppData(const std::string& /*key*/,
                         const std::string& /*value*/) override {}

  // The share page, its selector and the whiteboard dialog.
  void shareScreenMode(bool /*value*/) override {}
  void createWhiteBoard(bool /*value*/) override {}
  bool applyScreenShare(const std::string& /*name*/) override { return false; }
  QString getSelfUserId() const override { return getUserId(); }
  CWhiteBoard* getWhiteBoardPage() const override { return nullptr; }
};
