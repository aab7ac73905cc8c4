/*
 * Gives page code a room window to talk to when no real one exists. A test fills the public fields
 * first, the page reads them through the getters, and the page's commands leave formatted lines in
 * calls that the test compares as a list. Most commands change nothing else; the page button pair,
 * cameraOn and active are the exceptions, so a getter usually keeps its scripted answer whatever
 * the page has commanded. Only stats has a lock, so the other fields and calls belong to one
 * thread at a time.
 */
#pragma once

// A room window for the room pages' tests: answers as scripted and records
// every call in order ("showTipMsg(text,3000)", "applyPageButtons()" ...).

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include <QMap>
#include <QStringList>

#include "testing/null_room_window_face.h"

// Anything not overridden here keeps the behaviour of NullRoomWindowFace. Members are public on
// purpose: the test sets and reads them directly.
class FakeRoomWindow : public NullRoomWindowFace {
 public:
  bool is_working() const override { return working; }
  void showTipMsg(const QString& text, int ms) override {
    calls << QString("showTipMsg(%1,%2)").arg(text).arg(ms);
  }
  bool isFrameFullScreen() const override { return fullScreen; }
  // Only stores the wish; what counts as shown changes in applyPageButtons. After
  // setPageButtonsVisible(true, false) previousShown is still false, so a page that forgets to
  // apply can be caught. Flags are written as digits, here "setPageButtonsVisible(1,0)".
  void setPageButtonsVisible(bool hasPrevious, bool hasNext) override {
    storedPrevious = hasPrevious;
    storedNext = hasNext;
    calls << QString("setPageButtonsVisible(%1,%2)")
                 .arg(hasPrevious)
                 .arg(hasNext);
  }
  // Copies whatever pair was stored last, so two stores before one apply show only the second.
  // Without an earlier store it shows both buttons as hidden.
  void applyPageButtons() override {
    previousShown = storedPrevious;
    nextShown = storedNext;
    calls << "applyPageButtons()";
  }

  QString getUserId() const override { return userId; }
  bool isHost() const override { return host; }
  // An empty hostId means that no host is known. Without the first test an empty uid would equal
  // it and pass for the host.
  bool isHostUser(const QString& uid) const override {
    return !hostId.isEmpty() && uid == hostId;
  }
  // The face takes uid by non-const reference, but the string is left as it came.
  void slot_userItemMenu(QString& uid) override {
    calls << QString("slot_userItemMenu(%1)").arg(uid);
  }

  // The call is recorded before the scripted result is returned, so a refused invitation shows in
  // calls too. The two-argument arg fills both markers in one pass, so a percent sign inside uid
  // is not taken for a marker.
  int invateRemoteContrl(const QString& uid, const QString& uname) override {
    calls << QString("invateRemoteContrl(%1,%2)").arg(uid, uname);
    return inviteResult;
  }
  void termialRemoteContrl() override { calls << "termialRemoteContrl()"; }
  void updateInviteUserStatus(const QString& uid, int st) override {
    calls << QString("updateInviteUserStatus(%1,%2)").arg(uid).arg(st);
  }
  CRemoteTitleLab* getRemoteLabe() const override { return remoteLabel; }
  bool isSelfSharing() const override { return selfSharing; }
  // An unknown uid gives a null string and adds no entry to the map.
  QString getUserName(const QString& uid) const override {
    return userNames.value(uid);
  }

  bool isControlMode() const override { return controlMode; }
  bool isVideoDisabled() const override { return videoDisabled; }
  // Besides the line in calls, the last value stays in cameraOn for the test to read;
  // updateMicrophoneState keeps only its line.
  void updateCameraState(bool on) override {
    cameraOn = on;
    calls << QString("updateCameraState(%1)").arg(on);
  }
  void updateMicrophoneState(bool on) override {
    calls << QString("updateMicrophoneState(%1)").arg(on);
  }
  // A zero code leaves no trace, so pages may report every result without filling calls. A code of
  // 5 with kind 1 adds "handleDeviceError(5,1)".
  void handleDeviceError(int code, int kind) override {
    if (code != 0)
      calls << QString("handleDeviceError(%1,%2)").arg(code).arg(kind);
  }
  void onCameraPublishChanged(const std::string& deviceId,
                              bool published) override {
    calls << QString("onCameraPublishChanged(%1,%2)")
                 .arg(QString::fromStdString(deviceId))
                 .arg(published);
  }
  vexo::nyx::MediaStats getMediaStats(
      const std::string& deviceId) const override {
    // Held through the lookup and the copy, so a test that changes stats from another thread must
    // hold statsMutex as well.
    std::lock_guard<std::mutex> lock(statsMutex);
    auto it = stats.find(deviceId);
    // A device without an entry gets default-constructed stats. Using find rather than operator[]
    // keeps the map unchanged, which a const method needs.
    return it == stats.end() ? vexo::nyx::MediaStats() : it->second;
  }
  void attachToMixRecord(const std::string& deviceId) override {
    calls << QString("attachToMixRecord(%1)")
                 .arg(QString::fromStdString(deviceId));
  }
  void detachFromMixRecord(const std::string& deviceId) override {
    calls << QString("detachFromMixRecord(%1)")
                 .arg(QString::fromStdString(deviceId));
  }
  void setLocalVideoAvailable(bool available) override {
    calls << QString("setLocalVideoAvailable(%1)").arg(available);
  }
  QString getAvcUserId() const override { return avcUserId; }
  QString getAvcUserName() const override { return avcUserName; }
  bool rtspMicOpened() const override { return rtspMic; }
  bool isScreenInUse() const override { return screenInUse; }
  void resetRecordLayout() override { calls << "resetRecordLayout()"; }
  void clearScreenShown() override { calls << "clearScreenShown()"; }
  void clearRoomFocusVideo() override { calls << "clearRoomFocusVideo()"; }
  void clearRoomLecturer() override { calls << "clearRoomLecturer()"; }
  void showVideoLayout() override { calls << "showVideoLayout()"; }
  void setRemoteLabelShow(bool show) override {
    calls << QString("setRemoteLabelShow(%1)").arg(show);
  }
  void showRemoteBtn(bool show) override {
    calls << QString("showRemoteBtn(%1)").arg(show);
  }
  CRemoteMod* getRemotePage() const override { return remotePage; }
  QString getUserPlatform(const QString& uid) const override {
    return platforms.value(uid);
  }

  bool isMuteAll() const override { return muteAll; }
  void onRemoteMicrophoneStatus(const QString& uid, bool open) override {
    calls << QString("onRemoteMicrophoneStatus(%1,%2)").arg(uid).arg(open);
  }
  void clearLecturerIfMicClosed(const QString& uid) override {
    calls << QString("clearLecturerIfMicClosed(%1)").arg(uid);
  }
  // Folds the whole map into one line, in the map's own iteration order. Entries u1 with "3" and
  // u2 with "7" give "chooseLecturer(u1:3 u2:7)", and an empty map gives "chooseLecturer()".
  void chooseLecturer(const AudioLevelMap& levels) override {
    QStringList parts;
    for (const auto& entry : levels)
      parts << QString("%1:%2").arg(entry.first).arg(
                   QString::fromStdString(entry.second));
    calls << QString("chooseLecturer(%1)").arg(parts.join(' '));
  }
  // Only inputLevel reaches the line; a test that cares about other parts of info can't see them
  // here.
  void updateAudioLevels(const vexo::nyx::AudioInfo& info) override {
    calls << QString("updateAudioLevels(%1)").arg(info.inputLevel);
  }
  void setUserAudioLevel(const QString& uid, int level) override {
    calls << QString("setUserAudioLevel(%1,%2)").arg(uid).arg(level);
  }
  bool isAvcMode() const override { return avcMode; }
  // The result comes from startFakeResult, while stopFakeClient below has no scripted failure and
  // returns 0 each time.
  int startFakebyAudio() override {
    calls << "startFakebyAudio()";
    return startFakeResult;
  }
  int stopFakeClient() override {
    calls << "stopFakeClient()";
    return 0;
  }
  bool hasRtspClient() const override { return rtspClient; }
  QString rtspErrorText() const override { return rtspError; }

  bool isActiveWindow() const override { return active; }
  // Makes the next isActiveWindow call answer true, as a raised window would. Nothing here turns
  // active off again, so a test that needs an inactive window sets it to false first.
  void raiseFrame() override {
    active = true;
    calls << "raiseFrame()";
  }
  // Wraps the raw handle anew on each call, so a change to frameWindow is seen by the next caller.
  vexo::nyx::WindowId frameWindowId() const override {
    return vexo::nyx::WindowId(frameWindow);
  }

  QString imReceiver() const override { return receiver; }
  CNumToolButton* frameChatButton() const override { return frameChat; }
  CNumToolButton* screenChatButton() const override { return screenChat; }
  bool frameToolbarVisible() const override { return frameToolbarShown; }
  int frameToolbarHeight() const override { return frameToolbarH; }
  bool screenToolbarVisible() const override { return screenToolbarShown; }
  // Leaves screenToolbarShown alone: screenToolbarVisible answers as scripted even after a move.
  void moveScreenToolbar(bool show) override {
    calls << QString("moveScreenToolbar(%1)").arg(show);
  }
  QWidget* roomFrame() const override { return frame; }
  bool roomIsWorking() const override { return roomWorking; }
  void updateScreenShareState(const QString& uid, bool sharing) override {
    calls << QString("updateScreenShareState(%1,%2)").arg(uid).arg(sharing);
  }
  // Does not touch screenSharing or selfSharing, so a test that wants isScreenSharing to follow
  // has to set the field itself.
  void setScreenSharing(bool sharing) override {
    calls << QString("setScreenSharing(%1)").arg(sharing);
  }
  // The line keeps the parameter order, flag first and device second, unlike
  // updateScreenShareState where the user comes first.
  void updateLocascreenState(bool sharing,
                             const std::string& deviceId) override {
    calls << QString("updateLocascreenState(%1,%2)")
                 .arg(sharing)
                 .arg(QString::fromStdString(deviceId));
  }
  void showInviteRemoteBtn(bool show) override {
    calls << QString("showInviteRemoteBtn(%1)").arg(show);
  }
  void clearInviteUserStatus() override { calls << "clearInviteUserStatus()"; }
  QRect screenToolbarGeometry() const override { return screenToolbarRect; }
  // The screen pointer is ignored and may be null; only the device id is recorded. The same holds
  // for removeScreenRender.
  void addScreenRender(vexo::nyx::IMScreen*,
                       const std::string& deviceId) override {
    calls << QString("addScreenRender(%1)").arg(QString::fromStdString(deviceId));
  }
  void removeScreenRender(vexo::nyx::IMScreen*,
                          const std::string& deviceId) override {
    calls << QString("removeScreenRender(%1)")
                 .arg(QString::fromStdString(deviceId));
  }
  std::string getFocusVideoId() const override { return focusVideoId; }
  std::string getAvcFocusVideoId() const override { return avcFocusVideoId; }
  void updateRoomAppData(const std::string& key,
                         const std::string& value) override {
    calls << QString("updateRoomAppData(%1,%2)")
                 .arg(QString::fromStdString(key), QString::fromStdString(value));
  }

  // The share page, its selector and the whiteboard dialog.
  void shareScreenMode(bool value) override {
    calls << QString("shareScreenMode(%1)").arg(value);
  }
  void createWhiteBoard(bool value) override {
    calls << QString("createWhiteBoard(%1)").arg(value);
  }
  // Recorded before the answer is given, so an attempt that shareResult turns down is visible as
  // well.
  bool applyScreenShare(const std::string& name) override {
    calls << QString("applyScreenShare(%1)").arg(QString::fromStdString(name));
    return shareResult;
  }
  QString getSelfUserId() const override { return selfUserId; }
  CWhiteBoard* getWhiteBoardPage() const override { return whiteBoardPage; }
  // True by default, so a share goes through unless the test scripts a refusal.
  bool shareResult = true;
  QString selfUserId;
  CWhiteBoard* whiteBoardPage = nullptr;

  QString recordRoomId() const override { return roomId; }
  vexo::nyx::IMStreamExporter* streamExporter() const override {
    return exporter;
  }
  bool isOwnMicrophoneOpen() const override { return microphoneOpen; }
  QString roomMonitorId() const override { return monitorId; }
  bool isScreenSharing() const override { return screenSharing; }
  void showRecordTime(bool show) override {
    calls << QString("showRecordTime(%1)").arg(show);
  }
  void setRecordPauseState(bool paused) override {
    calls << QString("setRecordPauseState(%1)").arg(paused);
  }
  void placeRecordToolbar() override { calls << "placeRecordToolbar()"; }
  void clickStopRecordButton() override {
    // Logged ahead of the callback, so lines the callback causes come after the click in calls, in
    // the order of cause and effect.
    calls << "clickStopRecordButton()";
    // Calling an empty std::function throws std::bad_function_call, so a test that sets no handler
    // gets only the line.
    if (onStopRecordClicked)
      onStopRecordClicked();
  }
  void showRecordStarted() override { calls << "showRecordStarted()"; }
  void showRecordStopped() override { calls << "showRecordStopped()"; }
  void showScreenRecordingTip(bool show) override {
    calls << QString("showScreenRecordingTip(%1)").arg(show);
  }
  void showNotice(const QString& text) override {
    calls << QString("showNotice(%1)").arg(text);
  }
  // Returned by value: the caller works on a copy and can't alter the scripted layout.
  RecordLayoutSource recordLayoutSource() const override { return layout; }

  // Scripted answers.
  // The record manager's room.
  QString roomId;
  // The raw pointers in this class are borrowed. It never deletes them, so the test keeps the
  // objects alive for as long as a page may ask for them.
  vexo::nyx::IMStreamExporter* exporter = nullptr;
  bool microphoneOpen = false;
  QString monitorId;
  bool screenSharing = false;
  RecordLayoutSource layout;
  // Runs on a click of the frame toolbar's "stopRecord" button, as the
  // room window's connection to the record manager's stop does.
  std::function<void()> onStopRecordClicked;
  std::string focusVideoId;
  std::string avcFocusVideoId;
  // Separate from working: roomIsWorking reads this flag and is_working the other, and a test that
  // ends the room may need to set both.
  bool roomWorking = true;
  QRect screenToolbarRect;
  QString receiver;
  CNumToolButton* frameChat = nullptr;
  CNumToolButton* screenChat = nullptr;
  bool frameToolbarShown = false;
  int frameToolbarH = 0;
  bool screenToolbarShown = false;
  QWidget* frame = nullptr;
  bool muteAll = false;
  bool avcMode = false;
  int startFakeResult = 0;
  bool rtspClient = false;
  QString rtspError;
  bool active = true;
  vexo::nyx::NativeWindowHandle frameWindow = 0;
  bool controlMode = false;
  bool videoDisabled = false;
  bool cameraOn = false;
  QString avcUserId;
  QString avcUserName;
  bool rtspMic = false;
  bool screenInUse = false;
  // Mutable because getMediaStats is const and still has to lock it.
  mutable std::mutex statsMutex;
  std::map<std::string, vexo::nyx::MediaStats> stats;
  int inviteResult = 0;
  CRemoteTitleLab* remoteLabel = nullptr;
  CRemoteMod* remotePage = nullptr;
  QMap<QString, QString> platforms;
  // Starts true, unlike screenSharing, so tests of a user who shares nothing have to clear it.
  bool selfSharing = true;
  QMap<QString, QString> userNames;
  QString userId;
  // Not tied to hostId. For a local user who is host under both questions, set host to true and
  // hostId to the same value as userId.
  bool host = false;
  QString hostId;
  bool working = true;
  bool fullScreen = false;
  // State of the page buttons as the room window would show them.
  bool storedPrevious = false;
  bool storedNext = false;
  // This pair changes only in applyPageButtons, which makes it the place to check what the user
  // would see.
  bool previousShown = false;
  bool nextShown = false;
  // Grows over the whole life of the object; nothing here empties it, so a test clears it between
  // steps when it wants only the newest calls.
  QStringList calls;
};
