#pragma once

// What the room pages and video panels ask of the room window. The room
// window answers every call: none has a body here, so a call the window
// does not answer fails the build. The tests' doubles start from
// client/testing/null_room_window_face.h, a face without a room.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QRect>
#include <QString>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_screen.h"
#include "nyx/nyx_types.h"

namespace vexo {
namespace nyx {
class IMStreamExporter;
class IRoom;
}  // namespace nyx
}  // namespace vexo

class CAudioPage;
class CChatsPage;
class CNumToolButton;
class CRemoteMod;
class CRemoteTitleLab;
class CVideoView;
class CSettingManager;
class CVideoPage;
class CWhiteBoard;
class CinvitePage;
class QWidget;

// Levels of the participants' sound, loudest first, one user a level.
using AudioLevelMap = std::map<int, std::string, std::greater<int>>;

// What the mixed recording lays out: the video page's views and layout as
// the room window sees them at one moment.
struct RecordLayoutView {
  std::string deviceId;  // the camera the view shows; empty when none
  bool visible = false;
};
struct RecordLayoutSource {
  bool centreLayout = false;    // the centre (orator) layout is shown
  bool screenViewInUse = false;  // the centre shows a screen
  std::string sharedScreenId;    // the screen page's subscribed screen
  std::string centreViewId;      // the centre view's device id
  bool hasSmallViews = false;    // the page has its list of small views
  std::vector<RecordLayoutView> smallViews;
  int galleryRows = 0;  // the current gallery grid; 0 when there is none
  int galleryCols = 0;
  std::vector<RecordLayoutView> views;  // every view of the page, in order
};

class RoomWindowFace {
 public:
  virtual ~RoomWindowFace() = default;

  // True until the room window begins to leave the meeting.
  virtual bool is_working() const = 0;
  // Shows |text| in the room window's tip label for |ms| milliseconds.
  virtual void showTipMsg(const QString& text, int ms) = 0;
  // True when the room frame window is full screen.
  virtual bool isFrameFullScreen() const = 0;
  // Stores the flags of the gallery's page buttons; nothing shows or
  // hides until applyPageButtons.
  virtual void setPageButtonsVisible(bool hasPrevious, bool hasNext) = 0;
  virtual void applyPageButtons() = 0;

  // What the participants list asks.
  // The own user id of the room, without a device suffix.
  virtual QString getUserId() const = 0;
  // True when the own user is the room's host.
  virtual bool isHost() const = 0;
  // True when |uid| is the room's host id.
  virtual bool isHostUser(const QString& uid) const = 0;
  // The participant menu of a row of the participants list.
  virtual void slot_userItemMenu(QString& uid) = 0;

  // What the participants page asks and tells.
  // The room, its id and the settings store the window was built with.
  virtual vexo::nyx::IRoom* getRoom() const = 0;
  virtual QString getRoomId() const = 0;
  virtual CSettingManager* roomSettings() const = 0;
  // The module pages the participants' joins, leaves and renames reach.
  virtual CVideoPage* getVideoPage() const = 0;
  virtual CAudioPage* getAudioPage() const = 0;
  virtual CChatsPage* getChatsPage() const = 0;
  // The invite page, built when first asked for; hasInvitePage tells
  // whether it was built.
  virtual bool hasInvitePage() const = 0;
  virtual CinvitePage* getInvitePage() const = 0;
  // The host id the room window keeps.
  virtual QString getHostId() const = 0;
  virtual void setHostId(const QString& uid) = 0;
  // The participants button's count text.
  virtual void setParticipantCount(const QString& text) = 0;
  // A participant who may control the shared screen joined (|add|) or
  // left.
  virtual void updateScreenUserList(const QString& uid,
                                    const QString& name,
                                    bool add) = 0;
  // The whiteboard page forgets the board of a participant who left.
  virtual void removeBoardOfUser(const QString& uid) = 0;
  // The host's buttons of the lists: mute (or unmute) all through the
  // conference, and close every participant's camera.
  virtual void muteAllThroughConference(bool unmute) = 0;
  virtual void slots_forbiddenCams_all() = 0;
  // The lists were merged into the room window (|checked|) or parted.
  virtual void combineUserPage(bool checked) = 0;
  // The own new name for the conference service's member record.
  virtual void forwardMemberName(const QString& uid, const QString& name) = 0;

  // What the screen toolbar asks while the local screen is shared.
  // Invites |uid| to control the local screen: 0 when the invitation went
  // out, else the reason it did not.
  virtual int invateRemoteContrl(const QString& uid, const QString& uname) = 0;
  // Ends the remote control of the local screen.
  virtual void termialRemoteContrl() = 0;
  // True when the local user is the one sharing the screen.
  virtual bool isSelfSharing() const = 0;
  // The screen toolbar's mark of |uid|'s control state (1 controls,
  // 1003 ended).
  virtual void updateInviteUserStatus(const QString& uid, int st) = 0;
  // The title label over a shared screen in the centre; null when the
  // room has no remote control.
  virtual CRemoteTitleLab* getRemoteLabe() const = 0;
  // The display name of a participant of the room.
  virtual QString getUserName(const QString& uid) const = 0;

  // What the video page asks and tells.
  // The room type's control-mode flag, read at join.
  virtual bool isControlMode() const = 0;
  // The host has disabled the participants' video.
  virtual bool isVideoDisabled() const = 0;
  // The checked state of the camera and microphone buttons.
  virtual void updateCameraState(bool on) = 0;
  virtual void updateMicrophoneState(bool on) = 0;
  // Nothing for 0; otherwise the device's button off and a tip. |kind|:
  // 0 microphone, 1 camera.
  virtual void handleDeviceError(int code, int kind) = 0;
  // The room window's list of published cameras.
  virtual void onCameraPublishChanged(const std::string& deviceId,
                                      bool published) = 0;
  // The room's statistics of one device.
  virtual vexo::nyx::MediaStats getMediaStats(
      const std::string& deviceId) const = 0;
  // The mixed local recording.
  virtual void attachToMixRecord(const std::string& deviceId) = 0;
  virtual void detachFromMixRecord(const std::string& deviceId) = 0;
  // Whether the own user has any camera (the participants page's mark).
  virtual void setLocalVideoAvailable(bool available) = 0;
  // A click on a view's status button.
  virtual void slot_staus_selected(CVideoView* view) = 0;
  // The participants page's display name: the part of the id before "@"
  // when no name is known.
  virtual QString getDisplayName(const QString& uid) const = 0;
  // The participant whose mixed video an AVC room shows.
  virtual QString getAvcUserId() const = 0;
  virtual QString getAvcUserName() const = 0;
  // The screen page's answer: the own screen is shared or some screen of
  // the room is published.
  virtual bool isScreenInUse() const = 0;
  // The mixed recording lays its videos out again after a layout switch.
  virtual void resetRecordLayout() = 0;
  // A participant left: the screen page forgets the shown remote screen,
  // the room its focus video ("meeting_focusVideo") or its lecturer
  // ("conference_lecturer").
  virtual void clearScreenShown() = 0;
  virtual void clearRoomFocusVideo() = 0;
  virtual void clearRoomLecturer() = 0;
  // Toggles between the gallery and the orator layout.
  virtual void showVideoLayout() = 0;
  // The remote-control title label shown (only while its desktop flag is
  // set) or hidden, and the room window's remote-control button.
  virtual void setRemoteLabelShow(bool show) = 0;
  virtual void showRemoteBtn(bool show) = 0;
  // The remote-control page; null without one.
  virtual CRemoteMod* getRemotePage() const = 0;
  // The platform a participant joined from ("android", "windows" ...).
  virtual QString getUserPlatform(const QString& uid) const = 0;
  // The audio page's RTSP microphone is open.
  virtual bool rtspMicOpened() const = 0;

  // What the audio page asks and tells.
  // The host has muted every participant ("meeting_muteAudioAll").
  virtual bool isMuteAll() const = 0;
  // A participant's microphone opened or closed: the participants list and
  // the video views.
  virtual void onRemoteMicrophoneStatus(const QString& uid, bool open) = 0;
  // The host forgets the lecturer when it was |uid| (its microphone closed).
  virtual void clearLecturerIfMicClosed(const QString& uid) = 0;
  // The host picks the large video from the levels.
  virtual void chooseLecturer(const AudioLevelMap& levels) = 0;
  // The levels for the participants list and the thumbnails.
  virtual void updateAudioLevels(const vexo::nyx::AudioInfo& info) = 0;
  // The audio mark of a user's thumbnail: 0 open, -1 closed.
  virtual void setUserAudioLevel(const QString& uid, int level) = 0;
  // The room runs in AVC mode (one mixed video).
  virtual bool isAvcMode() const = 0;
  // The video page's RTSP source for the RTSP microphone: start it for
  // sound (0 when started), stop it unless something else uses it.
  virtual int startFakebyAudio() = 0;
  virtual int stopFakeClient() = 0;
  // The video page has an RTSP client, and its last error text.
  virtual bool hasRtspClient() const = 0;
  virtual QString rtspErrorText() const = 0;

  // What the whiteboard page asks and tells.
  // The room window is the active window.
  virtual bool isActiveWindow() const = 0;
  // Shows the room frame normal (not minimised) and activates it.
  virtual void raiseFrame() = 0;
  // The native id of the room frame's top-level window, which boards are
  // drawn over.
  virtual vexo::nyx::WindowId frameWindowId() const = 0;

  // What the chat page asks and tells.
  // The meeting's IM receiver: the last text of the conference
  // information; empty while the meeting has none.
  virtual QString imReceiver() const = 0;
  // The chat buttons of the frame toolbar and of the screen-share toolbar;
  // null without the toolbar.
  virtual CNumToolButton* frameChatButton() const = 0;
  virtual CNumToolButton* screenChatButton() const = 0;
  // The frame toolbar is shown, and its height.
  virtual bool frameToolbarVisible() const = 0;
  virtual int frameToolbarHeight() const = 0;
  // The screen-share toolbar is shown; slides it in (true) or out.
  virtual bool screenToolbarVisible() const = 0;
  virtual void moveScreenToolbar(bool show) = 0;
  // The room frame window that holds the room window; null when none.
  virtual QWidget* roomFrame() const = 0;

  // What the screen-share page asks and tells.
  // The room is joined and working (the room's own state).
  virtual bool roomIsWorking() const = 0;
  // A participant's sharing mark in the participants lists.
  virtual void updateScreenShareState(const QString& uid, bool sharing) = 0;
  // The room window's flag that a screen share is in progress.
  virtual void setScreenSharing(bool sharing) = 0;
  // The own sharing started (the published screen's id) or stopped ("").
  virtual void updateLocascreenState(bool sharing,
                                     const std::string& deviceId) = 0;
  // The screen toolbar's invite-to-control button and its marks.
  virtual void showInviteRemoteBtn(bool show) = 0;
  virtual void clearInviteUserStatus() = 0;
  // The screen toolbar's geometry.
  virtual QRect screenToolbarGeometry() const = 0;
  // The video page shows a subscribed screen in the centre, or takes it
  // off.
  virtual void addScreenRender(vexo::nyx::IMScreen* screen,
                               const std::string& deviceId) = 0;
  virtual void removeScreenRender(vexo::nyx::IMScreen* screen,
                                  const std::string& deviceId) = 0;

  // What the record manager asks and tells.
  // The room window's room id, and the room's stream exporter (null
  // without a room).
  virtual QString recordRoomId() const = 0;
  virtual vexo::nyx::IMStreamExporter* streamExporter() const = 0;
  // The room's application data is written with updateRoomAppData
  // (below, with the live page's).
  // The own microphone is open (the audio page asked with the own user id).
  virtual bool isOwnMicrophoneOpen() const = 0;
  // The decimal id of the monitor that holds most of the room window, else
  // of the nearest one; empty when unknown.
  virtual QString roomMonitorId() const = 0;
  // A screen is shared in the room.
  virtual bool isScreenSharing() const = 0;
  // The record toolbar's running time and pause mark, and its placement.
  virtual void showRecordTime(bool show) = 0;
  virtual void setRecordPauseState(bool paused) = 0;
  virtual void placeRecordToolbar() = 0;
  // The frame toolbar: a click on its "stopRecord" button, and its record
  // buttons' started and stopped looks.
  virtual void clickStopRecordButton() = 0;
  virtual void showRecordStarted() = 0;
  virtual void showRecordStopped() = 0;
  // The screen toolbar's recording mark.
  virtual void showScreenRecordingTip(bool show) = 0;
  // A notice of the room window.
  virtual void showNotice(const QString& text) = 0;
  // The video page as the mixed recording lays it out.
  virtual RecordLayoutSource recordLayoutSource() const = 0;

  // What the live page asks and tells.
  // The video page's focus video id, and the main video's id of an AVC
  // room; empty while none is set.
  virtual std::string getFocusVideoId() const = 0;
  virtual std::string getAvcFocusVideoId() const = 0;
  // Writes |value| under |key| of the room's application data.
  virtual void updateRoomAppData(const std::string& key,
                                 const std::string& value) = 0;

  // What the share page, its selector and the whiteboard dialog ask.
  // Starts the share mode, or ends it while the own screen is shared (the
  // argument is not used).
  virtual void shareScreenMode(bool value) = 0;
  // Creates and opens a shared whiteboard of the room window's own size.
  virtual void createWhiteBoard(bool value) = 0;
  // Shares the own screen or window named |name| (UTF-8) with the share
  // page's options; whether the share started.
  virtual bool applyScreenShare(const std::string& name) = 0;
  // The own user id as the participants page reports it.
  virtual QString getSelfUserId() const = 0;
  // The whiteboard page; null without one.
  virtual CWhiteBoard* getWhiteBoardPage() const = 0;
};
