#include "src/screen/screenimp.h"

#include <stdlib.h>

#include <sstream>
#include <utility>

#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_toolbar.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp_internal.h"

namespace rtcimp {

using namespace screen_internal;
using vexo::nyx::ScreenWindow;

// --- preview and annotation
// ---------------------------------------------------

int ScreenImp::previewScreen(const ScreenWindow& screen,
                             vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(screen);
  if (rv == 0)
    rv = m_screenDevice ? m_screenDevice->HasLocalScreen(screen) : kWrongStatus;
  if (rv != 0)
    return Failed(__func__, rv);
  if (!IsValidWindow(screen))
    return Refused(__func__, "Invalid windows. screenWnd = " + toString(screen),
                   kIllegalArgument);
  Note(__func__,
       "screenWnd = " + toString(screen) + "render = " + Pointer(render));
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // A running share keeps its record (unpublishing must name it); the
    // preview is of another screen.
    m_previewScreen = screen;
    if (!m_sharing)
      m_sharedScreen = screen;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  return session->previewMedia(OwnMedia(screen.id),
                               vexo::nyx::PublishVideoOptions(), render,
                               nullptr);
}

int ScreenImp::unpreviewScreen() {
  ScreenWindow shared;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    shared = m_previewScreen.id.empty() ? m_sharedScreen : m_previewScreen;
  }
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(shared);
  if (rv != 0)
    return Failed(__func__, rv);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  Note(__func__, "screenWnd = " + toString(shared));
  const MediaId media = OwnMedia(shared.id);
  if (session->isMediaPublished(media) && !session->isMediaUnpublishing(media)) {
    RTLOG_F(LS_WARNING) << "Device has published,cann't unpreview deviceId="
                        << shared.id;
    return kWrongStatus;
  }
  return session->unpreviewMedia(media);
}

int ScreenImp::startAnnotation(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  const MediaId media = MediaOfDevice(deviceId);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!isSelfDevice(deviceId)) {
    if (!session)
      return kPointerIsNull;
    return startOtherAnnotation(deviceId, session->getRender(media));
  }
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_annotationThread = rtcbase::RtThread::current();
  }
  if (screen.type == kApplicationWindow) {
    if (screen.status != vexo::nyx::ds_published)
      return Refused(__func__, "Please publish screen first.", kWrongStatus);
    if (!m_annotation)
      return Refused(__func__, "m_annotation is null.", kWrongStatus);
    m_annotation->setApplicationWindow(
        vexo::nyx::WindowId(static_cast<vexo::nyx::NativeWindowHandle>(
            RealNumber(screen))),
        false);
    if (session)
      session->setAnnotationScreenCapture(screen, m_annotation->capture());
  } else {
    if (!m_annotation)
      return Refused(__func__, "m_annotation is null.", kWrongStatus);
    // The capture layer numbers screens in the order the system lists its
    // monitors.
    const uint64_t index = RealNumber(screen);
    std::vector<nyx_os::MonitorId> monitors;
    nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
    if (windows)
      windows->EnumerateMonitors(&monitors);
    const nyx_os::MonitorId monitor =
        index < monitors.size() ? monitors[index] : 0;
    m_annotation->setDesktop(vexo::nyx::DesktopId(
        static_cast<vexo::nyx::NativeWindowHandle>(monitor),
        static_cast<int32_t>(index)));
  }
  m_annotation->setOwnerUserId(getSelfUserId());
  m_annotation->setAnnotationId(deviceId);
  rv = m_annotation->start();
  if (rv != 0)
    return Refused(__func__, "start failed. rv=" + std::to_string(rv), rv);
  if (screen.type != kApplicationWindow) {
    // The toolbar would otherwise be drawn into the shared picture.
    std::vector<vexo::nyx::WindowId> excluded;
    if (vexo::nyx::IToolbar* toolbar = m_annotation->getToolbar())
      toolbar->getWindowIds(excluded);
    if (session)
      session->setExcludedWindows(screen, excluded);
  }
  return 0;
}

int ScreenImp::startOtherAnnotation(const std::string& deviceId,
                                    vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0)
    return Failed(__func__, rv);
  if (isSelfDevice(deviceId))
    return startAnnotation(deviceId);
  vexo::nyx::WindowId window;
  if (render->GetWindowId(window) != 0)
    return Refused(__func__,
                   "Function \"GetWindowId\" of render is not implemented .",
                   kNotImplemented);
  vexo::nyx::IMAnnotation* held = nullptr;
  render->GetAnnotation(&held);
  AnnotationImp* annotation = dynamic_cast<AnnotationImp*>(held);
  if (!annotation) {
    // The render keeps it for its lifetime and deletes it with itself.
    annotation = new AnnotationImp(true, true);
    annotation->bindRoom(m_room, workThread(), signalThread());
  }
  annotation->setApplicationWindow(window, true);
  annotation->setZoomMode(true);
  annotation->setOwnerUserId(getOwnerId(deviceId));
  annotation->setAnnotationId(deviceId);
  render->SetAnnotation(annotation);
  annotation->setVideoRender(render);
  return annotation->start();
}

int ScreenImp::stopAnnotation(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  if (isSelfDevice(deviceId)) {
    if (!m_annotation)
      return kPointerIsNull;
    m_annotation->clear(vexo::nyx::clear_all);
    return m_annotation->Stop();
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  return stopOtherAnnotation(deviceId,
                             session->getRender(MediaOfDevice(deviceId)));
}

int ScreenImp::stopOtherAnnotation(const std::string& deviceId,
                                   vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0)
    return Failed(__func__, rv);
  if (isSelfDevice(deviceId))
    return stopAnnotation(deviceId);
  vexo::nyx::IMAnnotation* held = nullptr;
  render->GetAnnotation(&held);
  if (AnnotationImp* annotation = dynamic_cast<AnnotationImp*>(held))
    return annotation->Stop();
  if (held) {
    held->stop();
    return 0;
  }
  return Refused(__func__, "Not found other's annotation by screenId  .",
                 kNotFound);
}

int ScreenImp::setAnnotationBarPosition(int x, int y) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputPointArgValid(m_annotation);
  if (rv != 0)
    return Failed(__func__, rv);
  vexo::nyx::IToolbar* toolbar = m_annotation->getToolbar();
  if (!toolbar) {
    // Nothing was placed: the caller must hear of it.
    RTLOG_F(LS_WARNING) << "The annotation has no toolbar.";
    return kPointerIsNull;
  }
  toolbar->showAt(x, y);
  return 0;
}

std::string ScreenImp::getRealScreenId(const ScreenWindow& screen) {
  if (screen.id.empty())
    return std::string();
  return GetRealDeviceIdByFakeId(screen.id);
}

void ScreenImp::StopLocalAnnotationHere() {
  if (!m_annotation)
    return;
  m_annotation->clear(vexo::nyx::clear_all);
  m_annotation->Stop();
}

void ScreenImp::StopLocalAnnotation() {
  ModuleCallLog::Record("ScreenImp::endAnnotation");
  rtcbase::RtThread* thread;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    thread = m_annotationThread;
  }
  if (!thread || thread->isCurrent()) {
    StopLocalAnnotationHere();
    return;
  }
  // The annotation's windows belong to the thread that started it.
  m_invoker->InvokeAsync(thread, [this] { StopLocalAnnotationHere(); });
}

bool ScreenImp::isSharedDesktop(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return !deviceId.empty() && deviceId == m_remoteScreen.id &&
         NamedDesktop(m_remoteScreen);
}

}  // namespace rtcimp
