/*
 * Shares one local screen at a time and lets the local user watch the screens of others. Public
 * calls check the room and their arguments, look the screen up in ScreenDeviceImp and then have
 * the StreamSession publish, switch, subscribe or attach, while desktop messages tell the room
 * about names and levels. m_lock guards the session, the shared screen, the listener and the
 * renders that still wait for a desktop record. Hand-overs of such renders to remote control run
 * outside m_lock and are tracked under m_handOverLock, so that a detach can wait for them. Init
 * binds the room and the session, and UnInit releases them.
 */
#include "src/screen/screenimp.h"

#include <stdlib.h>

#include <algorithm>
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
#include "src/remotectrl/remotectrlimp.h"
#include "src/room/modulecalllog.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp_internal.h"

namespace rtcimp {

using namespace screen_internal;
using vexo::nyx::ScreenWindow;

ScreenImp::ScreenImp() {
  ModuleCallLog::Record("ScreenImp::ScreenImp");
}

ScreenImp::~ScreenImp() {
  ModuleCallLog::Record("ScreenImp::~ScreenImp");
  // The session is let go first, so that it no longer has this object as its sink while the
  // members below are torn down.
  HoldStreamSession(nullptr);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
  }
  m_screenDevice = nullptr;
  // The annotation belongs to this module; UnInit only stops and unbinds it, so it lives until
  // here.
  delete m_annotation;
  m_annotation = nullptr;
}

// --- binding
// -----------------------------------------------------------------

void ScreenImp::Init(RoomModuleHost* room,
                     rtcbase::scoped_refptr<StreamSession> streamSession,
                     ScreenDeviceImp* screenDeviceImp,
                     rtcbase::RtThread* workThread,
                     rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ScreenImp::Init");
  HoldStreamSession(streamSession);
  m_screenDevice = screenDeviceImp;
  // Made once and reused: after an UnInit the same object is bound to the next room.
  if (!m_annotation)
    m_annotation = new AnnotationImp(true, true);
  m_annotation->bindRoom(room, workThread, signalThread);
  initRoomModule(room, workThread, signalThread);
}

void ScreenImp::UnInit() {
  ModuleCallLog::Record("ScreenImp::UnInit");
  HoldStreamSession(nullptr);
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_awaitingRecord.clear();
  }
  // With the map empty, no waiting render can be picked up any more; the wait then covers
  // hand-overs that had already taken theirs out. It comes after m_lock is released because a
  // running hand-over needs that lock to finish.
  WaitForHandOvers([](const HandOver&) { return true; });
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

// Swaps the held session and moves the sink along with it. Passing the current session again only
// sets the sink once more, and passing null just detaches. Init, UnInit, SetStreamSession and the
// destructor all go through here, so the sink and m_streamSession change together.
void ScreenImp::HoldStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  // This reference keeps the old session alive until its sink has been cleared, even if the module
  // held the last one.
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

// The returned reference keeps the session alive after the lock is released, so callers can use it
// unlocked while another thread replaces it. They take it once into a local variable and test that
// for null.
rtcbase::scoped_refptr<StreamSession> ScreenImp::Session() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

// The raw pointer carries no reference: it is good only as long as someone else holds the session.
// Code in this class that calls into the session uses Session() instead.
StreamSession* ScreenImp::streamSession() {
  return Session().get();
}

void ScreenImp::setRemoteCtrl(CRemoteCtrlImp* remoteCtrl) {
  ModuleCallLog::Record("ScreenImp::setRemoteCtrl");
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_remoteCtrlImp = remoteCtrl;
}

CRemoteCtrlImp* ScreenImp::remoteCtrl() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_remoteCtrlImp;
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

// Returns a copy, so callers can go on without the lock while a publish or a switch changes the
// member.
ScreenWindow ScreenImp::sharedScreen() {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_sharedScreen;
}

// --- helpers
// -----------------------------------------------------------------

void ScreenImp::Action(const char* operation,
                       const std::string& text,
                       int level) {
  // Without a room there is nowhere to send the record; the local log line that Note and Refused
  // write does not depend on it.
  if (m_room)
    m_room->createLogPduMsg(kClass + std::string(operation) + ":" + text, level,
                            0);
}

void ScreenImp::Note(const char* operation, const std::string& text) {
  RTLOG(LS_INFO) << kClass << operation << ": " << text;
  Action(operation, text, 2);
}

// Logs the reason locally and to the room, then gives |code| back, so a failing check can be
// written as a single return statement.
int ScreenImp::Refused(const char* operation,
                       const std::string& text,
                       int code) {
  RTLOG(LS_ERROR) << kClass << operation << ": " << text;
  Action(operation, text, 3);
  return code;
}

std::string ScreenImp::FullDeviceId(const std::string& userId,
                                    const std::string& deviceId) {
  return FullScreenId(getDeviceIdCompatibilityManager(), userId, deviceId);
}

// For a screen of any user: the owner is read from the id, and the id is put into its compatible
// form where a manager exists. Subscribing, unsubscribing and render calls all build their media
// id here, so they name the same media.
MediaId ScreenImp::MediaOfDevice(const std::string& deviceId) {
  const std::string owner = getOwnerId(deviceId);
  DeviceIdCompatibilityManager* ids = getDeviceIdCompatibilityManager();
  return MediaId(owner, ids ? ids->toCompatibleId(owner, deviceId) : deviceId,
                 MediaId::kScreen);
}

// For the local user's own screens, with the id used as it stands. Publishing, switching and
// unpublishing must all use this form, or the session would be asked to withdraw a media other
// than the one it was given.
MediaId ScreenImp::OwnMedia(const std::string& deviceId) {
  return MediaId(getSelfUserId(), deviceId, MediaId::kScreen);
}

// A whole screen passes without a window check. Anything else needs a non-zero window number that
// the window system knows, and the window must be visible and not minimized.
bool ScreenImp::IsValidWindow(const ScreenWindow& screen) {
  if (screen.type == kWholeScreen)
    return true;
  const uint64_t window = RealNumber(screen);
  nyx_os::WindowSystem* windows = nyx_os::CurrentWindowSystem();
  // The order matters: the null test on |windows| has to precede the calls through it.
  return window != 0 && windows && windows->IsWindow(window) &&
         windows->IsWindowVisible(window) && !windows->IsIconic(window);
}

// Returns false only for an empty id and leaves |body| untouched then.
bool ScreenImp::BuildAddDesktopMsg(const ScreenWindow& screen,
                                   std::string& body) {
  if (screen.id.empty())
    return false;
  room_pdu::AddDesktopMsg message;
  message.set_node_id(getSelfNodeId());
  room_pdu::Desktop* desktop = message.mutable_desktop();
  desktop->set_id(screen.id);
  desktop->set_name(screen.name);
  // The announcement carries the init status whatever status |screen| has; BuildUpdateDesktopMsg
  // is the one that translates the real status.
  desktop->set_status(room_pdu::init);
  desktop->set_type(room_pdu::ShareScreen);
  desktop->set_level(screen.level);
  desktop->set_description(screen.description);
  body = room_pdu::SerializeBody(message);
  return true;
}

// Returns how many announcements were sent, which may be fewer than the screens published if a
// send fails. Without a screen list it is 0.
int ScreenImp::AnnounceOwnDesktops() {
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return 0;
  std::vector<ScreenWindow> published;
  screens->GetPublishedScreens(published);
  const std::string self = getSelfUserId();
  int sent = 0;
  for (const ScreenWindow& screen : published) {
    // The list holds others' published desktops too: theirs to announce.
    if (getOwnerId(screen.id) != self)
      continue;
    std::string body;
    // SendData answers 0 on success, so a failed send is not counted and the loop goes on with the
    // next screen.
    if (BuildAddDesktopMsg(screen, body) && !body.empty() &&
        SendData(room_pdu::ADD_DESKTOP_MSG, 0, getSelfNodeId(), 0, body) == 0)
      ++sent;
  }
  return sent;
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
  // The node is that of the screen's owner, not of the sender, since the record being changed may
  // belong to another participant.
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
  // An empty mask means that the caller chose no stream. The main stream is then filled in from
  // the engine's default capability and codec; options that are already set are left as they are.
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

// The common path of both publishScreen calls; a null |capturer| means that the session captures
// the screen itself. |screen| is taken by value because normalizePubScreen may write default
// options into it. The order is: reserve the share, announce the desktop, record it, start the
// media.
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
    // Test and set happen under one lock, so of two simultaneous calls only one gets past this
    // point. The lock is then dropped, as sending and publishing follow.
    m_sharing = true;
  }
  std::string body;
  BuildAddDesktopMsg(screen, body);
  // If the room was not told, the reservation is returned; otherwise each later attempt would be
  // refused as shared already.
  if (SendData(room_pdu::ADD_DESKTOP_MSG, 0, getSelfNodeId(), 0, body) != 0) {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_sharing = false;
    return kLogicFailed;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_sharedScreen = screen;
  }
  // UpdateScreenWindow would add a missing record, so the lookup comes first: a screen that is not
  // in the list, as one fed by a capturer may be, is not put there by this step.
  if (m_screenDevice &&
      !m_screenDevice->GetInternalScreen(screen.id).id.empty())
    m_screenDevice->UpdateScreenWindow(getSelfUserId(), screen);
  // The session is fetched anew because it may have been replaced or dropped since
  // normalizePubScreen looked. If it is gone, kWrongStatus takes the same failure path as a
  // refused publication.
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

// The checks run in order and stop at the first failure. The screen must appear in the last local
// listing, so the application has to list the windows before it can publish one; a window that has
// since been closed, hidden or minimized is caught by IsValidWindow.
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

// Publishes frames supplied by |capturer|. Neither the local listing nor a real window is needed,
// so HasLocalScreen and IsValidWindow are not consulted.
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
  // The caller gives a short id and the rest of the path works with full ones: without a room,
  // user "u1" and id "demo" give "u1_demo".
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
  // Works on a copy, so m_lock is not held while the annotation stops and the session is called.
  const ScreenWindow shared = sharedScreen();
  Note(__func__, "screenWnd = " + toString(shared));
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (shared.id.empty() || !session)
    return Refused(__func__, "Screen isn't pubed.", kWrongStatus);
  // Annotation on the screen ends before its media is withdrawn.
  stopAnnotation(shared.id);
  return session->unpublishMedia(OwnMedia(shared.id));
}

// Replaces the shared screen by another one within the running publication. The target needs a
// record in the list and must be shareable at this moment, and something else must be shared
// already.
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
  if (from.id.empty())
    return Refused(__func__, "Screen isn't pubed.", kWrongStatus);
  if (deviceId == from.id) {
    RTLOG_F(LS_WARNING)
        << "The deviceId must be different from m_sharedScreen.id.";
    return kIllegalArgument;
  }
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kPointerIsNull;
  // The session goes first: if it refuses, neither the records nor m_sharedScreen have been
  // touched.
  rv = session->switchLocalMedia(OwnMedia(from.id), OwnMedia(deviceId));
  if (rv != 0)
    return rv;
  // The two records trade statuses. If the old screen was published and the target ready, the old
  // one becomes ready and the target published; a muted share stays muted on the new screen.
  // m_screenDevice needs no null test here, since |target| could only have come from it.
  const ScreenWindow old = m_screenDevice->GetInternalScreen(from.id);
  m_screenDevice->UpdateScreenWindowStatus(getOwnerId(from.id), from.id,
                                           target.status);
  m_screenDevice->UpdateScreenWindowStatus(getOwnerId(deviceId), deviceId,
                                           old.status);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  m_sharedScreen = target;
  return 0;
}

// Changes the level and description of a known screen, in the list first and then in the room. It
// edits a copy of the record and writes it back whole.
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
  // Equal values cost nothing: no record is written and no message goes out. If only the level
  // moves, say from 2 to 5, one message still carries both fields.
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

// Appends to |screens|. The session names medias by user and device, so each pair is made into a
// full id before the lookup; a media without a record in the list is passed over.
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
  // No session and not subscribed give the same answer, false.
  return session && session->isMediaSubscribed(MediaOfDevice(deviceId));
}

// Subscribes without naming a stream. A record in the list is not enough: the session must also
// know the media as published, since a screen may be known to the room before or after it is
// shared.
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

// Picks a stream from the publisher's options for a wanted quality. With |useGiven| false the
// |quality| argument is ignored and the engine's subscribe quality, by default 1, takes its place.
// An unknown screen yields the main stream.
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

// Subscribes to a particular stream, replacing it when the publisher does not offer it.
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
  // Asking for stream_assist1 of a screen whose options lack it falls back to the default choice;
  // the 1 passed here has no effect, as |useGiven| is false. A value other than the three named
  // streams goes to the session unchanged.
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
  {
    // The application may destroy the render once it has unsubscribed; a
    // desktop record coming later must not reach it.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_awaitingRecord.erase(deviceId);
  }
  // Erasing the entry is not enough: a hand-over that has begun has already taken the render out
  // of the map and is still using it. The wait runs after m_lock is released, as that hand-over
  // may need the lock.
  WaitForHandOvers(
      [&deviceId](const HandOver& h) { return h.deviceId == deviceId; });
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->unsubscribeMedia(MediaOfDevice(deviceId));
}

// Connects |render| to the screen's media and, if the screen is a desktop, to remote control as
// well. When the desktop is not recognised yet, the render waits in m_awaitingRecord for
// HandOverAwaitingRender.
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
  const ScreenWindow screen = m_screenDevice
                                  ? m_screenDevice->GetInternalScreen(deviceId)
                                  : ScreenWindow();
  // Not a desktop by what is known now; the owner's record may still come
  // (a record made from the publication alone bears no announced name).
  if (!HandOverToController(deviceId, screen, render) &&
      getOwnerId(deviceId) != getSelfUserId()) {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // One render waits per device: attaching another for the same id replaces the one waiting. The
    // local user's own screens are not entered.
    m_awaitingRecord[deviceId] = render;
  }
  // The picture does not depend on the hand-over; the media is attached whether or not remote
  // control was given.
  return session->attachRender(MediaOfDevice(deviceId), render);
}

// Gives the render a remote control module for the owner's desktop. False means that the screen is
// not recognised as a desktop or that no module is set, and the render has not been touched.
bool ScreenImp::HandOverToController(const std::string& deviceId,
                                     const ScreenWindow& screen,
                                     vexo::nyx::IVideoRender* render) {
  if (screen.type != kWholeScreen && !NamedDesktop(screen))
    return false;
  CRemoteCtrlImp* control;
  vexo::nyx::IRemoteCtrl* handed;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    control = m_remoteCtrlImp;
    // The module set through setRemoteCtrlModule takes precedence over the internal one. Both
    // pointers are copied under the lock and used after it is released, so the calls below run
    // without m_lock.
    handed = m_remoteCtrl ? m_remoteCtrl : m_remoteCtrlImp;
  }
  if (!handed)
    return false;
  // A view of a shared desktop carries its mouse and keys to the owner.
  const std::string owner = getOwnerId(deviceId);
  // Only the internal module is switched to the controller side; if just the other one is set, the
  // render still receives it below.
  if (control) {
    control->setRemoteMode(vexo::nyx::IRemoteCtrl::kModeController);
    if (CRemoteCtrllorImp* controller = control->controllerSide())
      controller->SetPubScreenUserId(owner, false);
  }
  render->SetRemoteCtrlModule(handed, owner);
  return true;
}

// Completes an attachRender that came before the desktop's record. If no render waits for this id,
// nothing happens; the entry is used up, so a repeated announcement does not hand the same render
// over twice.
void ScreenImp::HandOverAwaitingRender(const ScreenWindow& announced) {
  // Lives on this stack and is listed by address, so it must be off m_handOvers before the
  // function returns. The thread id lets WaitForHandOvers recognise a call made from within the
  // hand-over itself.
  HandOver handOver{announced.id, nullptr, std::this_thread::get_id()};
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    auto it = m_awaitingRecord.find(announced.id);
    if (it == m_awaitingRecord.end())
      return;
    handOver.render = it->second;
    m_awaitingRecord.erase(it);
    // In the same step as the render leaves the map: a detach that no
    // longer finds it there finds the hand-over.
    std::lock_guard<std::mutex> hold(m_handOverLock);
    // m_handOverLock is taken inside m_lock here. Code that needs both must keep this order, or
    // two threads could block each other.
    m_handOvers.push_back(&handOver);
  }
  // The stored record may keep the name it was made with, none.
  HandOverToController(announced.id, announced, handOver.render);
  {
    // Reached whether or not HandOverToController accepted the screen, so waiting detaches are
    // released in both cases.
    std::lock_guard<std::mutex> hold(m_handOverLock);
    m_handOvers.erase(
        std::find(m_handOvers.begin(), m_handOvers.end(), &handOver));
  }
  m_handOverEnded.notify_all();
}

// Blocks until no hand-over that |matches| accepts is running on another thread. Callers remove
// the render from m_awaitingRecord first, so that no new hand-over can pick it up, and release
// m_lock, which the running one needs.
void ScreenImp::WaitForHandOvers(
    const std::function<bool(const HandOver&)>& matches) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> hold(m_handOverLock);
  m_handOverEnded.wait(hold, [&] {
    return std::none_of(m_handOvers.begin(), m_handOvers.end(),
                        [&](const HandOver* h) {
                          // A hand-over on the calling thread is left out: if the render's code
                          // detaches from within it, waiting for it would never end.
                          return h->thread != self && matches(*h);
                        });
  });
}

// Detaches one render from wherever it is used. Once the wait is over, no hand-over on another
// thread holds it.
int ScreenImp::detachRender(vexo::nyx::IVideoRender* render) {
  if (!render)
    return kIllegalArgument;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // The same render may wait under several device ids, so the whole map is walked; erase returns
    // the next position, which keeps the loop valid.
    for (auto it = m_awaitingRecord.begin(); it != m_awaitingRecord.end();) {
      if (it->second == render)
        it = m_awaitingRecord.erase(it);
      else
        ++it;
    }
  }
  WaitForHandOvers([render](const HandOver& h) { return h.render == render; });
  // The session is looked up last, so the render has left the waiting map even when the call ends
  // with kWrongStatus.
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->detachRender(render);
}

// The same by device: at most one render waits under an id, so a single erase does, and the wait
// matches on the device instead of the render.
int ScreenImp::detachRender(const std::string& deviceId) {
  if (deviceId.empty())
    return kIllegalArgument;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_awaitingRecord.erase(deviceId);
  }
  WaitForHandOvers(
      [&deviceId](const HandOver& h) { return h.deviceId == deviceId; });
  rtcbase::scoped_refptr<StreamSession> session = Session();
  if (!session)
    return kWrongStatus;
  return session->detachRender(MediaOfDevice(deviceId));
}

}  // namespace rtcimp
