#pragma once

// The room window's video page: one view per participant and camera,
// placed in the thumbnail strip around the centre view or in the paged
// gallery; it subscribes the remote cameras that are shown (and drops
// those that are not, every 6000 ms), publishes the own camera, and
// offers an RTSP device's stream as the camera "rtsp Camera" and, for the
// audio page, as a microphone.
//
// The listener operations run on the engine's callback thread and only
// emit sig_<operation>; the work happens in slot_<operation>, queued on
// the GUI thread. _viewsMutex guards _views against the check and the
// statistics refresh, _camerasMutex guards _publishedCameras; no operation
// holds both.

#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_rtsp_client.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video.h"
#include "room/pages/c_detail_mod.h"

namespace vexo {
namespace nyx {
// The camera's status, as the listener signals name it.
using CameraStatus = DeviceStatus;
}  // namespace nyx
}  // namespace vexo
// An engine result code, as the listener signals name it.
using Result = vexo::nyx::Result;

class CSettingManager;
namespace vexo {
namespace nyx {
class IMScreen;
}  // namespace nyx
}  // namespace vexo
class CVideoLayout;
class CVideoOneByOneLayout;
class CVideoOneCenterLayout;
class CVideoView;
class MediaCaptureFromRtsp;
class QMenu;
class QTimer;
class RtspCapturerFactory;
class SecretSeal;
class CVideoSetMenu;

struct VideoRecord {
  std::string deviceId;
  std::string userId;
  std::string name;
  int status = 0;
  bool empty() const { return userId.empty(); }
};

// What the page takes from outside besides the room window and the module;
// the defaults are the client's own.
struct VideoPageParts {
  CSettingManager* settings = nullptr;  // CSettingManager::instance()
  SecretSeal* seal = nullptr;           // SecretSeal::instance()
  std::function<vexo::nyx::RtspClient*()> createRtspClient;  // ::create
  RtspCapturerFactory* capturers = nullptr;  // the SDK's
};

class CVideoPage : public CDetailMod<vexo::nyx::IMVideo,
                                     vexo::nyx::IMVideo::IListener>,
                   public vexo::nyx::ICameraDevice::IListener,
                   public vexo::nyx::RtspClient::IListenerStatus {
  Q_OBJECT
 public:
  static constexpr int kCheckIntervalMs = 6000;
  static const char kRtspCameraId[];

  CVideoPage(QWidget* parent,
             RoomWindowFace* roomWnd,
             vexo::nyx::IMVideo* module,
             VideoPageParts parts = VideoPageParts());
  ~CVideoPage() override;
  // The room is about to go with its modules: the video module's camera
  // device is let go too.
  void releaseModule();

  // IMVideo::IListener; engine thread.
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override;
  void onCameraDataNotify(int level,
                          const std::string& description,
                          const std::string& deviceId) override;
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override;
  void onUnpublishCameraNotify(const vexo::nyx::Camera& camera) override;
  void onSubscribeResult(int result, const std::string& deviceId) override;
  void onUnsubscribeResult(int result, const std::string& deviceId) override;
  void onPublishLocalResult(int result, const std::string& deviceId) override;
  void onUnpublishLocalResult(int result,
                              const std::string& deviceId) override;
  // ICameraDevice::IListener; engine thread.
  void onCameraPlugin(const vexo::nyx::Camera& camera) override;
  void onCameraPlugout(const vexo::nyx::Camera& camera) override;
  // RtspClient::IListenerStatus; the SDK's main thread.
  void onStartResult(int result,
                     std::string message,
                     int width,
                     int height) override;
  void onStopResult(int result, std::string message) override;
  // A stream that plays without RTP: the tip of slot_onRtspStatusNotify.
  void onStatusNotify(int status, std::string message) override;

  // View registry.
  CVideoView* findOrCreateView(const QString& userId, const QString& deviceId);
  CVideoView* findUserView(const QString& userId) const;
  void deleteViews(const QList<CVideoView*>& views);
  void updateViewName(const QString& userId, const QString& name);
  void setUserMicState(const QString& userId, bool on);
  void updateVideoStats();
  void hideVideoStats();
  int getLocalCameraCount();
  int getRemoteCameraCount(const std::string& userId);
  void setUserDeviceId(const QString& userId, const std::string& deviceId);
  const QList<CVideoView*>& views() const { return _views; }

  // Remote cameras.
  void attachVideo(const std::string& deviceId);
  void detachVideo(const std::string& deviceId);
  void unsubscribeCamera(const std::string& deviceId);
  void resubscribeCamera(const std::string& deviceId);
  void restartCheckTimer();
  void stopCheckTimer();
  void UpdateCenterVideoQuality(const QString& videoId);
  void applyGalleryQuality();
  vexo::nyx::Camera getPublishedCamera(const std::string& deviceId);
  bool isPublishedRemote(const std::string& deviceId);

  // Own camera and RTSP source.
  std::string currentCameraId();
  void SetCapOption(const std::string& deviceId,
                    vexo::nyx::CameraCapability wanted);
  void applyJoinCapability(vexo::nyx::CameraCapability capability);
  void showCameraMenu(CVideoSetMenu* menu, QWidget* anchor);
  void refreshCameraMenu(const vexo::nyx::Camera& camera, bool flag);
  bool updateCameraAvailability();
  bool isRtspCameraPublished();
  void releaseRtsp();
  // The RTSP camera's picture source, made with the first use of the RTSP
  // device (none after the release).
  MediaCaptureFromRtsp* rtspCapture() const;
  const vexo::nyx::Camera& rtspCamera() const { return _rtspCamera; }
  const vexo::nyx::Camera& publishedCamera() const { return _publishedCamera; }
  bool rtspStarted() const { return _rtspStarted; }
  bool rtspCameraOn() const { return _rtspCameraOn; }

  // Layout state the room window and the tests read.
  CVideoLayout* currentLayout() const { return _layout; }
  CVideoOneCenterLayout* centerLayout() const { return _centerLayout; }
  CVideoOneByOneLayout* galleryLayout() const { return _galleryLayout; }
  bool isCenterMode() const { return _centerMode; }
  // Makes the gallery (false) or the centre layout current, as the layout
  // switch does, and checks the subscriptions.
  // Lays the views out again, switching between the centre layout and
  // the gallery when |toggle|; |fullScreen| keeps the strip empty.
  void switchLayout(bool fullScreen, bool toggle);

  // The centre: a shared screen (4) before the host's focus video (3),
  // the own locked video (2), the lecturer (1) and the plain centre video
  // (0). Each setter stores its record and has the strip select the user
  // with that status; the view the strip selected, or null.
  CVideoView* setFocusVideo(const std::string& deviceId,
                            const std::string& userId,
                            const std::string& name);
  CVideoView* setLockedVideo(const std::string& deviceId,
                             const std::string& userId,
                             const std::string& name);
  CVideoView* setLecturerVideo(const std::string& deviceId,
                               const std::string& userId,
                               const std::string& name);
  CVideoView* setCentreVideo(const std::string& deviceId,
                             const std::string& userId,
                             const std::string& name);
  CVideoView* setScreenVideo(const std::string& deviceId,
                             const std::string& userId,
                             const std::string& name);
  void clearFocusVideo();
  void clearLockedVideo();
  void clearLockedRecord();
  void clearLecturerVideo();
  void clearScreenVideo();
  // The screen page hands a subscribed screen over to the alternate centre
  // view, and takes it back.
  void addScreenRender(vexo::nyx::IMScreen* screen, const std::string& did);
  void removeScreenRender(vexo::nyx::IMScreen* screen,
                          const std::string& did);
  // A participant joined or left the room.
  void onUserJoined(const std::string& userId);
  void onUserLeft(const std::string& userId);
  // The room window forgets the screen, focus or lecturer of |userId|.
  void clearRoomMarksOf(const std::string& userId);
  // Puts the other participant (two views) or the lecturer back.
  void restoreCentre();
  // The first record that holds a user, by precedence; with none, the
  // other side's user and 0.
  void currentCentreChoice(QString& userId, int& status);
  // The other participant's user id (a showing one first); |count| gets
  // the number of views.
  QString GetOtherSideViewId(int& count);
  const VideoRecord& screenVideo() const { return _screenVideo; }
  const VideoRecord& focusVideo() const { return _focusVideo; }
  const VideoRecord& lockedVideo() const { return _lockedVideo; }
  const VideoRecord& lecturerVideo() const { return _lecturerVideo; }
  const VideoRecord& centreVideo() const { return _centerVideo; }
  // The main AVC video: the mixer's camera and the user it stands for.
  const VideoRecord& avcVideo() const { return _avcVideo; }
  // The device id of an AVC room's mixed main video; empty while none.
  std::string getAvcFocusVideoId() const { return _avcVideo.deviceId; }
  void setStopped(bool stopped) { _stopped = stopped; }
  // The room window starts to leave: views are no longer assigned, and the
  // room forgets the own user's screen, focus and lecturer marks.
  void stop();
  // The device id of the last view of |userId|, or empty.
  QString getUserDeviceId(const QString& userId) const;
  // In the gallery a view without video yet moves to the front: the own
  // view to the first cell, any other to the second.
  void AdjustItemIndex(CVideoView* view);
  bool isFloating() const { return _floating; }
  void setFloating(bool on) { _floating = on; }
  QString lecturerUid() const { return _lecturerUid; }
  void setLecturerUid(const QString& uid) { _lecturerUid = uid; }
  QTimer* checkTimer() const { return _checkTimer; }
  int galleryQuality() const { return _galleryQuality; }
  int thumbnailQuality() const { return _thumbnailQuality; }
  int centerQuality() const { return _centerQuality; }

 public Q_SLOTS:
  bool openLocaCamera(bool isOn);
  void controlCamera(bool isOn);
  void switchCamera(vexo::DeviceId& id);
  void slot_set_cam_dev(QString device);
  int openRtspCamera(bool isOn);
  int startFakeClient(bool isOpenVideo = true);
  int stopFakeClient();
  int startFakebyAudio();
  int stopFackebyAduio();
  // The RTSP client, made on first use (making one loads the player);
  // null once released.
  vexo::nyx::RtspClient* getRtspClinet() const;

  void handleTimeout();
  void SubAllRemoteVideos(bool bSub);
  void slot_timer(int command);

  void videoCenterVClick(CVideoView* view);
  void videoCenterDoubleClick(CVideoView* view);
  void videoRightClick(CVideoView* view);
  void slot_status_selected_videopage(CVideoView* view);
  // The strip selected |selectCenter| with status |st|: the centre takes
  // it unless it shows a reason of higher precedence.
  int videoShowinCenter(CVideoView* lastCenter,
                        CVideoView* selectCenter,
                        int st);
  void setRecordItem(int) {}

 Q_SIGNALS:
  void videoPageActived();
  void videoPageDoubleClick();
  void sigvideoRightClickded(CVideoView* view);
  // Escape reached the page while the room's frame is in full screen.
  void sigVideoEcsKeyPrss();

  void sig_onCameraStatusNotify(vexo::nyx::CameraStatus status,
                                const vexo::DeviceId& fromId);
  void sig_onCameraDataNotify(int level,
                              const vexo::String& description,
                              const vexo::DeviceId& fromId);
  void sig_onPublishCameraNotify(const vexo::nyx::Camera& camera);
  void sig_onUnpublishCameraNotify(const vexo::nyx::Camera& camera);
  void sig_onSubscribeResult(Result result, const vexo::DeviceId& fromId);
  void sig_onUnsubscribeResult(Result result, const vexo::DeviceId& fromId);
  void sig_onPublishLocalResult(Result result, const vexo::DeviceId& fromId);
  void sig_onUnpublishLocalResult(Result result, const vexo::DeviceId& fromId);
  void sig_onCameraPlugin(const vexo::nyx::Camera& item);
  void sig_onCameraPlugout(const vexo::nyx::Camera& item);
  void sig_onStartRtspResult(int result);
  void sig_onStopRtspResult(int result);
  void sig_onRtspStatusNotify(int status);

 private Q_SLOTS:
  void slot_onCameraStatusNotify(vexo::nyx::CameraStatus status,
                                 const vexo::DeviceId& fromId);
  void slot_onCameraDataNotify(int level,
                               const vexo::String& description,
                               const vexo::DeviceId& fromId);
  void slot_onPublishCameraNotify(const vexo::nyx::Camera& camera);
  void slot_onUnpublishCameraNotify(const vexo::nyx::Camera& camera);
  void slot_onSubscribeResult(Result result, const vexo::DeviceId& fromId);
  void slot_onUnsubscribeResult(Result result, const vexo::DeviceId& fromId);
  void slot_onPublishLocalResult(Result result, const vexo::DeviceId& fromId);
  void slot_onUnpublishLocalResult(Result result,
                                   const vexo::DeviceId& fromId);
  void slot_onCameraPlugin(const vexo::nyx::Camera& item);
  void slot_onCameraPlugout(const vexo::nyx::Camera& item);
  void slot_onStartRtspResult(int result);
  void slot_onStopRtspResult(int result);
  void slot_onRtspStatusNotify(int status);
  void slot_galleryPageTurned();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Escape in full screen asks the room window to leave it and ends here,
  // so that the window does not toggle it once more; any other key, and
  // Escape outside full screen, travels on.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The user ids of the views the current layout shows.
  QSet<QString> shownUserIds() const;
  // Sends a camera switch unless from and to are the same camera.
  int switchLocal(const std::string& fromId, const std::string& toId);
  QString ownUserId() const;
  // Gives |view| the video |vid| of |uid|.
  void onSelcetedWnd(CVideoView* view,
                     const QString& vid,
                     const QString& uid,
                     const QString& uname);
  void updateCentreButton();
  bool isCentreFree() const;
  bool isScreenSharing() const;
  bool ownViewStaysOut() const;
  vexo::nyx::CameraCapability settingsCapability() const;
  int subscribeAt(const std::string& deviceId, int quality);
  void changeQuality(const std::string& deviceId, int quality);

  CSettingManager* _settings;
  SecretSeal* _seal;
  RtspCapturerFactory* _capturers;

  CVideoLayout* _layout = nullptr;
  CVideoOneCenterLayout* _centerLayout = nullptr;
  CVideoOneByOneLayout* _galleryLayout = nullptr;
  bool _centerMode = true;
  bool _floating = false;
  QString _lecturerUid;
  vexo::nyx::ICameraDevice* _cameraDevice = nullptr;
  QList<CVideoView*> _views;
  VideoRecord _screenVideo, _focusVideo, _lockedVideo, _lecturerVideo,
      _centerVideo;
  VideoRecord _avcVideo, _avcFirstVideo;
  bool _avcSeen = false;
  vexo::nyx::RtspClient* _rtspClient = nullptr;
  std::function<vexo::nyx::RtspClient*()> _createRtspClient;
  bool _rtspReleased = false;
  MediaCaptureFromRtsp* _rtspCapture = nullptr;
  vexo::nyx::Camera _rtspCamera;
  CVideoSetMenu* _cameraMenu = nullptr;
  vexo::nyx::Camera _publishedCamera;
  QString _camDev;
  std::list<vexo::nyx::Camera> _publishedCameras;
  mutable QMutex _viewsMutex;
  QMutex _camerasMutex;
  QTimer* _checkTimer = nullptr;
  int _galleryQuality = 1;
  int _thumbnailQuality = 1;
  int _centerQuality = 1;
  std::map<std::string, vexo::nyx::CameraCapability> _capCache;
  bool _stopped = false;
  bool _rtspStarted = false;
  bool _rtspForVideo = false;
  bool _rtspCameraOn = false;
  bool _rtspAudio = false;
  bool reopenAfterSwitch = false;
  // SubAllRemoteVideos(false) holds every remote camera off.
  bool _remoteVideosOff = false;
  // Subscriptions sent and not yet answered.
  std::set<std::string> _pendingSubscribes;
};
