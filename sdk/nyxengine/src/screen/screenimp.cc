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
#include "src/screen/screenremotectrllink.h"

namespace rtcimp {

namespace {

using vexo::nyx::ScreenWindow;

const char kClass[] = "rtcimp::ScreenImp::";

constexpr int kLogicFailed = 1001;
constexpr int kNotImplemented = 1004;
constexpr int kPointerIsNull = 1005;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;
constexpr int kAlreadyDone = 1021;

constexpr uint32_t kScreenBit = 0x2000000u;
constexpr int32_t kMinScreenBitrate = 2400000;
constexpr int32_t kMaxScreenBitrate = 3200000;
constexpr int kModeController = 10;
constexpr int kModeControlled = 11;
constexpr int32_t kWholeScreen = 1;
constexpr int32_t kApplicationWindow = 2;

template <typename T>
T EngineOption(vexo::nyx::EngineOption option, T fallback) {
  T value = fallback;
  if (NYXEngineImp* engine = NYXEngineImp::existing())
    engine->getOption(option, &value);
  return value;
}

std::string Pointer(const void* pointer) {
  std::ostringstream text;
  text << pointer;
  return text.str();
}

// The failure line of an entry check or argument check.
int Failed(const char* operation, int rv) {
  RTLOG(LS_ERROR) << kClass << operation << ": Failed: (RT_FAILED(rv)) rv="
                  << rv;
  return rv;
}

// The capture layer's id of a record read as a number; 0 when it is none.
uint64_t RealNumber(const ScreenWindow& screen) {
  const std::string real = GetRealDeviceIdByFakeId(screen.id);
  if (real.empty())
    return 0;
  char* end = nullptr;
  const unsigned long long number = strtoull(real.c_str(), &end, 10);
  return end && *end == '\0' ? number : 0;
}

room_pdu::ResourceStatus WireStatus(vexo::nyx::DeviceStatus status) {
  if (status == vexo::nyx::ds_published)
    return room_pdu::published;
  if (status == vexo::nyx::ds_muted)
    return room_pdu::muted;
  return room_pdu::init;
}

bool NamedDesktop(const ScreenWindow& screen) {
  return screen.name.find("Desktop") != std::string::npos;
}

}  // namespace

ScreenImp::ScreenImp() {
  ModuleCallLog::Record("ScreenImp::ScreenImp");
}

ScreenImp::~ScreenImp() {
  ModuleCallLog::Record("ScreenImp::~ScreenImp");
  HoldStreamSession(nullptr);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  m_screenDevice = nullptr;
  delete m_annotation;
  m_annotation = nullptr;
}

// --- binding
// -----------------------------------------------------------------

void ScreenImp::Init(RoomImp* room,
                     rtcbase::scoped_refptr<StreamSession> streamSession,
                     ScreenDeviceImp* screenDeviceImp,
                     rtcbase::RtThread* workThread,
                     rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ScreenImp::Init");
  HoldStreamSession(streamSession);
  m_screenDevice = screenDeviceImp;
  if (!m_annotation)
    m_annotation = new AnnotationImp(true, true);
  m_annotation->bindRoom(room, workThread, signalThread);
  initRoomModule(room, workThread, signalThread);
}

void ScreenImp::UnInit() {
  ModuleCallLog::Record("ScreenImp::UnInit");
  HoldStreamSession(nullptr);
  if (m_annotation) {
    m_annotation->Stop();
    m_annotation->unbindRoom();
  }
  uninitRoomModule();
}

void ScreenImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("ScreenImp::SetStreamSession");
  HoldStreamSession(streamSession);
}

void ScreenImp::HoldStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  rtcbase::scoped_refptr<StreamSession> previous;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    previous = m_streamSession;
    m_streamSession = streamSession;
  }
  // Outside the module lock: the session reports under its own lock and
  // the sink takes the module lock. A session given up must not report to
  // this module any more, as it may outlive it.
  if (previous && previous != streamSession)
    previous->setScreenSink(nullptr);
  if (streamSession)
    streamSession->setScreenSink(this);
}

rtcbase::scoped_refptr<StreamSession> ScreenImp::Session() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

StreamSession* ScreenImp::streamSession() {
  return Session().get();
}

void ScreenImp::setRemoteCtrl(CRemoteCtrlImp* remoteCtrl) {
  ModuleCallLog::Record("ScreenImp::setRemoteCtrl");
  m_remoteCtrlImp = remoteCtrl;
}

void ScreenImp::setRemoteCtrlLink(ScreenRemoteCtrlLink* link) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_remoteCtrlLink = link;
}

ScreenRemoteCtrlLink* ScreenImp::RemoteCtrlLink() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_remoteCtrlLink;
}

int ScreenImp::setRemoteCtrlModule(vexo::nyx::IRemoteCtrl* remoteCtrl) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_remoteCtrl = remoteCtrl;
  return 0;
}

int ScreenImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "screen m_listener=" << static_cast<void*>(m_listener)
                   << ",listener=" << static_cast<void*>(listener);
  m_listener = listener;
  return 0;
}

ScreenWindow ScreenImp::sharedScreen() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_sharedScreen;
}

// --- helpers
// -----------------------------------------------------------------

void ScreenImp::Action(const char* operation,
                       const std::string& text,
                       int level) {
  if (m_room)
    m_room->RoomImp::createLogPduMsg(kClass + std::string(operation) + ":" +
                                         text,
                                     level, 0);
}

void ScreenImp::Note(const char* operation, const std::string& text) {
  RTLOG(LS_INFO) << kClass << operation << ": " << text;
  Action(operation, text, 2);
}

int ScreenImp::Refused(const char* operation,
                       const std::string& text,
                       int code) {
  RTLOG(LS_ERROR) << kClass << operation << ": " << text;
  Action(operation, text, 3);
  return code;
}

std::string ScreenImp::FullDeviceId(const std::string& userId,
                                    const std::string& deviceId) {
  if (DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager())
    return ids->toFullDeviceId(userId, deviceId);
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  return userId + "_" + deviceId;
}

MediaId ScreenImp::MediaOfDevice(const std::string& deviceId) {
  const std::string owner = getOwnerId(deviceId);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  return MediaId(owner, ids ? ids->toCompatibleId(owner, deviceId) : deviceId,
                 MediaId::kScreen);
}

MediaId ScreenImp::OwnMedia(const std::string& deviceId) {
  return MediaId(getSelfUserId(), deviceId, MediaId::kScreen);
}

bool ScreenImp::IsValidWindow(const ScreenWindow& screen) {
  if (screen.type == kWholeScreen)
    return true;
  const uint64_t window = RealNumber(screen);
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  return window != 0 && windows && windows->IsWindow(window) &&
         windows->IsWindowVisible(window) && !windows->IsIconic(window);
}

bool ScreenImp::BuildAddDesktopMsg(const ScreenWindow& screen,
                                   std::string& body) {
  if (screen.id.empty())
    return false;
  room_pdu::AddDesktopMsg message;
  message.set_node_id(getSelfNodeId());
  room_pdu::Desktop* desktop = message.mutable_desktop();
  desktop->set_id(screen.id);
  desktop->set_name(screen.name);
  desktop->set_status(room_pdu::init);
  desktop->set_type(room_pdu::ShareScreen);
  desktop->set_level(screen.level);
  desktop->set_description(screen.description);
  body = room_pdu::SerializeBody(message);
  return true;
}

bool ScreenImp::BuildUpdateDesktopMsg(const ScreenWindow& screen,
                                      std::string& body) {
  if (screen.id.empty())
    return false;
  const std::string owner = getOwnerId(screen.id);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  const std::string compatible =
      ids ? ids->toCompatibleId(owner, screen.id) : screen.id;
  room_pdu::UpdateDesktopMsg message;
  message.set_node_id(getNodeId(owner));
  message.set_resource_id(compatible);
  room_pdu::Desktop* desktop = message.mutable_desktop();
  desktop->set_id(compatible);
  desktop->set_name(screen.name);
  desktop->set_status(WireStatus(screen.status));
  desktop->set_type(room_pdu::ShareScreen);
  desktop->set_level(screen.level);
  desktop->set_description(screen.description);
  body = room_pdu::SerializeBody(message);
  return true;
}

// --- publishing
// --------------------------------------------------------------

int ScreenImp::normalizePubScreen(ScreenWindow& screen) {
  if (screen.id.empty())
    return Refused(__func__, "Invalid Device." + toString(screen), kNotFound);
  if (!Session())
    return Refused(__func__, "Error status: connect is null." + toString(screen),
                   kWrongStatus);
  if (screen.publishOptions.getMask() == 0) {
    const vexo::nyx::CameraCapability capability = EngineOption(
        vexo::nyx::eo_camera_capability_default, vexo::nyx::CameraCapability());
    const int32_t codec = EngineOption<int32_t>(vexo::nyx::eo_video_codec, 0);
    screen.publishOptions.setStreamOptions(
        vexo::nyx::stream_main, capability,
        static_cast<vexo::nyx::VideoCodec>(codec));
  }
  return 0;
}

int ScreenImp::PublishChecked(const char* operation,
                              ScreenWindow screen,
                              vexo::nyx::FakeVideoCapturer* capturer) {
  int rv = normalizePubScreen(screen);
  if (rv != 0)
    return rv;
  Note(operation, "screenWnd = " + toString(screen));
  {
    // One screen is shared at a time: a second share would leave the first
    // running with nobody able to withdraw it.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    if (m_sharing)
      return Refused(operation,
                     "A screen is shared already: " + m_sharedScreen.id,
                     kAlreadyDone);
    m_sharing = true;
  }
  std::string body;
  BuildAddDesktopMsg(screen, body);
  if (SendData(room_pdu::ADD_DESKTOP_MSG, 0, getSelfNodeId(), 0, body) != 0) {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_sharing = false;
    return kLogicFailed;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_sharedScreen = screen;
  }
  if (m_screenDevice &&
      !m_screenDevice->GetInternalScreen(screen.id).id.empty())
    m_screenDevice->UpdateScreenWindow(getSelfUserId(), screen);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  rv = session ? (capturer ? session->publishMedia(OwnMedia(screen.id),
                                                   screen.publishOptions,
                                                   capturer)
                           : session->publishMedia(OwnMedia(screen.id),
                                                   screen.publishOptions))
               : kWrongStatus;
  if (rv != 0) {
    // Nothing runs, so nothing is shared: a new attempt may follow.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_sharing = false;
  }
  return rv;
}

int ScreenImp::publishScreen(const ScreenWindow& screen) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(screen);
  if (rv == 0 && m_screenDevice)
    rv = m_screenDevice->HasLocalScreen(screen);
  if (rv == 0 && !m_screenDevice)
    rv = kWrongStatus;
  if (rv != 0)
    return Failed(__func__, rv);
  if (!IsValidWindow(screen))
    return Refused(__func__, "Invalid windows. screenWnd = " + toString(screen),
                   kIllegalArgument);
  return PublishChecked(__func__, screen, nullptr);
}

int ScreenImp::publishScreen(const ScreenWindow& screen,
                             vexo::nyx::FakeVideoCapturer* capturer) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputDeviceArgValid(screen);
  if (rv == 0)
    rv = InputNoBraceArgValid(screen.id);
  if (rv == 0)
    rv = InputPointArgValid(capturer);
  if (rv != 0)
    return Failed(__func__, rv);
  ScreenWindow fed = screen;
  fed.id = m_room ? m_room->getFullDeviceId(screen.id)
                  : getSelfUserId() + "_" + screen.id;
  Note(__func__, "fake device. id=" + fed.id + ",capture=" + Pointer(capturer) +
                     "," + toString(fed.publishOptions));
  return PublishChecked(__func__, fed, capturer);
}

int ScreenImp::setExcludedWindows(
    const std::vector<vexo::nyx::WindowId>& windows) {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  if (windows.empty())
    return 0;
  RTLOG_F(LS_INFO) << "excluded = " << windows.size();
  rtcbase::scoped_refptr<StreamSession> session = Session();
  return session ? session->setExcludedWindows(windows) : kPointerIsNull;
}

int ScreenImp::unpublishScreen() {
  const int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  const ScreenWindow shared = sharedScreen();
  Note(__func__, "screenWnd = " + toString(shared));
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (shared.id.empty() || !session)
    return Refused(__func__, "Screen isn't pubed.", kWrongStatus);
  stopAnnotation(shared.id);
  return session->unpublishMedia(OwnMedia(shared.id));
}

int ScreenImp::swithToScreen(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputNoBraceArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  const ScreenWindow target =
      m_screenDevice ? m_screenDevice->GetInternalScreen(deviceId)
                     : ScreenWindow();
  if (target.id.empty() || !IsValidWindow(target))
    return Refused(__func__, "Invalid windows. screenWnd = " + toString(target),
                   kIllegalArgument);
  const ScreenWindow from = sharedScreen();
  Note(__func__, "fromId = " + from.id + ", toID = " + deviceId);
  if (deviceId == from.id) {
    RTLOG_F(LS_WARNING)
        << "The deviceId must be different from m_sharedScreen.id.";
    return kIllegalArgument;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  rv = session->switchLocalMedia(OwnMedia(from.id), OwnMedia(deviceId));
  if (rv != 0)
    return rv;
  const ScreenWindow old = m_screenDevice->GetInternalScreen(from.id);
  m_screenDevice->UpdateScreenWindowStatus(getOwnerId(from.id), from.id,
                                           target.status);
  m_screenDevice->UpdateScreenWindowStatus(getOwnerId(deviceId), deviceId,
                                           old.status);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_sharedScreen = target;
  return 0;
}

int ScreenImp::updateScreenData(const std::string& deviceId,
                                int level,
                                const std::string& description) {
  int rv = isRoomWorking();
  if (rv != 0)
    return Failed(__func__, rv);
  if (InputStringArgValid(deviceId) != 0) {
    RTLOG_F(LS_ERROR) << "Failed: (RT_FAILED(InputStringArgValid(deviceId)))";
    return kIllegalArgument;
  }
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",level=" << level
                   << ",description=" << description;
  ScreenWindow screen = m_screenDevice
                            ? m_screenDevice->GetInternalScreen(deviceId)
                            : ScreenWindow();
  if (screen.id.empty()) {
    RTLOG_F(LS_ERROR) << "Not found Screen device. deviceId=" << deviceId;
    return kNotFound;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session) {
    // A change the room cannot hear of is not made.
    RTLOG_F(LS_WARNING) << "m_streamSession is null. deviceId=" << deviceId;
    return kWrongStatus;
  }
  bool changed = false;
  if (screen.description != description) {
    screen.description = description;
    changed = true;
  }
  if (screen.level != level) {
    screen.level = level;
    changed = true;
  }
  if (!changed)
    return 0;
  m_screenDevice->UpdateScreenWindow(getOwnerId(screen.id), screen);
  std::string body;
  BuildUpdateDesktopMsg(screen, body);
  session->sendPdu(room_pdu::UPDATE_DESKTOP_MSG, 0, getSelfNodeId(), 0, body);
  return 0;
}

// --- subscription, lists and renders
// ------------------------------------------------------

int ScreenImp::getScreenWindows(std::vector<ScreenWindow>& screens) {
  if (!m_screenDevice)
    return kWrongStatus;
  return m_screenDevice->GetScreenWindows(screens);
}

int ScreenImp::getPublishedScreens(std::vector<ScreenWindow>& screens) {
  if (!m_screenDevice)
    return kWrongStatus;
  return m_screenDevice->GetPublishedScreens(screens);
}

int ScreenImp::getSubscribedScreens(std::vector<ScreenWindow>& screens) {
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session || !m_screenDevice)
    return kWrongStatus;
  std::vector<MediaId> medias;
  session->getSubscribedMedias(medias, "screen");
  for (const MediaId& media : medias) {
    const ScreenWindow screen = m_screenDevice->GetInternalScreen(
        FullDeviceId(media.userId, media.deviceId));
    if (!screen.id.empty())
      screens.push_back(screen);
  }
  return 0;
}

bool ScreenImp::isScreenSubscribed(const std::string& deviceId) {
  if (deviceId.empty())
    return false;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  return session && session->isMediaSubscribed(MediaOfDevice(deviceId));
}

int ScreenImp::subscribe(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  Note(__func__, "deviceId=" + deviceId);
  if (isSelfDevice(deviceId)) {
    Note(__func__, "Not found screen device in remote screens list.");
    return kNotFound;
  }
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  if (screen.id.empty())
    return Refused(__func__, "Not found screen wnd.", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  const MediaId media = MediaOfDevice(deviceId);
  if (!session || !session->isMediaPublished(media))
    return Refused(__func__, "Not found a published screen wnd.", kWrongStatus);
  return session->subscribeMedia(media);
}

vexo::nyx::StreamType ScreenImp::GetDefaultSubscibeStream(
    const std::string& deviceId,
    bool useGiven,
    int quality) {
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  if (screen.id.empty()) {
    RTLOG(LS_ERROR) << kClass << "GetDefaultSubscibeStream: !device.isValid()";
    return vexo::nyx::stream_main;
  }
  if (!useGiven)
    quality = EngineOption<int32_t>(vexo::nyx::eo_video_subscribe_quality, 1);
  return screen.publishOptions.getPrioritySubscribeStream(
      static_cast<vexo::nyx::VideoQuality>(quality), useGiven);
}

int ScreenImp::subscribe(const std::string& deviceId,
                         vexo::nyx::StreamType stream) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  Note(__func__, "deviceId=" + deviceId + ",stream=" + std::to_string(stream));
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  const vexo::nyx::PublishVideoOptions& options = screen.publishOptions;
  const bool offered = (stream == vexo::nyx::stream_main &&
                        options.hasMainStream()) ||
                       (stream == vexo::nyx::stream_assist1 &&
                        options.hasAssist1()) ||
                       (stream == vexo::nyx::stream_assist2 &&
                        options.hasAssist2());
  const bool known = stream == vexo::nyx::stream_main ||
                     stream == vexo::nyx::stream_assist1 ||
                     stream == vexo::nyx::stream_assist2;
  if (known && !offered)
    stream = GetDefaultSubscibeStream(deviceId, false, 1);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->subscribeMedia(MediaOfDevice(deviceId), stream,
                                 static_cast<vexo::nyx::VideoQuality>(4));
}

int ScreenImp::unsubscribe(const std::string& deviceId) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv != 0)
    return Failed(__func__, rv);
  Note(__func__, "screenId = " + deviceId);
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  if (screen.id.empty())
    return Refused(__func__, "Not found screen wnd.", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->unsubscribeMedia(MediaOfDevice(deviceId));
}

int ScreenImp::attachRender(const std::string& deviceId,
                            vexo::nyx::IVideoRender* render) {
  int rv = isRoomWorking();
  if (rv == 0)
    rv = InputStringArgValid(deviceId);
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0)
    return Failed(__func__, rv);
  Note(__func__, "deviceId = " + deviceId + ",render = " + Pointer(render));
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  vexo::nyx::IRemoteCtrl* remoteCtrl;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    remoteCtrl = m_remoteCtrl;
  }
  ScreenRemoteCtrlLink* link = RemoteCtrlLink();
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  if ((remoteCtrl || link) &&
      (screen.type == kWholeScreen || NamedDesktop(screen))) {
    // A view of a shared desktop carries its mouse and keys to the owner.
    const std::string owner = getOwnerId(deviceId);
    if (link)
      link->setRemoteMode(kModeController);
    if (remoteCtrl)
      render->SetRemoteCtrlModule(remoteCtrl, owner);
    if (link)
      link->SetControllerPubScreenUserId(owner, false);
  }
  return session->attachRender(MediaOfDevice(deviceId), render);
}

int ScreenImp::detachRender(vexo::nyx::IVideoRender* render) {
  if (!render)
    return kIllegalArgument;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->detachRender(render);
}

int ScreenImp::detachRender(const std::string& deviceId) {
  if (deviceId.empty())
    return kIllegalArgument;
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->detachRender(MediaOfDevice(deviceId));
}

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
    // A running share keeps its record: the preview is of another screen.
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
  const ScreenWindow shared = sharedScreen();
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

// --- listener events
// ---------------------------------------------------------

void ScreenImp::PostToListener(const char* operation,
                               const std::string& text,
                               const std::function<void(IListener*)>& call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  Note(operation, "m_listener = " + Pointer(m_listener) + text);
  rtcbase::RtThread* events = signalThread();
  IListener* listener = m_listener;
  if (listener && events)
    m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

void ScreenImp::CallBack_onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                              std::string deviceId) {
  PostToListener(__func__,
                 ",status = " + std::to_string(status) + ",fromId = " + deviceId,
                 [status, deviceId](IListener* listener) {
                   listener->onScreenStatusNotify(status, deviceId);
                 });
}

void ScreenImp::CallBack_onScreenDataNotify(int level,
                                            std::string description,
                                            std::string deviceId) {
  PostToListener(__func__,
                 ", deviceId = " + deviceId + ", level = " +
                     std::to_string(level),
                 [level, description, deviceId](IListener* listener) {
                   listener->onScreenDataNotify(level, description, deviceId);
                 });
}

void ScreenImp::CallBack_onPublishScreenNotify(ScreenWindow screen) {
  PostToListener(__func__, ",screen = " + toString(screen),
                 [screen](IListener* listener) {
                   listener->onPublishScreenNotify(screen);
                 });
}

void ScreenImp::CallBack_onUnpublishScreenNotify(ScreenWindow screen) {
  PostToListener(__func__, ",screen = " + toString(screen),
                 [screen](IListener* listener) {
                   listener->onUnpublishScreenNotify(screen);
                 });
}

void ScreenImp::CallBack_onSubscribeResult(int result, std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onSubscribeResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onUnsubscribeResult(int result, std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnsubscribeResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onPublishScreenResult(int result,
                                               std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onPublishScreenResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onUnpublishScreenResult(int result,
                                                 std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnpublishScreenResult(result, deviceId);
                 });
}

// --- stream session reports
// --------------------------------------------------

void ScreenImp::onPublishScreenResult(int32_t result,
                                      const std::string& userId,
                                      const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  ScreenDeviceImp* screens = m_screenDevice;
  if (result == 0 && screens) {
    screens->UpdateScreenWindowStatus(getSelfUserId(), deviceId,
                                      vexo::nyx::ds_published);
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->setVideoBitrate(OwnMedia(deviceId), kMinScreenBitrate,
                               kMaxScreenBitrate, true);
  }
  ScreenWindow shared;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // A refused publication shares nothing: the next one may go ahead.
    if (result != 0 && deviceId == m_sharedScreen.id)
      m_sharing = false;
    shared = m_sharedScreen;
  }
  CallBack_onPublishScreenResult(result, deviceId);
  if (result != 0 || !screens)
    return;
  CallBack_onPublishScreenNotify(screens->GetInternalScreen(deviceId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_published, deviceId);
  UpdateUserScreenStatus(getSelfUserId());
  ScreenRemoteCtrlLink* link = RemoteCtrlLink();
  if (link && deviceId == shared.id && shared.type == kWholeScreen) {
    link->setRemoteMode(kModeControlled);
    link->SetControlledPubScreenUserId(deviceId, true);
  }
}

void ScreenImp::onUnpublishScreenResult(int32_t result,
                                        const std::string& userId,
                                        const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  ScreenDeviceImp* screens = m_screenDevice;
  if (result == 0) {
    {
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      if (deviceId == m_sharedScreen.id) {
        m_sharedScreen = ScreenWindow();
        m_sharing = false;
      }
    }
    if (screens)
      screens->UpdateScreenWindowStatus(getSelfUserId(), deviceId,
                                        vexo::nyx::ds_ready);
  }
  CallBack_onUnpublishScreenResult(result, deviceId);
  if (result != 0 || !screens)
    return;
  CallBack_onUnpublishScreenNotify(screens->GetInternalScreen(deviceId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_ready, deviceId);
  UpdateUserScreenStatus(getSelfUserId());
}

void ScreenImp::onSubscriptionScreenResult(int32_t result,
                                           const std::string& userId,
                                           const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (result == 0 && !(m_userManager && m_userManager->hasUser(userId))) {
    RTLOG_F(LS_WARNING)
        << "no such user. change result, and unsubscribeMedia deviceId = "
        << fullId << ", userId = " << userId;
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->unsubscribeMedia(MediaId(userId, deviceId, MediaId::kScreen));
    result = kWrongStatus;
  }
  CallBack_onSubscribeResult(result, fullId);
}

void ScreenImp::onUnSubscriptionScreenResult(int32_t result,
                                             const std::string& userId,
                                             const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (m_userManager && m_userManager->hasUser(userId)) {
    CallBack_onUnsubscribeResult(result, fullId);
    return;
  }
  RTLOG_F(LS_INFO) << "Don't call back,after user leave. deviceId = " << fullId
                   << ", userId = " << userId;
}

void ScreenImp::onPublishScreenNotify(
    const std::string& userId,
    const std::string& deviceId,
    const vexo::nyx::PublishVideoOptions& options) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  screens->UpdateScreenWindowStatus(userId, fullId, vexo::nyx::ds_published);
  ScreenWindow screen = screens->GetInternalScreen(fullId);
  if (!screen.id.empty()) {
    screen.publishOptions = options;
    screens->UpdateScreenWindow(getOwnerId(fullId), screen);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_remoteScreen = screen;
  }
  CallBack_onPublishScreenNotify(screen);
  CallBack_onScreenStatusNotify(vexo::nyx::ds_published, fullId);
  UpdateUserScreenStatus(userId);
}

void ScreenImp::onUnpublishScreenNotify(const std::string& userId,
                                        const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  const std::string owner = getOwnerId(fullId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  screens->UpdateScreenWindowStatus(owner, fullId, vexo::nyx::ds_ready);
  CallBack_onUnpublishScreenNotify(screens->GetInternalScreen(fullId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_ready, fullId);
  UpdateUserScreenStatus(owner);
}

void ScreenImp::UpdateUserScreenStatus(const std::string& userId) {
  if (!m_userManager) {
    RTLOG_F(LS_WARNING) << "UserManger is null.";
    return;
  }
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens) {
    RTLOG_F(LS_WARNING) << "ScreenDevice is null.";
    return;
  }
  uint32_t bits = 0;
  std::vector<ScreenWindow> published;
  screens->GetPublishedScreens(published);
  for (const ScreenWindow& screen : published) {
    if (getOwnerId(screen.id) == userId) {
      bits |= kScreenBit;
      break;
    }
  }
  vexo::nyx::UserStatus status;
  status.setValue(bits);
  m_userManager->UpdateUserScreenStatus(userId, status);
}

void ScreenImp::CloseAllSubscriptionScreen(const std::string& userId) {
  ModuleCallLog::Record("ScreenImp::CloseAllSubscriptionScreen " + userId);
  Note(__func__, "userId=" + userId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  std::vector<ScreenWindow> published;
  screens->GetPublishedScreens(published);
  for (ScreenWindow& screen : published) {
    if (getOwnerId(screen.id) != userId)
      continue;
    if (isScreenSubscribed(screen.id)) {
      detachRender(screen.id);
      unsubscribe(screen.id);
    }
    screens->UpdateScreenWindowStatus(userId, screen.id, vexo::nyx::ds_ready);
    screen.status = vexo::nyx::ds_none;
    CallBack_onUnpublishScreenNotify(screen);
    CallBack_onScreenStatusNotify(vexo::nyx::ds_none, screen.id);
  }
}

// --- the room's desktop messages
// ------------------------------------------------------

void ScreenImp::DispatchData(int type,
                             int priority,
                             int srcNodeId,
                             int dstNodeId,
                             const std::string& body) {
  ModuleCallLog::Record("ScreenImp::DispatchData " + std::to_string(type));
  switch (type) {
    case room_pdu::ADD_DESKTOP_MSG:
      HandleAddScreen(body, srcNodeId);
      break;
    case room_pdu::UPDATE_DESKTOP_MSG:
      HandleUpdateScreen(body, srcNodeId);
      break;
    case room_pdu::ANNOTATION_MSG:
      if (m_annotation)
        m_annotation->DispatchData(type, priority, srcNodeId, dstNodeId, body);
      break;
    default:
      break;
  }
}

ScreenWindow ScreenImp::RemoteScreenRecord(const std::string& userId,
                                           const std::string& id,
                                           int32_t status,
                                           const std::string& name,
                                           int32_t level,
                                           const std::string& description) {
  ScreenWindow screen;
  screen.id = FullDeviceId(userId, id);
  screen.name = name;
  screen.level = level;
  screen.description = description;
  screen.status = toDeviceStatus(status);
  return screen;
}

void ScreenImp::HandleAddScreen(const std::string& body, int srcNodeId) {
  room_pdu::AddDesktopMsg message;
  message.ParsePartialFromString(body);
  // A participant announces its own desktops only.
  if (message.node_id() != srcNodeId) {
    RTLOG_F(LS_WARNING) << "node " << srcNodeId << " sent desktops of node "
                        << message.node_id() << "; ignored.";
    return;
  }
  const std::string userId = getUserId(message.node_id());
  if (userId.empty() || message.desktop().id().empty()) {
    RTLOG_F(LS_WARNING) << "desktop of an unknown node " << message.node_id()
                        << " or without id; ignored.";
    return;
  }
  const room_pdu::Desktop& desktop = message.desktop();
  const ScreenWindow screen = RemoteScreenRecord(
      userId, desktop.id(), desktop.status(), desktop.name(), desktop.level(),
      desktop.description());
  Note(__func__, " id = " + screen.id);
  if (m_screenDevice)
    m_screenDevice->AddScreenDevice(userId, screen);
}

void ScreenImp::HandleUpdateScreen(const std::string& body, int srcNodeId) {
  room_pdu::UpdateDesktopMsg message;
  message.ParsePartialFromString(body);
  if (message.node_id() != srcNodeId) {
    RTLOG_F(LS_WARNING) << "node " << srcNodeId << " sent desktops of node "
                        << message.node_id() << "; ignored.";
    return;
  }
  const std::string userId = getUserId(message.node_id());
  if (userId.empty() || message.desktop().id().empty()) {
    RTLOG_F(LS_WARNING) << "desktop of an unknown node " << message.node_id()
                        << " or without id; ignored.";
    return;
  }
  const room_pdu::Desktop& desktop = message.desktop();
  const ScreenWindow screen = RemoteScreenRecord(
      userId, desktop.id(), desktop.status(), desktop.name(), desktop.level(),
      desktop.description());
  RTLOG_F(LS_INFO) << " id = " << screen.id;
  if (m_screenDevice)
    m_screenDevice->UpdateScreenWindow(userId, screen);
  CallBack_onScreenDataNotify(screen.level, screen.description, screen.id);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMScreen* IMScreen::getScreen(IRoom* room) {
  if (!room)
    return nullptr;
  return static_cast<rtcimp::RoomImp*>(room)->getScreenImp();
}

}  // namespace nyx
}  // namespace vexo
