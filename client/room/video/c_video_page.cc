/*
 * Runs the video page of a meeting: it subscribes to cameras, renders them in the centre layout or
 * the gallery, and publishes the user's own camera or an RTSP source. Engine callbacks only emit
 * signals, and the connected slots do the work. _views registers one or more views per user, and
 * both layouts are filled from it. handleTimeout compares what is visible with what is attached
 * and corrects the subscriptions. Records for screen, focus, lock and lecturer decide who takes
 * the centre, and they outlast a change of layout.
 */
#include "room/video/c_video_page.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QDebug>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>

#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_screen.h"
#include "room/faces/room_window_face.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "room/video/clayoutpage.h"
#include "room/video/media_capture_from_rtsp.h"
#include "shell/rtsp_address.h"
#include "settings/c_video_set_menu.h"
#include "shell/secret_seal.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;

// Compared through contains() in most places, so a longer device id with this text inside it is
// also treated as the RTSP source.
const char CVideoPage::kRtspCameraId[] = "xvaa306145817";

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// Lets 1, 2 and 4 through and turns any other stored setting, such as 0 or 3, into 1.
int qualityOr1(int quality) {
  return (quality == 1 || quality == 2 || quality == 4) ? quality : 1;
}

// The check for an empty part matters: find() reports an empty string at position 0, so without it
// each id would count as a match.
bool contains(const std::string& id, const std::string& part) {
  return !part.empty() && id.find(part) != std::string::npos;
}

}  // namespace

// Settings and seal fall back to the shared instances when parts leaves them null. The signal
// connections and the first layout are set up before the listeners are registered, so a callback
// that comes at once finds its slots connected and a layout to work on.
CVideoPage::CVideoPage(QWidget* parent,
                       RoomWindowFace* roomWnd,
                       vexo::nyx::IMVideo* module,
                       VideoPageParts parts)
    : CDetailMod(parent, roomWnd, module),
      _settings(parts.settings ? parts.settings : CSettingManager::instance()),
      _seal(parts.seal ? parts.seal : &SecretSeal::instance()),
      _capturers(parts.capturers) {
  setObjectName("videoPage");
  _cameraDevice = _module ? _module->getCameraDevice() : nullptr;

  _centerLayout = new CVideoOneCenterLayout(this);
  CVideosBar* bar = _centerLayout->bar();
  connect(bar, &CVideosBar::rightClicked, this, &CVideoPage::videoRightClick);
  connect(bar, &CVideosBar::videoSelected, this,
          &CVideoPage::videoShowinCenter);
  CVideoView* centre = _centerLayout->getCenterVideo();
  connect(centre, &CVideoView::click, this, &CVideoPage::videoCenterVClick);
  connect(centre, &CVideoView::doubleClick, this,
          &CVideoPage::videoCenterDoubleClick);
  connect(centre, &CVideoView::rightClick, this, &CVideoPage::videoRightClick);
  connect(centre, &CVideoView::sig_status_selected, this,
          &CVideoPage::slot_status_selected_videopage);
  // The alternate view comes with the first shared screen.
  connect(_centerLayout, &CVideoOneCenterLayout::alternateViewMade, this,
          [this](CVideoView* alternate) {
            connect(alternate, &CVideoView::doubleClick, this,
                    &CVideoPage::videoCenterDoubleClick);
            connect(alternate, &CVideoView::click, this,
                    &CVideoPage::videoCenterVClick);
          });

  _galleryLayout = new CVideoOneByOneLayout(this, roomWnd);
  // The gallery's right clicks are wired while it is current
  // (switchLayout).
  // A page turn shows other participants: their cameras follow at once.
  connect(_galleryLayout, &CVideoOneByOneLayout::pageTurned, this,
          &CVideoPage::slot_galleryPageTurned);
  // The page starts in the centre layout, and the gallery gets its stack only when switchLayout
  // first turns to it.
  _layout = _centerLayout;
  _layout->initLayout();
  if (layout() != _layout->getLayout() && _layout->getLayout())
    setLayout(_layout->getLayout());

  setMouseTracking(true);

  // Visibility can change without any notice to this page, so the subscriptions are also checked
  // at a fixed interval. Page turns, joins and leaves run the same check at once.
  _checkTimer = new QTimer(this);
  connect(_checkTimer, &QTimer::timeout, this, &CVideoPage::handleTimeout);
  _checkTimer->start(kCheckIntervalMs);

  _galleryQuality = qualityOr1(_settings->getGalleryVideoQuality());
  _thumbnailQuality = qualityOr1(_settings->getThumbnailVideoQuality());
  _centerQuality = qualityOr1(_settings->getCenterVideoQuality());

  connect(this, &CVideoPage::sig_onCameraStatusNotify, this,
          &CVideoPage::slot_onCameraStatusNotify);
  connect(this, &CVideoPage::sig_onCameraDataNotify, this,
          &CVideoPage::slot_onCameraDataNotify);
  connect(this, &CVideoPage::sig_onPublishCameraNotify, this,
          &CVideoPage::slot_onPublishCameraNotify);
  connect(this, &CVideoPage::sig_onUnpublishCameraNotify, this,
          &CVideoPage::slot_onUnpublishCameraNotify);
  connect(this, &CVideoPage::sig_onSubscribeResult, this,
          &CVideoPage::slot_onSubscribeResult);
  connect(this, &CVideoPage::sig_onUnsubscribeResult, this,
          &CVideoPage::slot_onUnsubscribeResult);
  connect(this, &CVideoPage::sig_onPublishLocalResult, this,
          &CVideoPage::slot_onPublishLocalResult);
  connect(this, &CVideoPage::sig_onUnpublishLocalResult, this,
          &CVideoPage::slot_onUnpublishLocalResult);
  connect(this, &CVideoPage::sig_onCameraPlugin, this,
          &CVideoPage::slot_onCameraPlugin);
  connect(this, &CVideoPage::sig_onCameraPlugout, this,
          &CVideoPage::slot_onCameraPlugout);
  connect(this, &CVideoPage::sig_onRtspStatusNotify, this,
          &CVideoPage::slot_onRtspStatusNotify);
  connect(this, &CVideoPage::sig_onStartRtspResult, this,
          &CVideoPage::slot_onStartRtspResult);
  connect(this, &CVideoPage::sig_onStopRtspResult, this,
          &CVideoPage::slot_onStopRtspResult);

  // The RTSP client hands the camera decoded pictures only, so the source
  // always runs raw.
  if (_settings->isRtspPubEncd())
    qWarning() << "rtspPubEncd is set, but the RTSP camera is published from "
                  "decoded pictures";
  // The RTSP client and its picture source come with the first use of the
  // RTSP device (getRtspClinet, rtspCapture).
  _createRtspClient = parts.createRtspClient;
  _rtspCamera.id = kRtspCameraId;
  _rtspCamera.name = "rtsp Camera";

  // Last: the engine may call at once.
  if (_cameraDevice)
    _cameraDevice->setListener(this);
  startListening();
}

// The listener is taken off while the device is still valid, and the pointer is cleared before the
// base class lets go of the module. The destructor then finds null and leaves the device alone.
void CVideoPage::releaseModule() {
  if (_cameraDevice)
    _cameraDevice->setListener(nullptr);
  _cameraDevice = nullptr;
  CDetailMod::releaseModule();
}

// Callbacks and the timer are stopped first, so that nothing runs against half-destroyed state.
// The RTSP source follows, then the layouts are emptied, then the views go, and the layout objects
// come last.
CVideoPage::~CVideoPage() {
  if (_cameraDevice)
    _cameraDevice->setListener(nullptr);
  stopListening();
  stopCheckTimer();
  // Normally released when the room window prepares to leave.
  releaseRtsp();
  // The layouts let go of the views before they go.
  _galleryLayout->clearVideos(true);
  _centerLayout->clearVideos(false);
  {
    QMutexLocker lock(&_viewsMutex);
    for (CVideoView* view : _views) {
      if (!view->getDeviceId().isEmpty()) {
        view->setDeviceId(QString());
        delete view;
      }
    }
    _views.clear();
  }
  _cameraDevice = nullptr;
  // The gallery is an object of no parent: the page owns it.
  delete _galleryLayout;
  _galleryLayout = nullptr;
  delete _centerLayout;
  _centerLayout = nullptr;
}

// ---- listener operations: emit only -------------------------------------

void CVideoPage::onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                                      const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onCameraStatusNotify(status, deviceId); });
}
void CVideoPage::onCameraDataNotify(int level,
                                    const std::string& description,
                                    const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onCameraDataNotify(level, description, deviceId); });
}
void CVideoPage::onPublishCameraNotify(const Camera& camera) {
  deliver([&] { Q_EMIT sig_onPublishCameraNotify(camera); });
}
void CVideoPage::onUnpublishCameraNotify(const Camera& camera) {
  deliver([&] { Q_EMIT sig_onUnpublishCameraNotify(camera); });
}
void CVideoPage::onSubscribeResult(int result, const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onSubscribeResult(result, deviceId); });
}
void CVideoPage::onUnsubscribeResult(int result, const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onUnsubscribeResult(result, deviceId); });
}
void CVideoPage::onPublishLocalResult(int result, const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onPublishLocalResult(result, deviceId); });
}
void CVideoPage::onUnpublishLocalResult(int result,
                                        const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onUnpublishLocalResult(result, deviceId); });
}
void CVideoPage::onCameraPlugin(const Camera& camera) {
  deliver([&] { Q_EMIT sig_onCameraPlugin(camera); });
}
void CVideoPage::onCameraPlugout(const Camera& camera) {
  deliver([&] { Q_EMIT sig_onCameraPlugout(camera); });
}
// Only the result code is passed on. The address and the two numbers of the RTSP callback are
// dropped here.
void CVideoPage::onStartResult(int result, std::string, int, int) {
  deliver([&] {
    qDebug() << "OnStartResult rv=" << result;
    Q_EMIT sig_onStartRtspResult(result);
  });
}
void CVideoPage::onStopResult(int result, std::string) {
  deliver([&] {
    qDebug() << "OnStopResult rv=" << result;
    Q_EMIT sig_onStopRtspResult(result);
  });
}
void CVideoPage::onStatusNotify(int status, std::string) {
  deliver([&] { Q_EMIT sig_onRtspStatusNotify(status); });
}

// ---- forwarding slots -----------------------------------------------------

void CVideoPage::videoCenterVClick(CVideoView*) {
  Q_EMIT videoPageActived();
}
void CVideoPage::videoCenterDoubleClick(CVideoView*) {
  Q_EMIT videoPageDoubleClick();
}
void CVideoPage::videoRightClick(CVideoView* view) {
  Q_EMIT sigvideoRightClickded(view);
}
void CVideoPage::slot_status_selected_videopage(CVideoView* view) {
  if (_room_wnd)
    _room_wnd->slot_staus_selected(view);
}
// Needed for the gallery only. In the centre layout the centre and alternate views bring their own
// doubleClick signal, which leads to the same videoPageDoubleClick.
void CVideoPage::mouseDoubleClickEvent(QMouseEvent*) {
  if (!_centerMode)
    Q_EMIT videoPageDoubleClick();
}
void CVideoPage::mouseReleaseEvent(QMouseEvent*) {}

// Escape is consumed only while the room window's frame is full screen. In any other state it goes
// on to QWidget like the remaining keys.
void CVideoPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && _room_wnd &&
      _room_wnd->isFrameFullScreen()) {
    Q_EMIT sigVideoEcsKeyPrss();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- view registry --------------------------------------------------------

QString CVideoPage::ownUserId() const {
  return _room_wnd ? _room_wnd->getUserId() : QString();
}

// Finds the user's view that has no device yet or already shows this one. A view made at join time
// has an empty device id, so the user's first camera takes it over. If that view holds "cam1" and
// "cam2" is asked for, a second view is made for the same user.
CVideoView* CVideoPage::findOrCreateView(const QString& userId,
                                         const QString& deviceId) {
  QMutexLocker lock(&_viewsMutex);
  CVideoView* found = nullptr;
  for (CVideoView* view : _views) {
    if (view->getUserId() == userId &&
        (view->getDeviceId().isEmpty() || view->getDeviceId() == deviceId)) {
      found = view;
      break;
    }
  }
  if (!found) {
    found = new CVideoView(this, _settings->isVideoRenderGdi());
    found->setUserId(userId);
    found->hide();
    _views.append(found);
    connect(found, &CVideoView::click, this, &CVideoPage::videoCenterVClick);
  }
  const QString own = ownUserId();
  // Set on each call, for found views too, because the own user id can still be empty when a view
  // is made. An empty own id marks nobody as local, and handleTimeout leaves local views out.
  found->setLocal(!own.isEmpty() && userId == own);
  return found;
}

// Returns the first view of the user in registry order and takes no lock itself. A user with two
// cameras has two views, and the second one is not reachable this way.
CVideoView* CVideoPage::findUserView(const QString& userId) const {
  for (CVideoView* view : _views)
    if (view->getUserId() == userId)
      return view;
  return nullptr;
}

// Deletes only pointers still found in the registry. A view listed twice, or one that was removed
// earlier, is therefore not deleted again.
void CVideoPage::deleteViews(const QList<CVideoView*>& views) {
  QMutexLocker lock(&_viewsMutex);
  for (CVideoView* view : views) {
    if (_views.removeAll(view) > 0)
      delete view;
  }
}

void CVideoPage::updateViewName(const QString& userId, const QString&) {
  CVideoView* view = findUserView(userId);
  // The centre is a widget of its own, separate from the registered views, so a user in the centre
  // has two labels to update. In the gallery the centre is not shown and is left out.
  CVideoView* centre = _centerMode ? _centerLayout->getCenterVideo() : nullptr;
  if (centre && centre->getUserId() != userId)
    centre = nullptr;
  // The name (the host's mark with it) is worked out only for a view that
  // shows it, and set and repainted only when it changed: the room's host
  // notices come again and again with the same host.
  if (!view && !centre)
    return;
  const QString name = _room_wnd ? _room_wnd->getDisplayName(userId) : userId;
  for (CVideoView* v : {view, centre}) {
    if (v && v->getUserName() != name) {
      v->SetVideoText(name);
      v->update();
    }
  }
}

// In the centre layout the bar's views of the user are updated as well as the registered one, so
// the mark is right after a change of layout too.
void CVideoPage::setUserMicState(const QString& userId, bool on) {
  if (_centerMode)
    for (CVideoView* view : _centerLayout->bar()->getUserViews(userId))
      view->setAudioOpen(on);
  if (CVideoView* view = findUserView(userId))
    view->setAudioOpen(on);
}

void CVideoPage::updateVideoStats() {
  QMutexLocker lock(&_viewsMutex);
  for (CVideoView* view : _views) {
    if (!view->hasVideo() || !_room_wnd) {
      view->showStreamInfo(false);
      continue;
    }
    const vexo::nyx::MediaStats stats =
        _room_wnd->getMediaStats(view->getDeviceId().toStdString());
    // A sent camera has a send rate and a received one a receive rate, so the larger of the two is
    // the one to show. A rate of 1250000 appears as 1250kbps. With both at zero the label is
    // hidden instead of showing zeros.
    const int64_t rate =
        std::max<int64_t>(stats.recvBitrate, stats.sendBitrate);
    if (stats.recvBitrate == 0 && stats.sendBitrate == 0) {
      view->showStreamInfo(false);
      continue;
    }
    // The record's rates are bits per second; the label shows kbit/s.
    const QString rateText = QString::asprintf(
        "%ldkbps %ldfps", long(rate / 1000), long(stats.frameRate));
    const QString sizeText = QString::asprintf(
        "%ldx%ld", long(stats.frameWidth), long(stats.frameHeight));
    view->setStreamInfo(rateText, sizeText);
    view->showStreamInfo(true);
  }
}

void CVideoPage::hideVideoStats() {
  QMutexLocker lock(&_viewsMutex);
  for (CVideoView* view : _views)
    view->showStreamInfo(false);
}

int CVideoPage::getLocalCameraCount() {
  std::vector<Camera> cameras;
  if (_cameraDevice)
    _cameraDevice->getLocalCameras(cameras);
  return int(cameras.size());
}

int CVideoPage::getRemoteCameraCount(const std::string& userId) {
  std::vector<Camera> cameras;
  if (_cameraDevice)
    _cameraDevice->getRemoteCameras(userId, cameras);
  return int(cameras.size());
}

// Changes only the first view of the user. An empty id marks the view as having no camera:
// handleTimeout then no longer tries to subscribe it, and findOrCreateView can hand it to the
// user's next camera.
void CVideoPage::setUserDeviceId(const QString& userId,
                                 const std::string& deviceId) {
  QMutexLocker lock(&_viewsMutex);
  for (CVideoView* view : _views) {
    if (view->getUserId() == userId) {
      view->setDeviceIdText(deviceId);
      view->setDeviceId(q(deviceId));
      return;
    }
  }
}

// ---- remote cameras -------------------------------------------------------

int CVideoPage::subscribeAt(const std::string& deviceId, int quality) {
  if (!_module)
    return -1;
  // Noted before the request goes out. Until slot_onSubscribeResult erases the entry,
  // handleTimeout does not ask for the same camera a second time.
  _pendingSubscribes.insert(deviceId);
  return _module->subscribe(deviceId, vexo::nyx::VideoQuality(quality));
}

void CVideoPage::changeQuality(const std::string& deviceId, int quality) {
  if (_module)
    _module->changeSubscribedVideoQuality(deviceId,
                                          vexo::nyx::VideoQuality(quality));
}

bool CVideoPage::isPublishedRemote(const std::string& deviceId) {
  QMutexLocker lock(&_camerasMutex);
  for (const Camera& c : _publishedCameras)
    if (c.id == deviceId)
      return true;
  return false;
}

// Gives a default-constructed Camera when the id is not in the list, so callers have to check the
// id of what they get.
Camera CVideoPage::getPublishedCamera(const std::string& deviceId) {
  QMutexLocker lock(&_camerasMutex);
  for (const Camera& c : _publishedCameras)
    if (c.id == deviceId)
      return c;
  return Camera();
}

void CVideoPage::slot_onCameraDataNotify(int,
                                         const vexo::String&,
                                         const vexo::DeviceId&) {}

void CVideoPage::slot_onPublishCameraNotify(const Camera& camera) {
  if (!roomWorking("CVideoPage::slot_onPublishCameraNotify") || !_module)
    return;
  const std::string ownerId = _module->getOwnerId(camera.id);
  const std::string ownerName = _module->getOwnerName(camera.id);
  qInfo().noquote() << "pv++ user  " + q(ownerName) +
                           " published camera: " + q(camera.id) +
                           " uid: " + q(ownerId);
  // The own camera is handled through the local publish result and must not enter the list of
  // remote cameras.
  if (_module->isSelfUser(ownerId))
    return;
  {
    QMutexLocker lock(&_camerasMutex);
    _publishedCameras.push_back(camera);
  }
  // In AVC mode only the camera of the AVC user is subscribed, directly at quality 4, and
  // remembered in _avcVideo. Other cameras are listed and reported to the room window but not
  // subscribed, and handleTimeout does not take them either.
  if (_settings->isAvcMode()) {
    qDebug().noquote() << "---------in avc mode , enter camera id = " +
                              q(camera.id) + "----------";
    const QString avcId = _room_wnd->getAvcUserId();
    const QString avcName = _room_wnd->getAvcUserName();
    _room_wnd->onCameraPublishChanged(camera.id, true);
    if (q(ownerId) == avcId) {
      subscribeAt(camera.id, 4);
      _avcVideo.deviceId = camera.id;
      _avcVideo.userId = ownerId;
      _avcVideo.name = avcName.toStdString();
      qDebug().noquote() << "sub video " + q(camera.id) + ",avc usr id= " +
                                avcId + ",avc usr name=" + avcName;
    } else {
      qDebug().noquote() << "do not sub video " + q(camera.id) + "usrid = " +
                                q(ownerId) + ",avc usr id= " + avcId +
                                ",avc usr name=" + avcName;
    }
    return;
  }
  // The view learns its device id even if the user is not visible now. When the user comes into
  // view later, handleTimeout finds the id there and subscribes. A user already shown is
  // subscribed at once without waiting for the timer.
  setUserDeviceId(q(ownerId), camera.id);
  _room_wnd->onCameraPublishChanged(camera.id, true);
  if (shownUserIds().contains(q(ownerId)) && !_remoteVideosOff) {
    subscribeAt(camera.id, 1);
    qInfo().noquote() << "sv++ subscribe camera of  " + q(ownerName) +
                             " camera: " + q(camera.id);
  }
}

void CVideoPage::slot_onUnpublishCameraNotify(const Camera& camera) {
  if (!roomWorking("CVideoPage::slot_onUnpublishCameraNotify") || !_module)
    return;
  const std::string ownerId = _module->getOwnerId(camera.id);
  const std::string ownerName = _module->getOwnerName(camera.id);
  qInfo().noquote() << "pv-- user  " + q(ownerName) +
                           " unpublished camera: " + q(camera.id) +
                           " uid: " + q(ownerId);
  _room_wnd->onCameraPublishChanged(camera.id, false);
  // For a remote camera the device id, the list entry and the pending mark go before the
  // unsubscribe, so that a check running afterwards has no reason to subscribe it again. The own
  // camera skips all this and only loses its _publishedCamera id below.
  if (!_module->isSelfUser(ownerId)) {
    setUserDeviceId(q(ownerId), std::string());
    {
      QMutexLocker lock(&_camerasMutex);
      _publishedCameras.remove_if(
          [&](const Camera& c) { return c.id == camera.id; });
    }
    _pendingSubscribes.erase(camera.id);
    _module->unsubscribe(camera.id);
    qInfo().noquote() << "usv-- unsubscribe camera of  " + q(ownerName) +
                             " camera: " + q(camera.id);
  }
  if (_publishedCamera.id == camera.id)
    _publishedCamera.id.clear();
}

void CVideoPage::slot_onSubscribeResult(Result result,
                                        const vexo::DeviceId& fromId) {
  if (!roomWorking("CVideoPage::slot_onSubscribeResult") || !_module)
    return;
  // Erased for failures as well. A view that is still visible and not attached can then be tried
  // again on the next pass of handleTimeout.
  _pendingSubscribes.erase(fromId);
  if (result != 0)
    return;
  qInfo().noquote() << "subscribe user " + q(_module->getOwnerName(fromId)) +
                           "success, video id:" + q(fromId);
  attachVideo(fromId);
}

void CVideoPage::slot_onUnsubscribeResult(Result result,
                                          const vexo::DeviceId& fromId) {
  if (!roomWorking("CVideoPage::slot_onUnsubscribeResult") || !_module)
    return;
  if (result == 0)
    detachVideo(fromId);
}

// Binds a camera to its owner's view and starts rendering, for remote cameras after a successful
// subscribe and for the own one after publishing. The attached flag is what handleTimeout later
// compares with visibility. The quality is set here by place, since a subscription starts at a
// fixed low value.
void CVideoPage::attachVideo(const std::string& deviceId) {
  if (!_module)
    return;
  const std::string ownerId = _module->getOwnerId(deviceId);
  const std::string ownerName = _module->getOwnerName(deviceId);
  const QString display =
      _room_wnd ? _room_wnd->getDisplayName(q(ownerId)) : q(ownerName);
  CVideoView* view = findOrCreateView(q(ownerId), q(deviceId));
  view->setAttached(true);
  qDebug().noquote() << "\n\tAdd video for render" << "\n"
                     << "\t\tvideoId: " + q(deviceId) << "\n"
                     << "\t\tuid:" + q(ownerId) << "\n"
                     << "\t\tname:" + q(ownerName) << "\n"
                     << "\t\tqname:" + display;
  view->setDeviceIdText(deviceId);
  view->setDeviceId(q(deviceId));
  view->setUserId(q(ownerId));
  view->SetVideoText(display);
  _layout->addVideo(view);
  if (_layout == _centerLayout) {
    // The camera starts at thumbnail quality, and the loop raises it to centre quality if one of
    // the user's views is the centre. A participant who appears in both places therefore gets the
    // higher one, because the second change comes later.
    changeQuality(deviceId, _thumbnailQuality);
    for (CVideoView* shown : _centerLayout->bar()->getUserViews(q(ownerId))) {
      qDebug().noquote() << "\n\tBefore add video for render"
                         << shown->getDeviceId() << shown->getUserId()
                         << shown->getUserName();
      shown->setDeviceId(q(deviceId));
      shown->setHasVideo(true);
      _module->attachRender(deviceId, shown->getRenderer());
      if (shown->isCenterMode()) {
        if (_settings->isAvcMode())
          shown->setUserId(q(ownerId));
        changeQuality(deviceId, _centerQuality);
        _centerVideo.userId = ownerId;
        _centerVideo.status = 0;
      }
    }
  } else {
    changeQuality(deviceId, _galleryQuality);
    // AdjustItemIndex is not run here: with the visibility check it moved
    // each newly attached view into the second cell and pushed a shown
    // camera onto a hidden page, whose check then dropped it (in a gallery
    // of ten a cell stayed empty).
    // The gallery shows the view itself: it draws the video directly.
    view->setHasVideo(true);
    _module->attachRender(deviceId, view->getRenderer());
  }
  if (_room_wnd)
    _room_wnd->attachToMixRecord(deviceId);
}

// Undoes attachVideo. In the centre layout the renderers belong to the bar's views of the user,
// and each is detached and loses its device id. In the gallery the view draws the video itself and
// keeps its id, so that handleTimeout can subscribe it again when its page comes back. The final
// detachRender by device id covers the camera as a whole.
void CVideoPage::detachVideo(const std::string& deviceId) {
  if (!_module)
    return;
  const std::string ownerId = _module->getOwnerId(deviceId);
  CVideoView* view = findOrCreateView(q(ownerId), q(deviceId));
  view->setAttached(false);
  if (_centerMode) {
    for (CVideoView* shown : _centerLayout->bar()->getUserViews(q(ownerId))) {
      _module->detachRender(shown->getRenderer());
      shown->setDeviceId(QString());
      shown->setHasVideo(false);
    }
  } else {
    _module->detachRender(view->getRenderer());
    view->setHasVideo(false);
  }
  if (_room_wnd)
    _room_wnd->detachFromMixRecord(deviceId);
  _module->detachRender(deviceId);
}

// Does nothing for an empty id, in AVC mode and for the own camera. The view stays marked as
// attached until the engine's result arrives, and detachVideo then clears the mark.
void CVideoPage::unsubscribeCamera(const std::string& deviceId) {
  if (deviceId.empty() || !_module || _settings->isAvcMode())
    return;
  if (_module->isSelfUser(_module->getOwnerId(deviceId)))
    return;
  _pendingSubscribes.erase(deviceId);
  _module->unsubscribe(deviceId);
  qInfo().noquote() << "usv-- unsubscribe camera of  " +
                           q(_module->getOwnerName(deviceId)) +
                           " camera: " + q(deviceId);
}

void CVideoPage::resubscribeCamera(const std::string& deviceId) {
  if (deviceId.empty() || !_module)
    return;
  if (_module->isSelfUser(_module->getOwnerId(deviceId)))
    return;
  // Starts at quality 1. attachVideo sets the quality that suits the layout once the subscription
  // has succeeded.
  subscribeAt(deviceId, 1);
  qInfo().noquote() << "rsv++ Resubscribe camera of  " +
                           q(_module->getOwnerName(deviceId)) +
                           " camera: " + q(deviceId);
}

// Takes no lock, because handleTimeout calls it with _viewsMutex held. In the gallery the views on
// the current page count, and so does the selected view even if it is on a hidden page, which
// keeps the lecturer's camera subscribed. An index of -1 without a stack adds no page views.
QSet<QString> CVideoPage::shownUserIds() const {
  QSet<QString> ids;
  if (_layout == _centerLayout) {
    for (CVideoView* view : _centerLayout->bar()->getShownViews())
      ids.insert(view->getUserId());
    return ids;
  }
  const int index = _galleryLayout->currentIndex();
  if (index >= 0 && index < _galleryLayout->pageCount()) {
    Clayoutpage* page = _galleryLayout->page(index);
    for (CVideoView* view : _views)
      if (page && page->contains(view))
        ids.insert(view->getUserId());
  }
  if (CVideoView* centre = _galleryLayout->getCenterVideo())
    ids.insert(centre->getUserId());
  return ids;
}

// Compares visibility with subscription for each remote view. If A and B are on the page and C is
// attached on another one, C is dropped, and B is taken if it has a device id, is not attached and
// has no request pending. In AVC mode nothing is taken.
void CVideoPage::handleTimeout() {
  if (!_module)
    return;
  // The ids are collected under the lock and the engine is called after it is released, so no
  // engine call is made with _viewsMutex held.
  std::vector<std::string> drop;
  std::vector<std::string> take;
  {
    QMutexLocker lock(&_viewsMutex);
    const QSet<QString> shown = shownUserIds();
    const bool avc = _settings->isAvcMode();
    for (CVideoView* view : _views) {
      // After stop() the pass leaves the loop at the first view and changes no subscription.
      if (_stopped)
        break;
      if (view->isLocal())
        continue;
      const bool visible =
          !_remoteVideosOff && shown.contains(view->getUserId());
      if (!visible && view->isAttached()) {
        drop.push_back(view->getDeviceId().toStdString());
      } else if (visible && !avc && !view->isAttached() &&
                 !view->getDeviceId().isEmpty()) {
        std::string id = view->getDeviceId().toStdString();
        if (!_pendingSubscribes.count(id))
          take.push_back(std::move(id));
      }
    }
  }
  for (const std::string& id : drop)
    unsubscribeCamera(id);
  // A view can still carry the id of a camera that is no longer published. Only ids in the list of
  // published cameras are subscribed.
  for (const std::string& id : take)
    if (isPublishedRemote(id))
      resubscribeCamera(id);
}

void CVideoPage::slot_galleryPageTurned() {
  if (!_centerMode)
    handleTimeout();
}

// Starting a running timer begins its interval anew, so the immediate check is followed by a full
// interval before the next one.
void CVideoPage::restartCheckTimer() {
  _checkTimer->start(kCheckIntervalMs);
  handleTimeout();
}

void CVideoPage::stopCheckTimer() {
  if (_checkTimer)
    _checkTimer->stop();
}

void CVideoPage::slot_timer(int command) {
  if (command == 0)
    stopCheckTimer();
  else if (command == 1)
    restartCheckTimer();
}

// With remote videos off no view counts as visible, so the check made here drops the attached
// remote cameras at once. Switching them on again takes back only those visible at that moment.
void CVideoPage::SubAllRemoteVideos(bool bSub) {
  _remoteVideosOff = !bSub;
  handleTimeout();
}

// Gives one camera the centre quality and lowers the others to thumbnail quality. The lowering
// comes first. If no registered view has videoId, as with an empty id, the cameras all go to
// thumbnail quality and none is raised.
void CVideoPage::UpdateCenterVideoQuality(const QString& videoId) {
  qDebug().noquote() << "CVideoPage::UpdateCenterVideoQuality" << "videoid:" +
                                                                      videoId;
  if (!_centerMode)
    return;
  bool seen = false;
  std::vector<std::string> others;
  {
    QMutexLocker lock(&_viewsMutex);
    for (CVideoView* view : _views) {
      const QString id = view->getDeviceId();
      if (id.isEmpty())
        continue;
      if (id == videoId)
        seen = true;
      else
        others.push_back(id.toStdString());
    }
  }
  for (const std::string& id : others)
    changeQuality(id, _thumbnailQuality);
  if (seen && !videoId.isEmpty())
    changeQuality(videoId.toStdString(), _centerQuality);
}

void CVideoPage::applyGalleryQuality() {
  std::vector<std::string> ids;
  {
    QMutexLocker lock(&_viewsMutex);
    for (CVideoView* view : _views)
      if (!view->getDeviceId().isEmpty())
        ids.push_back(view->getDeviceId().toStdString());
  }
  for (const std::string& id : ids)
    changeQuality(id, _galleryQuality);
}

// Rebuilds the page in the same layout or, with toggle, in the other one. The old layout must be
// emptied and its QLayout gone before initLayout makes the next one. Views are then placed, the
// renderers moved, and the centre choice and the lecturer mark restored. fullScreen matters mainly
// in the centre layout, where the thumbnails are then not placed.
void CVideoPage::switchLayout(bool fullScreen, bool toggle) {
  QString uid;
  int st = 0;
  // Read before anything is torn down. Without a special record the choice depends on which views
  // have video, and the render changes below alter that.
  currentCentreChoice(uid, st);
  CVideoView* view = findUserView(uid);
  QList<CVideoView*> placed;
  {
    QMutexLocker lock(&_viewsMutex);
    if (_centerMode && !fullScreen) {
      // The views keep the strip's order in the other layout.
      const QList<CVideoView*> strip =
          _centerLayout->bar()->views().views();
      // Brings _views into the strip's order by swapping. With a strip of C, A, B and a registry
      // of A, B, C, the first step gives C, B, A and the second C, A, B. The search starts at i,
      // so places already settled are not disturbed, and a view not found gives -1 and is skipped.
      for (int i = 0; i < strip.size() && i < _views.size(); ++i) {
        const int at = _views.indexOf(strip[i], i);
        if (at > i)
          _views.swapItemsAt(i, at);
      }
    }
    placed = _views;
  }
  _layout->clearVideos(true);
  // The gallery's page stack is the page's layout; the centre layout
  // deletes its own.
  if (!_centerMode)
    delete layout();
  if (toggle)
    _centerMode = !_centerMode;
  if (_centerMode) {
    _layout = _centerLayout;
    _layout->initLayout();
    if (_room_wnd) {
      // Paging has no meaning beside a single centre, so buttons left over from the gallery are
      // hidden.
      _room_wnd->setPageButtonsVisible(false, false);
      _room_wnd->applyPageButtons();
    }
    if (fullScreen) {
      // During a shared screen the alternate view has the centre's place, so the centre must stay
      // hidden.
      if (!isScreenSharing())
        _centerLayout->getCenterVideo()->show();
    } else {
      _layout->addVideos(placed);
    }
  } else {
    _centerLayout->getCenterVideo()->hide();
    _layout = _galleryLayout;
    _layout->initLayout();
    _layout->addVideos(placed);
    applyGalleryQuality();
  }
  // The gallery shows the views themselves: their renders take the videos
  // the strip's views showed, and give them back.
  if (toggle && _module) {
    for (CVideoView* v : placed) {
      if (!v->isAttached() || v->getDeviceId().isEmpty())
        continue;
      if (_centerMode) {
        _module->detachRender(v->getRenderer());
        v->setHasVideo(false);
      } else {
        v->setHasVideo(true);
        _module->attachRender(v->getDeviceId().toStdString(),
                              v->getRenderer());
      }
    }
  }
  if (view) {
    if (_centerMode)
      _centerLayout->bar()->selectVideo(uid, st);
    else
      _galleryLayout->onVideoSelected(view, st);
  }
  // The selection above restores one status only. When focus, lock or screen won the choice, the
  // lecturer still has to get the mark back on his own view.
  if (st != VIDEO_STATUS_LECTURER && !_lecturerVideo.empty()) {
    if (CVideoView* lecturer = findUserView(q(_lecturerVideo.userId)))
      lecturer->setVideoStatus(VIDEO_STATUS_LECTURER);
  }
  if (_centerMode) {
    disconnect(_galleryLayout, &CVideoOneByOneLayout::videoRightClick, this,
               &CVideoPage::videoRightClick);
  } else {
    restartCheckTimer();
    // A rebuild without toggle can come here with the gallery already connected. UniqueConnection
    // keeps one right click from being reported twice.
    connect(_galleryLayout, &CVideoOneByOneLayout::videoRightClick, this,
            &CVideoPage::videoRightClick, Qt::UniqueConnection);
  }
  updateGeometry();
  if (_room_wnd)
    _room_wnd->resetRecordLayout();
}

bool CVideoPage::isScreenSharing() const {
  return _room_wnd && _room_wnd->isScreenInUse();
}

// ---- the centre -----------------------------------------------------------

void CVideoPage::onSelcetedWnd(CVideoView* view,
                               const QString& vid,
                               const QString& uid,
                               const QString& uname) {
  qDebug().noquote() << "onSelcetedWnd wnd vid=" + vid + ",uid=" + uid +
                            ",uname=" + uname;
  if (_stopped) {
    qDebug() << "onSelcetedWnd is stoped";
    return;
  }
  if (!_module || !view) {
    qDebug() << "onSelcetedWnd no working.";
    return;
  }
  // The view already shows this camera, so only the qualities are refreshed. Attaching again would
  // be needless, and for a shared screen, which addScreenRender attaches through the screen
  // module, it would go to the wrong source.
  if (!vid.isEmpty() && view->getDeviceId() == vid && view->hasVideo()) {
    UpdateCenterVideoQuality(vid);
    qDebug() << "same before.";
    return;
  }
  const std::string rtspId = _rtspCamera.id.empty() ? kRtspCameraId
                                                    : _rtspCamera.id;
  // The old id tells which side feeds the renderer, the RTSP client or the video module, and the
  // renderer has to be released there. The new id may be written to the view only after this.
  if (!view->getDeviceId().isEmpty()) {
    if (contains(view->getDeviceId().toStdString(), rtspId) && _rtspClient)
      _rtspClient->removeRender(view->getRenderer());
    else
      _module->detachRender(view->getRenderer());
    view->setHasVideo(false);
  }
  const std::string id = vid.toStdString();
  // An empty id is a participant without a camera: the view takes over the user and the name but
  // shows no video.
  if (vid.isEmpty()) {
    view->setHasVideo(false);
  } else if (!contains(id, rtspId)) {
    _module->attachRender(id, view->getRenderer());
    view->setHasVideo(true);
    qInfo().noquote() << "host attach: " + vid + "host: uid = " +
                             view->getUserId();
  } else if (getRtspClinet()) {
    // While the RTSP camera is switched on, the own picture comes straight from the client.
    // Otherwise it is rendered through the module like a normal camera.
    view->setHasVideo(true);
    if (_rtspCameraOn)
      _rtspClient->addRender(view->getRenderer(), true);
    else
      _module->attachRender(id, view->getRenderer());
  }
  view->setDeviceId(vid);
  view->setDeviceIdText(id);
  // The chosen user may have been off screen and unsubscribed. For an empty id or the own camera
  // this call does nothing.
  resubscribeCamera(id);
  view->setUserId(uid);
  view->SetVideoText(_room_wnd ? _room_wnd->getDisplayName(uid) : uname);
  view->update();
}

// When this holds, videoShowinCenter refuses the own view, so the centre stays with the other
// participants. Without a module it is false.
bool CVideoPage::ownViewStaysOut() const {
  if (!_module)
    return false;
  if (vexo::nyx::IMUserManager* users = _module->getUserManager())
    return users->getParticipantsCount() > 0;
  // Without a user list: the views of other participants count.
  const QString own = ownUserId();
  QMutexLocker lock(&_viewsMutex);
  for (CVideoView* v : _views)
    if (v->getUserId() != own)
      return true;
  return false;
}

// Puts the selected view's user into the centre if the status allows it. Status 0 passes, and any
// other status must be at least as high as the one the centre has now. In AVC mode the view named
// nyx_media_mixer skips this comparison. In the gallery the centre is not touched, and only the
// mix record at the end is updated.
int CVideoPage::videoShowinCenter(CVideoView* /*lastCenter*/,
                                  CVideoView* selected,
                                  int st) {
  if (!_module || !selected)
    return 0;
  if (selected->getUserId() == ownUserId() && ownViewStaysOut())
    return 0;
  const QString vid = selected->getDeviceId();
  const QString uid = selected->getUserId();
  const QString name = selected->getUserName();
  const bool avc = _settings->isAvcMode();
  if (_centerMode) {
    CVideoView* centre = _centerLayout->getCenterVideo();
    // Read before setVideoStatus below overwrites it, since the comparison needs the status of the
    // previous choice.
    const int curst = centre->videoStatus();
    const bool hostOrOwn = (_room_wnd && _room_wnd->isHost()) ||
                           uid == ownUserId();
    // Only the first selection in AVC mode is kept here, and later ones leave it unchanged.
    if (avc && !_avcSeen) {
      _avcSeen = true;
      _avcFirstVideo = {vid.toStdString(), uid.toStdString(),
                        name.toStdString(), st};
    }
    if (avc && name == "nyx_media_mixer") {
      _avcVideo = {vid.toStdString(), uid.toStdString(), name.toStdString(),
                   st};
      if (hostOrOwn)
        centre->setFocusButtonStatus(VIDEO_STATUS_FOCUS);
      else
        centre->showSetFocusButton(VIDEO_STATUS_FOCUS);
      onSelcetedWnd(centre, vid, uid, name);
      UpdateCenterVideoQuality(vid);
    } else if (st == 0 || curst <= st) {
      if (avc)
        qDebug() << "----------------avc mode st == 0 || curst <= "
                    "st---------------------";
      centre->setVideoStatus(st);
      switch (st) {
        case VIDEO_STATUS_LECTURER: {
          centre->setFocusButtonStatus(st);
          int count = 0;
          {
            QMutexLocker lock(&_viewsMutex);
            count = _views.size();
          }
          if (count == 2) {
            // Two participants: the centre keeps the other one.
            CVideoView* kept = findUserView(centre->getUserId());
            // The centre's content stays as it is, so onSelcetedWnd is not called and only the
            // quality of the kept camera is raised.
            if (kept && !kept->getDeviceId().isEmpty()) {
              UpdateCenterVideoQuality(kept->getDeviceId());
              centre->setHasVideo(true);
            }
          } else {
            onSelcetedWnd(centre, vid, uid, name);
            UpdateCenterVideoQuality(vid);
          }
          break;
        }
        case VIDEO_STATUS_FOCUS:
          if (hostOrOwn)
            centre->setFocusButtonStatus(VIDEO_STATUS_FOCUS);
          else
            centre->showSetFocusButton(VIDEO_STATUS_FOCUS);
          onSelcetedWnd(centre, vid, uid, name);
          UpdateCenterVideoQuality(vid);
          break;
        case VIDEO_STATUS_LOCKED:
          // Recorded here as well as in setLockedVideo, because a lock can also arrive as a
          // selection from the bar.
          _lockedVideo = {vid.toStdString(), uid.toStdString(),
                          name.toStdString(), VIDEO_STATUS_LOCKED};
          centre->setFocusButtonStatus(VIDEO_STATUS_LOCKED);
          updateCentreButton();
          onSelcetedWnd(centre, vid, uid, name);
          UpdateCenterVideoQuality(vid);
          break;
        case VIDEO_STATUS_SCREEN:
          centre->setFocusButtonStatus(VIDEO_STATUS_SCREEN);
          // The screen goes to the alternate view and the centre keeps its own camera underneath.
          // Device and user come from _screenVideo, not from the selected view, so setScreenVideo
          // has to fill that record before it asks the bar to select.
          if (!_screenVideo.empty()) {
            onSelcetedWnd(_centerLayout->alternateView(),
                          q(_screenVideo.deviceId), q(_screenVideo.userId),
                          name);
            _centerLayout->showAlternateView(true);
          }
          break;
        default:
          centre->setFocusButtonStatus(st);
          onSelcetedWnd(centre, vid, uid, name);
          UpdateCenterVideoQuality(vid);
          break;
      }
    }
  }
  // Runs for each selection that has a camera, in both layouts and also when the status comparison
  // refused the centre.
  if (_room_wnd && !vid.isEmpty())
    _room_wnd->attachToMixRecord(vid.toStdString());
  return 0;
}

// The order of the list is the priority: screen, focus, lock, lecturer. With both a focus and a
// lecturer set, the focus user is returned. With none set the other participant is chosen with
// status 0, and that choice is also written to _centerVideo.
void CVideoPage::currentCentreChoice(QString& userId, int& status) {
  for (const VideoRecord* r :
       {&_screenVideo, &_focusVideo, &_lockedVideo, &_lecturerVideo}) {
    if (!r->empty()) {
      userId = q(r->userId);
      status = r == &_screenVideo    ? VIDEO_STATUS_SCREEN
               : r == &_focusVideo   ? VIDEO_STATUS_FOCUS
               : r == &_lockedVideo  ? VIDEO_STATUS_LOCKED
                                     : VIDEO_STATUS_LECTURER;
      return;
    }
  }
  int count = 0;
  userId = GetOtherSideViewId(count);
  status = 0;
  _centerVideo.userId = userId.toStdString();
}

// Picks the user for a centre that nobody claims. A single view is returned even if it is the own
// one. With own, A, B and C, of which only B has video, the result is B. If none of them has video
// it is C, the last other view. AVC mode returns the AVC user instead. count gives the number of
// registered views, the own one included.
QString CVideoPage::GetOtherSideViewId(int& count) {
  QString result;
  {
    QMutexLocker lock(&_viewsMutex);
    count = _views.size();
    if (count == 1) {
      result = _views.first()->getUserId();
    } else if (count >= 2) {
      const QString own = ownUserId();
      QStringList showing;
      for (CVideoView* v : _views) {
        if (v->getUserId() == own)
          continue;
        result = v->getUserId();
        if (v->hasVideo())
          showing << v->getUserId();
      }
      if (_settings->isAvcMode()) {
        result = q(_avcVideo.userId);
        qDebug().noquote() << "GetOtherSideViewId avc uid = " + result;
      } else if (!showing.isEmpty()) {
        result = showing.first();
      }
    }
  }
  qDebug().noquote() << "GetOtherSideViewId end uid = " + result;
  return result;
}

// Chooses again after a claim on the centre has ended. The lecturer gets it only with three or
// more views and outside AVC mode. In a smaller meeting the other participant is shown, even if
// the own user is the lecturer.
void CVideoPage::restoreCentre() {
  int count = 0;
  const QString uid = GetOtherSideViewId(count);
  if (!_lecturerVideo.empty()) {
    if (count < 3 || _settings->isAvcMode())
      setCentreVideo(std::string(), uid.toStdString(), std::string());
    else
      setLecturerVideo(std::string(), _lecturerVideo.userId, std::string());
  } else if (!uid.isEmpty()) {
    setCentreVideo(std::string(), uid.toStdString(), std::string());
  }
}

// The record is stored in either layout, but only the centre layout can show it. addScreenRender
// therefore leaves the gallery before it calls this.
CVideoView* CVideoPage::setScreenVideo(const std::string& deviceId,
                                       const std::string& userId,
                                       const std::string& name) {
  _screenVideo = {deviceId, userId, name, VIDEO_STATUS_SCREEN};
  if (_centerMode)
    return _centerLayout->bar()->selectVideo(q(userId), VIDEO_STATUS_SCREEN);
  return nullptr;
}

CVideoView* CVideoPage::setFocusVideo(const std::string& deviceId,
                                      const std::string& userId,
                                      const std::string& name) {
  _focusVideo = {deviceId, userId, name, VIDEO_STATUS_FOCUS};
  // While a screen is shown the focus is only recorded. clearScreenVideo calls this method again
  // when the screen ends, and the focus user then gets the centre.
  if (_screenVideo.empty() && _centerMode)
    return _centerLayout->bar()->selectVideo(q(userId), VIDEO_STATUS_FOCUS);
  return nullptr;
}

// In the gallery this only finds the user's view and returns it, because that layout changes its
// selection for the lecturer status alone. The record takes effect at the next switch to the
// centre layout.
CVideoView* CVideoPage::setLockedVideo(const std::string& deviceId,
                                       const std::string& userId,
                                       const std::string& name) {
  _lockedVideo = {deviceId, userId, name, VIDEO_STATUS_LOCKED};
  if (_centerMode)
    return _centerLayout->bar()->selectVideo(q(userId), VIDEO_STATUS_LOCKED);
  return _galleryLayout->selectUserVideo(q(userId), VIDEO_STATUS_LOCKED);
}

// An empty user id leaves the present lecturer in place. In the gallery the mark is set on the
// view directly, and the gallery is told to select it, which also keeps its camera subscribed on a
// hidden page.
CVideoView* CVideoPage::setLecturerVideo(const std::string& deviceId,
                                         const std::string& userId,
                                         const std::string& name) {
  if (userId.empty())
    return nullptr;
  _lecturerVideo = {deviceId, userId, name, VIDEO_STATUS_LECTURER};
  if (_centerMode)
    return _centerLayout->bar()->selectVideo(q(userId),
                                             VIDEO_STATUS_LECTURER);
  CVideoView* view = findUserView(q(userId));
  if (view) {
    view->setVideoStatus(VIDEO_STATUS_LECTURER);
    _galleryLayout->onVideoSelected(view, VIDEO_STATUS_LECTURER);
  }
  return view;
}

CVideoView* CVideoPage::setCentreVideo(const std::string& deviceId,
                                       const std::string& userId,
                                       const std::string& name) {
  if (userId.empty())
    return nullptr;
  _centerVideo = {deviceId, userId, name, 0};
  if (_centerMode)
    return _centerLayout->bar()->selectVideo(q(userId), 0);
  return nullptr;
}

namespace {

// Drops the centre's status to 0. With the old status left in place, videoShowinCenter would
// refuse a following choice of lower status.
void releaseCentre(CVideoView* centre) {
  centre->setVideoStatus(0);
  centre->setFocusButtonStatus(0);
}

}  // namespace

// The record and the centre's status must be cleared before restoreCentre. The new choice would
// otherwise be measured against the focus that has just ended.
void CVideoPage::clearFocusVideo() {
  _focusVideo = VideoRecord();
  if (_centerMode)
    releaseCentre(_centerLayout->getCenterVideo());
  restoreCentre();
}

void CVideoPage::clearLockedVideo() {
  clearLockedRecord();
  if (_centerMode)
    releaseCentre(_centerLayout->getCenterVideo());
  restoreCentre();
}

// Drops the record alone. The centre keeps its picture and status until another call changes them.
void CVideoPage::clearLockedRecord() {
  _lockedVideo = VideoRecord();
}

// Removes the mark and the record but does not choose a new centre, unlike the clearing of focus,
// lock and screen.
void CVideoPage::clearLecturerVideo() {
  if (!_lecturerVideo.empty()) {
    if (CVideoView* view = findUserView(q(_lecturerVideo.userId)))
      view->setVideoStatus(0);
  }
  _lecturerVideo = VideoRecord();
}

void CVideoPage::clearScreenVideo() {
  _screenVideo = VideoRecord();
  if (_centerMode)
    releaseCentre(_centerLayout->getCenterVideo());
  // A focus set during the sharing was only recorded, so it is applied now and comes before the
  // default choice.
  if (_focusVideo.empty())
    restoreCentre();
  else
    setFocusVideo(std::string(), _focusVideo.userId, std::string());
}

// Registers a view without a camera, which the user's first published camera takes over later.
// During a shared screen the method ends after placing the view, so the newcomer cannot disturb
// the centre. Otherwise the centre is chosen again and the subscriptions are checked at once.
void CVideoPage::onUserJoined(const std::string& userId) {
  const QString uid = q(userId);
  CVideoView* view = findOrCreateView(uid, QString());
  view->setHasVideo(false);
  view->SetVideoText(_room_wnd ? _room_wnd->getDisplayName(uid) : uid);
  view->setUserId(uid);
  _centerVideo.userId = userId;
  _centerVideo.status = 0;
  _centerLayout->bar()->setSelfUserId(ownUserId());
  _layout->addVideo(view);
  if (isScreenSharing())
    return;
  int count = 0;
  {
    QMutexLocker lock(&_viewsMutex);
    count = _views.size();
  }
  if (_centerMode && count == 1)
    _centerLayout->bar()->selectVideo(uid, 0);
  // With no screen, focus or lock the newcomer may change the centre: the bar first picks the peer
  // in a meeting of two, then a lecturer is applied again and can take the place back.
  if (isCentreFree() && _centerMode) {
    _centerLayout->bar()->selectPeerOfTwo();
    if (!_lecturerVideo.empty()) {
      const VideoRecord lecturer = _lecturerVideo;
      setLecturerVideo(lecturer.deviceId, lecturer.userId, lecturer.name);
    }
  }
  updateCentreButton();
  restartCheckTimer();
}

// Shows a shared screen in the alternate view. A shared desktop also brings up the title label and
// the remote button, while other shared content only sets the label's peer. The calls on the view
// are ordered: renderer and ids first, then the record, then the visibility.
void CVideoPage::addScreenRender(vexo::nyx::IMScreen* screen,
                                 const std::string& did) {
  qDebug().noquote() << "add render deviceId = " + q(did);
  if (!screen)
    return;
  const QString owner = q(screen->getOwnerId(did));
  const QString ownerName = q(screen->getOwnerName(did));
  CVideoView* view = findUserView(owner);
  if (CRemoteTitleLab* label =
          _room_wnd ? _room_wnd->getRemoteLabe() : nullptr) {
    label->setPeer(owner, view ? view->getUserId() : QString());
    if (screen->isSharedDesktop(did)) {
      label->setDesktop(true);
      label->setPeerName(ownerName);
      label->updateTitle(false);
      _room_wnd->setRemoteLabelShow(true);
      _room_wnd->showRemoteBtn(true);
    }
  }
  const QString display = _room_wnd ? _room_wnd->getDisplayName(owner)
                                    : ownerName;
  QString tip = display + getStringVar("nyx3.meeting.tip.is_sharing_screen");
  // The alternate view belongs to the centre layout, so the gallery is left first and the user is
  // told about the switch in the same tip.
  if (!_centerMode) {
    switchLayout(_room_wnd && _room_wnd->isFrameFullScreen(), true);
    tip += getStringVar("nyx3.meeting.tip.auto_switch_mode");
  }
  CVideoView* alt = _centerLayout->alternateView();
  if (_room_wnd && _room_wnd->getUserPlatform(owner) == "android")
    alt->switchRender(true);
  qDebug() << "add render 1";
  screen->attachRender(did, alt->getRenderer());
  qDebug() << "add render 2";
  alt->setScalingType(2);
  // Device id and video flag are set before setScreenVideo. If its selection reaches onSelcetedWnd
  // for this view, the view already counts as showing the screen, and the renderer is not attached
  // a second time through the video module.
  alt->setDeviceId(q(did));
  alt->setHasVideo(true);
  alt->setUserId(owner);
  setScreenVideo(did, owner.toStdString(), std::string());
  alt->show();
  _centerLayout->getCenterVideo()->hide();
  alt->SetVideoText(display + QString::fromUtf8("的屏幕"));
  if (_room_wnd) {
    _room_wnd->showTipMsg(tip, 3000);
    _room_wnd->attachToMixRecord(did);
  }
  qDebug().noquote() << "add render deviceId end = " + q(did);
}

// Ends the display of a shared screen. The label and an active remote control are reset first,
// then the renderer is detached, and clearScreenVideo finally gives the centre to the focus user
// or the default choice. A null screen skips the detaching, and the owner is then empty.
void CVideoPage::removeScreenRender(vexo::nyx::IMScreen* screen,
                                    const std::string& did) {
  const QString owner = screen ? q(screen->getOwnerId(did)) : QString();
  CVideoView* alt = _centerLayout->alternateView();
  if (CRemoteTitleLab* label =
          _room_wnd ? _room_wnd->getRemoteLabe() : nullptr) {
    label->setPeer(QString(), QString());
    label->setDesktop(false);
    label->setApplied(false);
    label->setControlling(false);
    _room_wnd->setRemoteLabelShow(false);
  }
  if (CRemoteMod* remote = _room_wnd ? _room_wnd->getRemotePage() : nullptr) {
    // Remote control is ended only if this user is the controller and the controlled one is the
    // owner of the screen that goes away. Control of somebody else continues.
    if (remote->getControlState() ==
            vexo::nyx::IRemoteCtrllor::kRoleController &&
        remote->getControlledUserId() == owner)
      remote->reset();
  }
  if (_centerMode) {
    if (screen)
      screen->detachRender(alt->getRenderer());
    alt->setDeviceId(QString());
    alt->setHasVideo(false);
    _centerLayout->showAlternateView(false);
    const QString centreId = _centerLayout->getCenterVideo()->getDeviceId();
    // Selecting the screen ran UpdateCenterVideoQuality with the screen's id, which lowers the
    // cameras to thumbnail quality. The centre's camera is raised again now that it is visible.
    if (!centreId.isEmpty())
      changeQuality(centreId.toStdString(), _centerQuality);
  }
  alt->setHasVideo(false);
  clearScreenVideo();
  if (_room_wnd)
    _room_wnd->detachFromMixRecord(did);
}

void CVideoPage::clearRoomMarksOf(const std::string& userId) {
  // An empty id must not get further: it would equal the user id of a record that is not set and
  // clear marks that belong to nobody.
  if (!_room_wnd || userId.empty())
    return;
  if (userId == _screenVideo.userId)
    _room_wnd->clearScreenShown();
  if (userId == _focusVideo.userId)
    _room_wnd->clearRoomFocusVideo();
  if (userId == _lecturerVideo.userId)
    _room_wnd->clearRoomLecturer();
}

// The flag makes handleTimeout and onSelcetedWnd return without effect, so late events on the way
// out no longer change subscriptions or the centre.
void CVideoPage::stop() {
  _stopped = true;
  if (_room_wnd)
    clearRoomMarksOf(ownUserId().toStdString());
}

// Searches from the back, so for a user with several views the last one in the registry answers,
// while findUserView gives the first.
QString CVideoPage::getUserDeviceId(const QString& userId) const {
  QMutexLocker lock(&_viewsMutex);
  for (auto it = _views.crbegin(); it != _views.crend(); ++it)
    if ((*it)->getUserId() == userId)
      return (*it)->getDeviceId();
  return QString();
}

// Moves a view without video to the front by a swap: the own one to index 0, another one to index
// 1. With A, B, C and the own view last, the result is own, B, C, A. A view that has video, is not
// registered or is already in place stays where it is. The gallery repeats the swap in its cells.
void CVideoPage::AdjustItemIndex(CVideoView* view) {
  if (!view || view->hasVideo())
    return;
  const QString own = ownUserId();
  CVideoView* displaced = nullptr;
  {
    QMutexLocker lock(&_viewsMutex);
    qDebug() << "CVideoPage::AdjustItemIndex" << "start";
    const int target = view->getUserId() == own ? 0 : 1;
    const int at = _views.indexOf(view);
    if (at >= 0 && target < _views.size() && at != target) {
      displaced = _views[target];
      _views.swapItemsAt(at, target);
    }
    qDebug() << "CVideoPage::AdjustItemIndex" << "end";
  }
  // The gallery takes its own lock: never under the views' one.
  if (displaced && _layout == _galleryLayout)
    _galleryLayout->swapVideos(view, displaced);
}

// Removes a user in a fixed order. The room's marks go first, while the records still name the
// leaver, then the records, then the views. Only after that are the centre, its button and the
// subscriptions worked out for those who remain.
void CVideoPage::onUserLeft(const std::string& userId) {
  clearRoomMarksOf(userId);
  for (VideoRecord* r :
       {&_lecturerVideo, &_lockedVideo, &_focusVideo, &_screenVideo}) {
    if (r->userId == userId)
      *r = VideoRecord();
  }
  const QString uid = q(userId);
  QList<CVideoView*> gone;
  _layout->removeUserVideos(uid, gone);
  {
    // Views the layout did not hold go too.
    QMutexLocker lock(&_viewsMutex);
    for (CVideoView* v : _views)
      if (v->getUserId() == uid && !gone.contains(v))
        gone << v;
  }
  for (CVideoView* v : gone) {
    // Views are detached and blanked before they are deleted, so that the engine no longer draws
    // into a renderer that is about to go.
    if (_module && v->isAttached())
      _module->detachRender(v->getRenderer());
    v->setDeviceId(QString());
    v->setUserId(QString());
    v->SetVideoText(QString());
  }
  deleteViews(gone);
  // Restored once the leaver's views are gone, so that the centre cannot
  // pick the leaver again.
  if (_screenVideo.empty() && _focusVideo.empty() && _lockedVideo.empty())
    restoreCentre();
  QList<CVideoView*> left;
  {
    QMutexLocker lock(&_viewsMutex);
    left = _views;
  }
  // A gallery with fewer than two views hands over to the room window, which decides on the layout
  // to show.
  if (!_centerMode && left.size() < 2 && _room_wnd)
    _room_wnd->showVideoLayout();
  // The one remaining view is put into the centre directly, past the status comparison in
  // videoShowinCenter.
  if (_centerMode && left.size() == 1) {
    CVideoView* only = left.first();
    onSelcetedWnd(_centerLayout->getCenterVideo(), only->getDeviceId(),
                  only->getUserId(), only->getUserName());
  }
  updateCentreButton();
  restartCheckTimer();
}

bool CVideoPage::isCentreFree() const {
  return _screenVideo.empty() && _focusVideo.empty() && _lockedVideo.empty();
}

void CVideoPage::updateCentreButton() {
  int count = 0;
  {
    QMutexLocker lock(&_viewsMutex);
    count = _views.size();
  }
  CVideoView* centre = _centerLayout->getCenterVideo();
  auto* button = centre->findChild<QPushButton*>("center_wnd_btn");
  if (!button)
    return;
  // With one or two views there is nothing to choose, so the button goes unless it stands for a
  // focus. From three on it comes back, but only if it has a text to show.
  if (count <= 2) {
    if (button->isVisible() && centre->videoStatus() != VIDEO_STATUS_FOCUS)
      button->hide();
  } else if (!button->text().isEmpty()) {
    button->show();
  }
}

// ---- own camera -----------------------------------------------------------

CameraCapability CVideoPage::settingsCapability() const {
  // Tries the stored capability first, then one built from the separate width, height and frame
  // rate settings, and ends with 640 x 480 at 20. The result is therefore usable even with empty
  // settings.
  CameraCapability cap = _settings->getCameraCapability();
  if (cap.isValid())
    return cap;
  cap = CameraCapability(_settings->getVideoWidth(), _settings->getVideoHeight(),
                         _settings->getVideoFrameRate());
  return cap.isValid() ? cap : CameraCapability(640, 480, 20);
}

int CVideoPage::switchLocal(const std::string& fromId,
                            const std::string& toId) {
  if (!_module || fromId == toId)
    return 0;
  return _module->switchLocalCamera(fromId, toId);
}

// Options 1 and 3 select the RTSP source. Otherwise a device already in _camDev wins. If there is
// none, the menu's camera is kept only when it is the RTSP one, and any other gives way to the
// engine's default camera. The result is stored in _camDev, and openLocaCamera relies on that
// after calling this.
std::string CVideoPage::currentCameraId() {
  const int option = _settings->getExDevOption();
  std::string id;
  if (option == 1 || option == 3) {
    id = _rtspCamera.id;
  } else {
    if (_cameraMenu)
      id = _cameraMenu->currentCameraId();
    if (!_camDev.isEmpty())
      return _camDev.toStdString();
    if (!contains(id, _rtspCamera.id) && _cameraDevice)
      id = _cameraDevice->getDefaultCamera().id;
  }
  _camDev = q(id);
  return id;
}

// Overrides the choice made by currentCameraId. An empty device makes it look up the menu and the
// default camera again.
void CVideoPage::slot_set_cam_dev(QString device) {
  _camDev = device;
}

// Opens or closes the user's own camera after checking the room's rules. Control mode and a video
// ban stop everyone but the host. The current device then decides the way: the RTSP source goes
// through openRtspCamera, any other camera is published or unpublished directly.
bool CVideoPage::openLocaCamera(bool isOn) {
  const bool host = _room_wnd && _room_wnd->isHost();
  if (_room_wnd && _room_wnd->isControlMode() && !host) {
    _room_wnd->showTipMsg(
        getStringVar("nyx3.meeting.tip.control_mode_lack_right"), 3000);
    // The request is refused, so the displayed state is set back to the opposite of what was asked
    // for.
    _room_wnd->updateCameraState(!isOn);
    return false;
  }
  if (_room_wnd && _room_wnd->isVideoDisabled() && !host) {
    qDebug() << "is mute ";
    if (_module) {
      // Both calls are needed, because the RTSP camera is published under its own id. The ban
      // closes a running camera even if the request was to close it anyway, while the tip appears
      // only for an attempt to open.
      _module->unpublishLocalCamera();
      _module->unpublishLocalCamera(_rtspCamera.id);
    }
    _room_wnd->updateCameraState(false);
    if (isOn)
      _room_wnd->showTipMsg(QString::fromUtf8("主持人开启了禁用视频"), 3000);
    return false;
  }
  if (!_module)
    return false;
  const std::string id = currentCameraId();
  if (!isOn && _cameraDevice) {
    const Camera published = _cameraDevice->getCamera(_publishedCamera.id);
    if (!published.id.empty() &&
        (published.status == vexo::nyx::ds_published ||
         published.status == vexo::nyx::ds_muted) &&
        published.id != id) {
      qDebug().noquote() << "close wrong camera" << "published camera:" +
                                q(published.id) << "default camera:" + q(id);
      switchLocal(id, _publishedCamera.id);
      refreshCameraMenu(_publishedCamera, true);
      qDebug().noquote() << "changed default camera" +
                                q(_cameraDevice->getDefaultCamera().id);
    }
  }
  // The capture format has to be in the settings before the camera is published, so this precedes
  // both branches below.
  if (isOn)
    SetCapOption(id, settingsCapability());
  int r = 0;
  if (contains(id, _rtspCamera.id)) {
    qDebug().noquote() << "openLocaCamera = " + q(id) + ",on = " << isOn;
    // The client feeds these renderers directly while the RTSP camera is on. They are taken off
    // before the camera closes, from the centre only if it shows the RTSP picture and from the own
    // view in any case.
    if (!isOn && _rtspClient) {
      CVideoView* centre = _centerLayout->getCenterVideo();
      if (centre && contains(centre->getDeviceId().toStdString(),
                             _rtspCamera.id))
        _rtspClient->removeRender(centre->getRenderer());
      if (CVideoView* own = findUserView(ownUserId()))
        _rtspClient->removeRender(own->getRenderer());
    }
    r = openRtspCamera(isOn);
    if (_room_wnd)
      _room_wnd->updateCameraState(isOn && r == 0);
  } else {
    Camera camera = _cameraDevice
                        ? _cameraDevice->getCamera(_camDev.toStdString())
                        : Camera();
    // The device may not know the id. The camera is then published with the id alone and the other
    // fields at their defaults.
    if (camera.id.empty())
      camera.id = _camDev.toStdString();
    r = isOn ? _module->publishLocalCamera(camera)
             : _module->unpublishLocalCamera(_camDev.toStdString());
    if (_room_wnd)
      _room_wnd->handleDeviceError(r, 1);
  }
  return r != 0;
}

// Carries out a command from the room to open or close the camera. Unlike openLocaCamera it does
// not look at control mode and shows no tip when video is disabled. Closing unpublishes the normal
// camera and, if it is on, the RTSP one too.
void CVideoPage::controlCamera(bool isOn) {
  if (!_module)
    return;
  const bool host = _room_wnd && _room_wnd->isHost();
  if (isOn && _room_wnd && _room_wnd->isVideoDisabled() && !host) {
    _module->unpublishLocalCamera();
    _module->unpublishLocalCamera(_rtspCamera.id);
    _room_wnd->updateCameraState(false);
    return;
  }
  if (!isOn) {
    _module->unpublishLocalCamera();
    if (_rtspCameraOn)
      openRtspCamera(false);
    return;
  }
  // The host's command opens the camera the user would open, in the
  // format the user would get.
  const std::string id = currentCameraId();
  SetCapOption(id, settingsCapability());
  if (contains(id, _rtspCamera.id)) {
    openRtspCamera(true);
    return;
  }
  Camera camera = _cameraDevice ? _cameraDevice->getCamera(id) : Camera();
  if (camera.id.empty())
    camera.id = id;
  const int r = _module->publishLocalCamera(camera);
  if (_room_wnd)
    _room_wnd->handleDeviceError(r, 1);
}

// Picks a capture format near the wanted one from the sizes the camera reports at its greatest
// width. For a wanted 1920 x 1080 and a camera with 1280 x 720 and 1280 x 960, both are lower than
// wanted, and 1280 x 720 wins by its equal aspect ratio. For a wanted 640 x 480 the first size is
// already taller, so there is no candidate and the wanted format itself is stored.
void CVideoPage::SetCapOption(const std::string& deviceId,
                              CameraCapability wanted) {
  qDebug().noquote() << "SetCapOption DeviceId = " + q(deviceId) +
                            ",CameraCapability= " +
                            QString("%1,%2,%3")
                                .arg(wanted.width)
                                .arg(wanted.height)
                                .arg(wanted.maxFPS);
  if (wanted.width == 0 || wanted.height == 0 || !_cameraDevice ||
      deviceId.empty())
    return;
  // The choice made once for a device is applied again from the cache, without asking the camera
  // for its formats.
  auto cached = _capCache.find(deviceId);
  if (cached != _capCache.end()) {
    const CameraCapability& c = cached->second;
    qDebug().noquote() << "set option1 =" + QString("%1,%2,%3")
                                                .arg(c.width)
                                                .arg(c.height)
                                                .arg(c.maxFPS);
    _settings->setCaptureCapability(c);
    return;
  }
  std::vector<CameraCapability> caps =
      _cameraDevice->getCameraCapability(deviceId);
  if (caps.empty()) {
    qDebug() << "caps size ==0";
    return;
  }
  // A stable sort keeps the engine's order among formats of equal width. That order matters,
  // because the loop that collects candidates ends at the first format that is tall enough.
  std::stable_sort(caps.begin(), caps.end(),
                   [](const CameraCapability& a, const CameraCapability& b) {
                     return a.width > b.width;
                   });
  const int widest = caps.front().width;
  caps.erase(std::remove_if(caps.begin(), caps.end(),
                            [&](const CameraCapability& c) {
                              return c.width != widest;
                            }),
             caps.end());
  std::vector<CameraCapability> candidates;
  for (const CameraCapability& c : caps) {
    if (c.width == wanted.width || c.height >= wanted.height)
      break;
    candidates.push_back(c);
  }
  CameraCapability chosen = wanted;
  // A negative value means that no candidate has been taken yet. The strict comparison keeps the
  // earlier of two formats with the same difference, and a height of 0 is skipped to avoid
  // dividing by it.
  double best = -1;
  const double ratio = double(wanted.width) / double(wanted.height);
  for (const CameraCapability& c : candidates) {
    if (c.height == 0)
      continue;
    const double diff = std::fabs(double(c.width) / double(c.height) - ratio);
    if (best < 0 || diff < best) {
      best = diff;
      chosen = c;
    }
  }
  if (best < 0) {
    qDebug().noquote() << "set option4 =" + QString("%1,%2,%3")
                                                .arg(chosen.width)
                                                .arg(chosen.height)
                                                .arg(chosen.maxFPS);
  } else {
    // Only the size comes from the camera's format. The frame rate stays the wanted one.
    chosen.maxFPS = wanted.maxFPS;
    qDebug().noquote() << "set option2 =" + QString("%1,%2,%3")
                                                .arg(chosen.width)
                                                .arg(chosen.height)
                                                .arg(chosen.maxFPS);
  }
  _settings->setCaptureCapability(chosen);
  _capCache[deviceId] = chosen;
  qDebug() << "SetCapOption e";
}

void CVideoPage::applyJoinCapability(CameraCapability capability) {
  if (_cameraDevice)
    SetCapOption(_cameraDevice->getDefaultCamera().id, capability);
}

void CVideoPage::slot_onCameraStatusNotify(vexo::nyx::CameraStatus status,
                                           const vexo::DeviceId& fromId) {
  if (!roomWorking("CVideoPage::slot_onCameraStatusNotify") || !_module ||
      !_cameraDevice)
    return;
  if (status != vexo::nyx::ds_published)
    return;
  std::vector<Camera> local;
  _cameraDevice->getLocalCameras(local);
  // The RTSP source is tested separately, because the engine's list of local cameras need not
  // contain it.
  const bool isLocal =
      std::any_of(local.begin(), local.end(),
                  [&](const Camera& c) { return c.id == fromId; }) ||
      fromId == _rtspCamera.id;
  if (!isLocal)
    return;
  const int min = _settings->getMinVideoBitrate();
  const int max = _settings->getMaxVideoBitrate();
  // The settings are multiplied by 1000, so 300 and 900 become 300000 and 900000. If either is
  // missing, or the maximum is not above the minimum, the fixed range of 500000 to 800000 applies.
  if (max > 0 && min > 0 && max > min)
    _module->setVideoBitrate(fromId, min * 1000, max * 1000);
  else
    _module->setVideoBitrate(fromId, 500000, 800000);
}

void CVideoPage::slot_onPublishLocalResult(Result result,
                                           const vexo::DeviceId& fromId) {
  if (!roomWorking("CVideoPage::slot_onPublishLocalResult") || !_module)
    return;
  if (result == 0) {
    _room_wnd->updateCameraState(true);
    // In AVC mode the own camera is published but not attached to a view here.
    if (!_settings->isAvcMode())
      attachVideo(fromId);
  }
  setUserDeviceId(q(_module->getOwnerId(fromId)), fromId);
  _room_wnd->handleDeviceError(result, 1);
  if (!_cameraDevice)
    return;
  _publishedCamera = _cameraDevice->getCamera(fromId);
  // The device may not know the RTSP camera. Its record is then taken from _rtspCamera, so that
  // _publishedCamera still names what was published.
  if (_publishedCamera.id.empty() && contains(fromId, _rtspCamera.id))
    _publishedCamera = _rtspCamera;
  const std::string defaultId = _cameraDevice->getDefaultCamera().id;
  if (defaultId != _publishedCamera.id) {
    qDebug().noquote() << "defaultCamera.id" + q(defaultId) +
                              "published camera id:" + q(_publishedCamera.id);
    // A result for the RTSP source can arrive after that camera was switched off again. It must
    // not make the RTSP camera the current one, so the switch and the menu update are left out.
    if (!(contains(fromId, _rtspCamera.id) && !_rtspCameraOn)) {
      switchLocal(fromId, _publishedCamera.id);
      refreshCameraMenu(_publishedCamera, true);
    }
  }
}

void CVideoPage::slot_onUnpublishLocalResult(Result result,
                                             const vexo::DeviceId& fromId) {
  if (!roomWorking("CVideoPage::slot_onUnpublishLocalResult") || !_module)
    return;
  if (result != 0)
    return;
  // Stops the RTSP stream only if neither the camera nor the microphone uses it any more, and does
  // nothing for a normal camera without a client.
  stopFakeClient();
  detachVideo(fromId);
  _room_wnd->updateCameraState(false);
  Camera cur;
  cur.id = currentCameraId();
  if (cur.id != fromId) {
    switchLocal(fromId, cur.id);
    if (_cameraDevice)
      _publishedCamera = _cameraDevice->getCamera(cur.id);
  }
  if (reopenAfterSwitch) {
    // Cleared before the camera opens, so that one switch leads to one reopening. By now _camDev
    // holds the camera picked in switchCamera, and openLocaCamera opens that one.
    reopenAfterSwitch = false;
    openLocaCamera(true);
  }
}

void CVideoPage::switchCamera(vexo::DeviceId& id) {
  if (!_module || !_cameraDevice)
    return;
  Camera cur = _cameraDevice->getDefaultCamera();
  cur.id = currentCameraId();
  // A camera that is already published or in preview cannot be switched to, and the user gets
  // device error 1020.
  if (_module->isCameraPublished(id) || _module->isLocalCameraInPreview(id)) {
    _room_wnd->handleDeviceError(1020, 1);
    return;
  }
  if (cur.id == id)
    return;
  // The running camera is closed while _camDev still names it, and the new id is stored only
  // afterwards. Opening the new one waits for slot_onUnpublishLocalResult, which looks at
  // reopenAfterSwitch. A camera that was not running is changed without being opened.
  if (_module->isCameraPublished(cur.id) ||
      _module->isLocalCameraInPreview(cur.id)) {
    openLocaCamera(false);
    reopenAfterSwitch = true;
  }
  _cameraDevice->setDefaultCamera(id);
  // The picked camera is the current one from now on.
  _camDev = q(id);
}

// Fills the camera menu and shows it above the anchor. The pointer is kept, because
// currentCameraId and refreshCameraMenu use the menu later. The RTSP camera is offered only when
// an address is set and the engine does not list it already.
void CVideoPage::showCameraMenu(CVideoSetMenu* menu, QWidget* anchor) {
  _cameraMenu = menu;
  if (!menu || !_cameraDevice)
    return;
  std::vector<Camera> cameras;
  _cameraDevice->getLocalCameras(cameras);
  if (!_settings->getRtspDevAddr().isEmpty() &&
      std::none_of(cameras.begin(), cameras.end(), [&](const Camera& c) {
        return contains(c.id, _rtspCamera.id);
      }))
    cameras.push_back(_rtspCamera);
  menu->setCameras(cameras, currentCameraId(), _publishedCamera.id);
  // Connected only for the time the menu is open. The same menu can be passed in again, and a
  // connection left over would then switch the camera twice for one pick.
  const QMetaObject::Connection picked = connect(
      menu, &CVideoSetMenu::switchCamera, this, &CVideoPage::switchCamera);
  if (anchor)
    menu->exec(anchor->mapToGlobal(
        QPoint(0, -menu->minimumSizeHint().height() - 10)));
  disconnect(picked);
}

void CVideoPage::refreshCameraMenu(const Camera& camera, bool) {
  // Done before the check of the menu, because the room window must learn about a lost or new
  // camera even if no menu was ever opened.
  updateCameraAvailability();
  if (!_cameraMenu || !_cameraDevice)
    return;
  std::vector<Camera> cameras;
  _cameraDevice->getLocalCameras(cameras);
  _cameraMenu->setCameras(cameras, camera.id, _publishedCamera.id);
}

bool CVideoPage::updateCameraAvailability() {
  std::vector<Camera> cameras;
  // Reported only when the engine's listing succeeded. A failed call also leaves the list empty
  // and would look like a computer without a camera.
  if (_cameraDevice && _cameraDevice->getLocalCameras(cameras) == 0 &&
      _room_wnd)
    _room_wnd->setLocalVideoAvailable(!cameras.empty());
  return true;
}

void CVideoPage::slot_onCameraPlugin(const Camera& item) {
  if (!roomWorking("CVideoPage::slot_onCameraPlugin"))
    return;
  qDebug().noquote() << "onCameraPlugin = " + q(item.id);
  // Sets the default back to the published camera, so that a newly plugged device does not replace
  // the one in use.
  if (!_publishedCamera.id.empty() && _cameraDevice)
    _cameraDevice->setDefaultCamera(_publishedCamera.id);
  refreshCameraMenu(item, true);
}

void CVideoPage::slot_onCameraPlugout(const Camera& item) {
  if (!roomWorking("CVideoPage::slot_onCameraPlugout"))
    return;
  qDebug().noquote() << "onCameraPlugout = " + q(item.id);
  refreshCameraMenu(item, false);
}

// ---- RTSP source ----------------------------------------------------------

int CVideoPage::openRtspCamera(bool isOn) {
  // Closing clears the flag first, so a start result that arrives later no longer publishes the
  // camera.
  if (!isOn) {
    _rtspCameraOn = false;
    return _module ? _module->unpublishLocalCamera(_rtspCamera.id) : 0;
  }
  // Both flags are set before the client starts, because slot_onStartRtspResult reads them to
  // decide whether to publish.
  _rtspCameraOn = true;
  _rtspForVideo = true;
  const int r = startFakeClient(true);
  // Published here only when the stream already runs (for the microphone);
  // otherwise its start result publishes it.
  if (_rtspAudio && r == 0 && getRtspClinet() && _rtspClient->isStarted() &&
      _module && rtspCapture()) {
    _module->publishLocalCamera(_rtspCamera, _rtspCapture->getVideoCapturer());
    qDebug() << "openRtspCamera publish";
  }
  return r;
}

// Starts the RTSP stream that camera and microphone share. It returns 1000 without a client, 1008
// for an unusable address, 0 if the stream already runs, and otherwise the client's own code. The
// listener is set before the start, so that the result can reach this page.
int CVideoPage::startFakeClient(bool) {
  if (!getRtspClinet())
    return 1000;
  _rtspClient->setListener(this);
  QString setting = _settings->getRtspDevAddr();
  // The address may be stored sealed or as plain text, and only a sealed one is opened here. The
  // log gets the masked form, with stars in place of the user name.
  if (SecretSeal::isSealed(setting))
    setting = _seal->unseal(setting);
  const RtspAddress address = splitRtspAddress(setting);
  qDebug().noquote() << "address:" + address.masked +
                            "user:" +
                            QString(address.user.isEmpty() ? "" : "***");
  if (!address.valid) {
    qWarning() << "the RTSP device's address is not a usable rtsp:// address";
    return 1008;
  }
  if (rtspCapture())
    _rtspCapture->setRtspClient(_rtspClient);
  // Set before start() and taken back if the call fails at once. A failure reported later clears
  // it in slot_onStartRtspResult.
  _rtspStarted = true;
  if (_rtspClient->isStarted())
    return 0;
  const int r = _rtspClient->start(address.uri.toStdString());
  if (r != 0)
    _rtspStarted = false;
  return r;
}

// Keeps the stream running as long as the RTSP camera is published or the RTSP microphone is open,
// since both draw on the same client. In those cases the result is 0, as it is without a client.
int CVideoPage::stopFakeClient() {
  // A client not made yet has not started.
  if (!_rtspClient || isRtspCameraPublished() ||
      (_room_wnd && _room_wnd->rtspMicOpened()))
    return 0;
  const int r = _rtspClient->stop();
  _rtspStarted = false;
  return r;
}

// Uses the stream for sound. The flag tells openRtspCamera that the stream may already be running,
// in which case no new start result will come to publish the camera.
int CVideoPage::startFakebyAudio() {
  const int r = startFakeClient(false);
  if (rtspCapture())
    _rtspCapture->setActive(true);
  _rtspAudio = true;
  return r;
}

// Ends the use for sound only. The stream itself goes on here, and stopFakeClient is the one to
// stop it.
int CVideoPage::stopFackebyAduio() {
  if (_rtspCapture) {
    // The RTSP camera may still need the pictures.
    if (!_rtspCameraOn)
      _rtspCapture->setRtspClient(nullptr);
    _rtspCapture->setActive(false);
  }
  _rtspAudio = false;
  return 0;
}

bool CVideoPage::isRtspCameraPublished() {
  return _module && currentCameraId() == _rtspCamera.id &&
         _module->isCameraPublished(_rtspCamera.id);
}

// Made on first use from a const getter, hence the const_cast. After releaseRtsp it gives null
// instead of making a new one, so callers have to check the result.
MediaCaptureFromRtsp* CVideoPage::rtspCapture() const {
  if (!_rtspCapture && !_rtspReleased) {
    auto* self = const_cast<CVideoPage*>(this);
    self->_rtspCapture = new MediaCaptureFromRtsp(true, _capturers);
  }
  return _rtspCapture;
}

// Uses the factory passed in with the page's parts if there is one, else the engine's own. As with
// rtspCapture, nothing is made after the release and the result can be null.
vexo::nyx::RtspClient* CVideoPage::getRtspClinet() const {
  if (!_rtspClient && !_rtspReleased) {
    auto* self = const_cast<CVideoPage*>(this);
    self->_rtspClient = _createRtspClient ? _createRtspClient()
                                          : vexo::nyx::RtspClient::create();
  }
  return _rtspClient;
}

// Runs once, either before the page goes or from its destructor. The flag is set first, so that
// nothing called from here can make a new client or capture. The camera is unpublished, the
// capture is cut off from the client, then the client is silenced, stopped and destroyed, and the
// capture is deleted last.
void CVideoPage::releaseRtsp() {
  if (_rtspReleased)
    return;
  _rtspReleased = true;
  openRtspCamera(false);
  if (_rtspCapture) {
    _rtspCapture->setActive(false);
    _rtspCapture->setRtspClient(nullptr);
  }
  // No status notice may reach the page once the client is gone (a
  // client never made has nothing to stop).
  if (_rtspClient) {
    _rtspClient->setListener(nullptr);
    _rtspClient->stop();
    vexo::nyx::RtspClient::destroy(_rtspClient);
  }
  delete _rtspCapture;
  _rtspClient = nullptr;
  _rtspCapture = nullptr;
  _rtspStarted = false;
}

void CVideoPage::slot_onStartRtspResult(int result) {
  qDebug() << "slot_onStartRtspResult = " << result;
  if (!roomWorking("CVideoPage::slot_onStartRtspResult"))
    return;
  // On failure the state of the camera or of the microphone is reset, depending on which use
  // _rtspForVideo names, and the client's last error is shown as a tip.
  if (result != 0) {
    _rtspStarted = false;
    if (_rtspForVideo)
      _room_wnd->updateCameraState(false);
    else
      _room_wnd->updateMicrophoneState(false);
    const QString text =
        _rtspClient ? q(_rtspClient->getLastError()) : QString();
    _room_wnd->showTipMsg(text, 3000);
    return;
  }
  // The camera may have been switched off while the stream was starting, so the flag is tested
  // again before publishing. A start for sound alone publishes no camera.
  if (_rtspForVideo && _rtspCameraOn && _module && rtspCapture()) {
    _room_wnd->updateCameraState(true);
    _module->publishLocalCamera(_rtspCamera, _rtspCapture->getVideoCapturer());
  }
}

void CVideoPage::slot_onStopRtspResult(int) {}

void CVideoPage::slot_onRtspStatusNotify(int) {
  if (!roomWorking("CVideoPage::slot_onRtspStatusNotify"))
    return;
  _room_wnd->showTipMsg(QString::fromUtf8("没有接收到rtp流"), 3000);
}
