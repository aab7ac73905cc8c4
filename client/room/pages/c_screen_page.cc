#include "room/pages/c_screen_page.h"

#include <QDebug>
#include <QFile>
#include <QMetaType>

#include "nyx_os/window_system.h"
#include "room/faces/room_window_face.h"
#include "room/pages/c_remote_mod.h"
#include "room/pages/c_remote_title_lab.h"
#include "room/pages/screen_thumbnails.h"
#include "room/video/c_video_view.h"

namespace {

nyx_os::WindowId nativeWindowOf(const std::string& realId) {
  bool ok = false;
  const qulonglong value = QString::fromStdString(realId).toULongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

CScreenPage::CScreenPage(QWidget* parent,
                         RoomWindowFace* roomWnd,
                         vexo::nyx::IMScreen* module)
    : CDetailMod(parent, roomWnd, module) {
  hide();
  qRegisterMetaType<vexo::nyx::ScreenWindow>("vexo::nyx::ScreenWindow");
  const int text = qRegisterMetaType<std::string>("std::string");
  QMetaType::registerNormalizedTypedef("vexo::DeviceId", text);
  QMetaType::registerNormalizedTypedef("vexo::String", text);
  qRegisterMetaType<vexo::nyx::Result>("Result");
  // Screen status notices are not connected: they have no effect.
  connect(this, &CScreenPage::sig_onScreenDataNotify, this,
          &CScreenPage::slot_onScreenDataNotify);
  connect(this, &CScreenPage::sig_onPublishScreenNotify, this,
          &CScreenPage::slot_onPublishScreenNotify);
  connect(this, &CScreenPage::sig_onUnpublishScreenNotify, this,
          &CScreenPage::slot_onUnpublishScreenNotify);
  connect(this, &CScreenPage::sig_onSubscribeScreenResult, this,
          &CScreenPage::slot_onSubscribeScreenResult);
  connect(this, &CScreenPage::sig_onUnsubscribeScreenResult, this,
          &CScreenPage::slot_onUnsubscribeScreenResult);
  connect(this, &CScreenPage::sig_onPublishScreenResult, this,
          &CScreenPage::slot_onPublishScreenResult);
  connect(this, &CScreenPage::sig_onUnpublishScreenResult, this,
          &CScreenPage::slot_onUnpublishScreenResult);
  startListening();
}

CScreenPage::~CScreenPage() {
  stopListening();
}

// ----- engine thread -------------------------------------------------------

void CScreenPage::onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                       const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onScreenStatusNotify(status, deviceId); });
}
void CScreenPage::onScreenDataNotify(int level,
                                     const std::string& description,
                                     const std::string& deviceId) {
  deliver([&] { Q_EMIT sig_onScreenDataNotify(level, description, deviceId); });
}
void CScreenPage::onPublishScreenNotify(const vexo::nyx::ScreenWindow& s) {
  deliver([&] { Q_EMIT sig_onPublishScreenNotify(s); });
}
void CScreenPage::onUnpublishScreenNotify(const vexo::nyx::ScreenWindow& s) {
  deliver([&] { Q_EMIT sig_onUnpublishScreenNotify(s); });
}
void CScreenPage::onSubscribeResult(int result, const std::string& id) {
  deliver([&] { Q_EMIT sig_onSubscribeScreenResult(result, id); });
}
void CScreenPage::onUnsubscribeResult(int result, const std::string& id) {
  deliver([&] { Q_EMIT sig_onUnsubscribeScreenResult(result, id); });
}
void CScreenPage::onPublishScreenResult(int result, const std::string& id) {
  deliver([&] { Q_EMIT sig_onPublishScreenResult(result, id); });
}
void CScreenPage::onUnpublishScreenResult(int result, const std::string& id) {
  deliver([&] { Q_EMIT sig_onUnpublishScreenResult(result, id); });
}

// ----- listing -------------------------------------------------------------

int CScreenPage::CaptuterImages(const vexo::nyx::ScreenWindow& item,
                                const QString& path) {
  qDebug() << "CaptuterImages b";
  if (item.id.empty())
    return thumbs::kFailed;
  if (item.type == 1)
    return thumbs::captureScreenImage(_module, item, path);
  if (item.type == 2)
    return thumbs::captureWindowImage(_module, item, path);
  return thumbs::kFailed;
}

int CScreenPage::GetAllItems(QMap<QString, vexo::nyx::ScreenWindow>& items) {
  qDebug() << "GetAllItems b";
  if (!_module)
    return thumbs::kFailed;
  std::vector<vexo::nyx::ScreenWindow> list;
  const int r = _module->getScreenWindows(list);
  qDebug() << "GetAllItems ,size=" << list.size();
  if (r != 0)
    return r;
  const QString folder = thumbs::thumbnailFolder();
  thumbs::ensureDirectory(folder);
  thumbs::screenRectMap().clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const vexo::nyx::ScreenWindow& item = list[i];
    const QString base = folder + QString::number(i);
    const QString png = base + ".png";
    const QString icon = base + "_icon.png";
    const QString kkg = base + "_kkg.png";
    // An earlier listing's pictures could be offered for another item.
    QFile::remove(png);
    QFile::remove(icon);
    QFile::remove(kkg);
    CaptuterImages(item, png);
    if (item.type != 2) {
      items.insert(png, item);
      continue;
    }
    const nyx_os::WindowId window =
        nativeWindowOf(_module->getRealScreenId(item));
    if (!window) {
      qDebug() << "get hander failed ," << QString::fromStdString(item.id);
      continue;
    }
    if (thumbs::getWindowAppIcon(window, icon) != thumbs::kOk)
      continue;
    if (thumbs::composeWindowThumbnail(icon, png, kkg) == thumbs::kOk)
      items.insert(kkg, item);
  }
  qDebug() << "GetAllItems e";
  return 0;
}

// ----- own sharing ---------------------------------------------------------

int CScreenPage::publishLocal(const vexo::nyx::ScreenWindow& screen) {
  const int r = _module->publishScreen(screen);
  if (r == 0) {
    const auto& rects = thumbs::screenRectMap();
    auto it = rects.find(screen.id);
    CRemoteMod* remote = _room_wnd ? _room_wnd->getRemotePage() : nullptr;
    if (it != rects.end() && remote)
      remote->setShareScreenRect(it->second.top, it->second.left,
                                 it->second.width(), it->second.height());
  }
  return r;
}

bool CScreenPage::openLocaScreen(bool value, vexo::nyx::ScreenWindow screen) {
  if (!_module)
    return false;
  if (value) {
    if (screen.type == 2) {
      const std::string real = _module->getRealScreenId(screen);
      const nyx_os::WindowId window = nativeWindowOf(real);
      if (real.empty() || !window) {
        qDebug() << "open screen failed. id="
                 << QString::fromStdString(screen.id);
        return false;
      }
      nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
      // A minimised window is shown again before it is published.
      if (ws->IsIconic(window) || !ws->IsWindowVisible(window))
        ws->RestoreWindow(window);
      else
        ws->SetForegroundWindow(window);
    }
    _localScreen = screen;
    int r = publishLocal(screen);
    if (r != 0) {
      qDebug() << "publish failed" << " error:" << r;
      if (r == kAlreadyDone) {
        const int u = _module->unpublishScreen();
        qDebug() << "unpublish res" << u;
        // What counts is whether the second publication started.
        r = publishLocal(screen);
      }
    }
    return r == 0;
  }

  const int r = _module->unpublishScreen();
  if (r == 0)
    showAnnotation(false);
  _localScreen.id.clear();
  if (_room_wnd) {
    _room_wnd->clearInviteUserStatus();
    if (CRemoteMod* remote = _room_wnd->getRemotePage())
      remote->reset();
  }
  if (r != 0) {
    qDebug() << "unpublish failed" << " error:" << r;
    if (_room_wnd && _room_wnd->roomIsWorking() && r == kWrongState) {
      _shown = false;
      return true;
    }
  }
  return r == 0;
}

bool CScreenPage::isOwnScreenShown() const {
  if (!_module || !_room_wnd)
    return false;
  const std::string self = _room_wnd->getUserId().toStdString();
  return !self.empty() && self == _module->getOwnerId(_curDeviceId);
}

bool CScreenPage::isScreenInUse() const {
  if (_shown && _localScreen.id.size())
    return true;
  std::vector<vexo::nyx::ScreenWindow> published;
  return _module && _module->getPublishedScreens(published) == 0 &&
         !published.empty();
}

bool CScreenPage::getRemoteScreenIsPc(std::string deviceId) {
  return _module && _module->isSharedDesktop(deviceId);
}

// ----- annotation ----------------------------------------------------------

void CScreenPage::showAnnotation(bool on) {
  qDebug() << "showAnnotation:" << on;
  if (!_module)
    return;
  if (!on) {
    _module->stopAnnotation(_curDeviceId);
    return;
  }
  qDebug() << "_curDeviceId = " << QString::fromStdString(_curDeviceId);
  if (_curDeviceId.empty()) {
    qDebug() << "showAnnotation curDeviceId empty";
    return;
  }
  if (_module->isSelfDevice(_curDeviceId)) {
    _module->startAnnotation(_curDeviceId);
    const QRect bar =
        _room_wnd ? _room_wnd->screenToolbarGeometry() : QRect();
    _module->setAnnotationBarPosition(bar.x() - kAnnotationBarOffset, 5);
    return;
  }
  if (!_annotationView)
    _annotationView.reset(new CVideoView(this, false));
  _module->startOtherAnnotation(_curDeviceId, _annotationView->getRenderer());
}

// ----- slots ---------------------------------------------------------------

void CScreenPage::showRemoteScreen(const std::string& deviceId) {
  if (_room_wnd)
    _room_wnd->addScreenRender(_module, deviceId);
  _shown = true;
}

void CScreenPage::hideRemoteScreen(const std::string& deviceId) {
  if (_room_wnd)
    _room_wnd->removeScreenRender(_module, deviceId);
  _shown = false;
  _curDeviceId.clear();
}

void CScreenPage::slot_onScreenStatusNotify(vexo::nyx::DeviceStatus,
                                            const vexo::DeviceId&) {}

void CScreenPage::slot_onScreenDataNotify(int,
                                          const vexo::String&,
                                          const vexo::DeviceId&) {
  roomWorking("CScreenPage::slot_onScreenDataNotify");
}

void CScreenPage::slot_onPublishScreenNotify(
    const vexo::nyx::ScreenWindow& screen) {
  if (!roomWorking("CScreenPage::slot_onPublishScreenNotify") || !_module)
    return;
  const std::string owner = _module->getOwnerId(screen.id);
  const bool own = _module->isSelfUser(owner);
  if (!own) {
    const bool desktop = getRemoteScreenIsPc(screen.id);
    if (CRemoteTitleLab* label = _room_wnd->getRemoteLabe())
      label->setApplyEnabled(desktop);
    // The own publication is not subscribed: the engine refuses it, and
    // the sharer would see its own screen.
    _module->subscribe(screen.id);
  }
  _sharer = QString::fromStdString(owner);
  _room_wnd->updateScreenShareState(_sharer, true);
  _room_wnd->setScreenSharing(true);
}

void CScreenPage::slot_onUnpublishScreenNotify(
    const vexo::nyx::ScreenWindow& screen) {
  if (!roomWorking("CScreenPage::slot_onUnpublishScreenNotify") || !_module)
    return;
  const std::string owner = _module->getOwnerId(screen.id);
  if (!_module->isSelfUser(owner)) {
    hideRemoteScreen(screen.id);
    _module->unsubscribe(screen.id);
  }
  _sharer = QString::fromStdString(owner);
  _room_wnd->updateScreenShareState(_sharer, false);
  _sharer.clear();
  _room_wnd->setScreenSharing(false);
}

void CScreenPage::slot_onSubscribeScreenResult(Result result,
                                               const vexo::DeviceId& id) {
  if (!roomWorking("CScreenPage::slot_onSubscribeScreenResult"))
    return;
  if (result != 0)
    return;
  _curDeviceId = id;
  showRemoteScreen(id);
}

void CScreenPage::slot_onUnsubscribeScreenResult(Result result,
                                                 const vexo::DeviceId& id) {
  if (!roomWorking("CScreenPage::slot_onUnsubscribeScreenResult"))
    return;
  if (result == 0)
    hideRemoteScreen(id);
  _curDeviceId.clear();
}

void CScreenPage::slot_onPublishScreenResult(Result result,
                                             const vexo::DeviceId& id) {
  if (result == 0)
    _curDeviceId = id;
  if (!roomWorking("CScreenPage::slot_onPublishScreenResult"))
    return;
  if (result != 0)
    return;
  _shown = true;
  if (id == _localScreen.id) {
    if (QString::fromUtf8(_localScreen.name.c_str()).contains("Desktop")) {
      qDebug() << "slot_onPublishScreenResult  Desktop use";
      _room_wnd->showInviteRemoteBtn(true);
    } else {
      qDebug() << "slot_onPublishScreenResult app use";
      _room_wnd->showInviteRemoteBtn(false);
    }
  }
  _room_wnd->updateLocascreenState(true, id);
}

void CScreenPage::slot_onUnpublishScreenResult(Result result,
                                               const vexo::DeviceId& id) {
  Q_UNUSED(id);
  if (result == 0)
    _curDeviceId.clear();
  if (!roomWorking("CScreenPage::slot_onUnpublishScreenResult"))
    return;
  if (result != 0)
    return;
  _shown = false;
  _room_wnd->showInviteRemoteBtn(true);
  _room_wnd->updateLocascreenState(false, "");
}
