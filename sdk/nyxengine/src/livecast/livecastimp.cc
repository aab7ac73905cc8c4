/*
 * Runs a live cast: it finds or schedules a room for the caster, joins it, and feeds camera
 * pictures and mixed sound to an RTMP push pipeline. The start is a chain of asynchronous steps
 * from init through the room query, scheduling if needed, and the join, and a failed step ends in
 * failStart. m_status carries the progress: 0 idle, 1 starting, 2 joined, 3 publishing. attachRoom
 * sends the preview into a second room and casts that room's mix instead. Where locks nest,
 * m_castLock is taken before m_lock or m_renderLock.
 */
#include "src/livecast/livecastimp.h"

#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxengine/nyxengineimp.h"

namespace rtcimp {

namespace {

constexpr int kNotInitialized = 1002;
constexpr int kWrongStatus = 1015;
// The engine option that asks for a hardware encoder ("true").
constexpr vexo::nyx::EngineOption kHardwareEncoderOption =
    vexo::nyx::eo_reserved_flag_1;
// The room option that hands the mixer data listener unbuffered sound.
constexpr int kRoomOptionBufferedMixer = 7;
constexpr uint32_t kCasterRoomMode = 0x80000000u;
constexpr uint32_t kCasterRoomLimit = 5;

// The caster id and the process-wide livecast. Instance and release come
// from the application's set-up thread and the engine's uninit; the REST
// completions read the livecast on the engine's thread.
std::mutex g_lock;
// Callers hold g_lock while they use the reference. The string is allocated once and not deleted,
// so it stays usable while other static objects are being destroyed.
std::string& CasterId() {
  static std::string* id = new std::string("r2");
  return *id;
}
// Empty until ILivecast::Instance fills it, and emptied again by ILivecast::release. Callers hold
// g_lock, and the holder itself is not deleted, as with CasterId.
rtcbase::scoped_refptr<LivecastImp>& Instance() {
  static rtcbase::scoped_refptr<LivecastImp>* livecast =
      new rtcbase::scoped_refptr<LivecastImp>();
  return *livecast;
}
// Returns a counted reference taken under the lock, so the object outlives a release() that
// empties the holder while the caller is still using it.
rtcbase::scoped_refptr<LivecastImp> CurrentLivecast() {
  std::lock_guard<std::mutex> lock(g_lock);
  return Instance();
}

// A plain function with no object of its own, so it looks the livecast up and drops the answer if
// that has been released meanwhile. Success leads straight to the join; a failure goes to
// scheduleRoom, which decides whether it just means that the room does not exist yet.
void OnRoomQueried(vexo::nyx::uint32 callId,
                   vexo::nyx::Result result,
                   const vexo::nyx::RoomInfo& room) {
  RTLOG(LS_INFO) << "rtcimp::LivecastImp::OnRoomQueried: callId=" << callId
                 << ",result=" << result << ",roomId=" << room.roomId;
  rtcbase::scoped_refptr<LivecastImp> livecast = CurrentLivecast();
  if (!livecast)
    return;
  // The step may run after this callback has returned, when the room argument may be gone, so it
  // carries its own copy of the id.
  const std::string roomId = room.roomId;
  LivecastImp* cast = livecast.get();
  cast->runStartStep([cast, result, roomId] {
    if (result != 0)
      cast->scheduleRoom(result);
    else
      cast->joinInRoom(0, roomId);
  });
}

// Passes the result on unjudged: joinInRoom ends the start if it is not 0.
void OnRoomScheduled(vexo::nyx::uint32 callId,
                     vexo::nyx::Result result,
                     const vexo::RoomId& roomId) {
  RTLOG(LS_INFO) << "rtcimp::LivecastImp::OnRoomScheduled: callId=" << callId
                 << ",result=" << result << ",roomId=" << roomId;
  rtcbase::scoped_refptr<LivecastImp> livecast = CurrentLivecast();
  if (!livecast)
    return;
  LivecastImp* cast = livecast.get();
  const std::string id = roomId;
  cast->runStartStep([cast, result, id] { cast->joinInRoom(result, id); });
}

// Gives null both when there is no engine and when it is not working, so callers need a single
// test before they use it.
vexo::nyx::INYXEngine* WorkingEngine() {
  NYXEngineImp* engine = NYXEngineImp::existing();
  return engine && engine->isWorking() ? engine : nullptr;
}

}  // namespace

std::string LoggableRtmpUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos)
    return "***";
  const size_t host = url.find('/', scheme + 3);
  // No path at all: only a query could hold a secret, so the text before the question mark is
  // kept, or all of it if there is none.
  if (host == std::string::npos)
    return url.substr(0, url.find('?'));
  const size_t app = url.find_first_of("/?", host + 1);
  if (app == std::string::npos)
    return url;
  return url.substr(0, app) + "/***";
}

LivecastImp::LivecastImp(const std::string& casterId)
    : SimpleRoom(casterId, false, false),
      m_media(this),
      m_previewRender(this),
      m_mixerRender(this) {
  m_autoSubscribe = false;
  m_useScreen = false;
  RTLOG(LS_INFO) << "rtcimp::LivecastImp::LivecastImp";
}

LivecastImp::~LivecastImp() {
  RTLOG(LS_INFO) << "rtcimp::LivecastImp::~LivecastImp";
  // The pipeline's push thread calls back into this object, so it has to be stopped before the
  // members go away.
  m_media.uninit();
  if (m_dialogCapturer && m_ownsDialogCapturer) {
    vexo::nyx::FakeVideoCapturer::Destroy(m_dialogCapturer);
    m_dialogCapturer = nullptr;
  }
}

// Null when no engine exists, so every caller needs an answer for that: start steps and notices
// then run in place, and onPushFailed does nothing.
rtcbase::RtThread* LivecastImp::mainThread() {
  NYXEngineImp* engine = NYXEngineImp::existing();
  return engine ? engine->engineSignalThread() : nullptr;
}

// --- starting and ending

int LivecastImp::init(vexo::nyx::ILivecast::IListener* listener) {
  // Returns before the start is over: 0 means the request was accepted, and the outcome reaches
  // the listener later as a status or an error.
  vexo::nyx::INYXEngine* engine = WorkingEngine();
  if (!engine) {
    RTLOG_F(LS_ERROR) << "INYXEngine not Initialized, pls init first.";
    return kNotInitialized;
  }
  // A start under way or finished is left alone: the call returns 0, but the listener passed here
  // is not taken over.
  if (m_status.load() > 0) {
    RTLOG_F(LS_WARNING) << "is in init, pls wait... m_status=" << m_status;
    return 0;
  }
  std::string casterId;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    casterId = CasterId();
  }
  if (casterId.empty()) {
    RTLOG_F(LS_ERROR) << "invalid empty livecastId. pls setLivecastId first.";
    return kWrongStatus;
  }
  bool roomAsCaster = false;
  RTLOG_F(LS_INFO) << "m_listener=" << m_listener.get()
                   << ",listener=" << listener;
  // Outside m_lock: replacing the listener waits for a call of the one
  // before that is under way, which may take m_lock.
  m_listener.set(listener);
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Set before the engine is asked. Set afterwards, it could overwrite the 0 that failStart
    // stores when a failure comes back quickly.
    m_status = 1;
    // A new caster id takes effect with the next start.
    m_roomId = casterId;
    engine->getOption(vexo::nyx::eo_livecast_room_as_caster, &roomAsCaster);
  }
  // With this option the caster id already is the room id, so the query and the scheduling are
  // skipped and the join begins as if after a success.
  if (roomAsCaster) {
    RTLOG_F(LS_INFO) << "m_listener=" << m_listener.get()
                     << ",listener=" << listener
                     << ". app mananger room, room id as casterid. casterId = "
                     << casterId;
    return joinInRoom(0, casterId);
  }
  RTLOG_F(LS_INFO) << "m_listener=" << m_listener.get()
                   << ",listener=" << listener
                   << ". query room now... casterId = " << casterId;
  vexo::nyx::uint32 callId = kQueryCallId;
  const int rv = engine->getRoomByAppRoomId(callId, casterId, &OnRoomQueried);
  // A request refused at once is reported twice, to the listener through failStart and to the
  // caller as the return value.
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "getRoomByAppRoomId failed. ret=" << rv;
    failStart(rv);
  }
  return rv;
}

// Creates the caster's room, but only when the query answered that there is none. Any other result
// ends the start with that code, since it does not show that the room is missing.
int LivecastImp::scheduleRoom(int previousResult) {
  if (previousResult != kRoomNotFound) {
    RTLOG_F(LS_ERROR) << "preResult failed. preResult=" << previousResult;
    failStart(previousResult);
    return previousResult;
  }
  // m_roomId still holds the caster id that init stored; joinInRoom replaces it with the engine's
  // room id only later.
  const std::string casterId = roomId();
  RTLOG_F(LS_INFO) << "need scheduleRoom casterId = " << casterId;
  vexo::nyx::INYXEngine* engine = WorkingEngine();
  if (!engine) {
    failStart(kNotInitialized);
    return kNotInitialized;
  }
  vexo::nyx::RoomInfo room;
  room.roomName = "live room";
  // Filed under the caster id, the same key init queries by, so that a later start can find this
  // room instead of scheduling another.
  room.appRoomId = casterId;
  room.ownerId = casterId;
  room.hostId = casterId;
  room.maxAttendee = kCasterRoomLimit;
  room.maxAudio = kCasterRoomLimit;
  room.maxVideo = kCasterRoomLimit;
  room.updateRoomMode(kCasterRoomMode);
  vexo::nyx::uint32 callId = kScheduleCallId;
  const int rv = engine->scheduleRoom(callId, room, &OnRoomScheduled);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "scheduleRoom failed. ret=" << rv;
    failStart(rv);
  }
  return rv;
}

// The last step of the start, reached from init directly, after a successful query or after
// scheduling. A return of 0 means only that the join was requested; onJoinResult brings the
// outcome.
int LivecastImp::joinInRoom(int previousResult, const std::string& roomId) {
  if (previousResult != 0) {
    RTLOG_F(LS_ERROR) << "preResult failed. preResult=" << previousResult;
    failStart(previousResult);
    return previousResult;
  }
  vexo::nyx::INYXEngine* engine = WorkingEngine();
  if (!engine) {
    failStart(kNotInitialized);
    return kNotInitialized;
  }
  // Copied so that g_lock is not held during the calls into the engine and the room.
  std::string casterId;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    casterId = CasterId();
  }
  RTLOG_F(LS_INFO) << "room has scheduled. join now. casterId = " << casterId;
  vexo::nyx::User user = engine->getUserInfo();
  // Without a valid user in the engine the caster joins under its own caster id and a fixed name.
  if (!user.isValid()) {
    user = vexo::nyx::User();
    user.userId = casterId;
    user.userName = "main caster";
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // join is given no room id, so the id has to be in place before it is called.
    m_roomId = roomId;
  }
  const int rv = SimpleRoom::join(user, "");
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "join failed. ret=" << rv;
    failStart(rv);
  }
  return rv;
}

// Moves a step of the start from the thread of the engine's completion to the main thread, or runs
// it in place when there is none.
void LivecastImp::runStartStep(const std::function<void()>& step) {
  rtcbase::RtThread* thread = mainThread();
  if (!thread) {
    step();
    return;
  }
  m_invoker->InvokeAsync<void>(thread, step);
}

// The status goes back to 0 before the notice, so a listener may call init again from inside it;
// with a status above 0 init would return without starting.
void LivecastImp::failStart(int code) {
  m_status = 0;
  notifyError(code);
}

void LivecastImp::onJoinResult(vexo::nyx::Result result) {
  SimpleRoom::onJoinResult(result);
  if (result != 0) {
    RTLOG_F(LS_ERROR) << "livecast: join room failed. result=" << result;
    failStart(result);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_room) {
      bool buffered = false;
      m_room->setOption(kRoomOptionBufferedMixer, &buffered);
    }
  }
  // Status 2 is set before the notice is posted, because the notice reads the status when it is
  // delivered.
  m_status = 2;
  RTLOG_F(LS_INFO) << "livecast ready for cast.";
  notifyStatus(true);
}

void LivecastImp::onOpenMicrophoneResult(int result) {
  SimpleRoom::onOpenMicrophoneResult(result);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The caster's own voice reaches the cast through the mixer, not the
  // room.
  if (result == 0 && m_audio)
    m_audio->muteMicrophone();
}

void LivecastImp::onLeaveIndication(vexo::nyx::Result reason,
                                    const vexo::UserId& fromId) {
  // The listener may release the livecast from inside the error notice;
  // the uninit after it still runs on a live object.
  const rtcbase::scoped_refptr<LivecastImp> self(this);
  SimpleRoom::onLeaveIndication(reason, fromId);
  // Comes before uninit, which takes the listener away; the other way round the application would
  // not learn why the cast ended.
  notifyError(reason);
  uninit();
}

// Ends the cast and gives the room back. It may be called repeatedly: once the room is gone, a
// further call only clears the listener.
int LivecastImp::uninit() {
  bool hasRoom;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    hasRoom = m_room != nullptr;
  }
  if (!hasRoom) {
    // A start may still be looking its room up: it goes on, but what it
    // reports no longer reaches the listener taken away here.
    m_listener.set(nullptr);
    return 0;
  }
  RTLOG_F(LS_INFO) << "m_status=" << m_status;
  if (m_isPreviewing)
    unpreviewCamera();
  // Has to run while the status is still 3; with the status already at 0, unpublish would return
  // early and leave the pipeline running.
  unpublish();
  m_status = 0;
  // With no lock held: each waits for a call of the application's object
  // under way on another thread, which may call the livecast.
  m_mainRender.set(nullptr);
  m_listener.set(nullptr);
  SimpleRoom::release();
  // The room is given back, so that the next start obtains the room of
  // its new id, and no event of it reaches this object afterwards.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_room) {
    m_room->setListener(nullptr);
    m_room->release();
    m_room = nullptr;
  }
  return 0;
}

// --- notifications

void LivecastImp::notifyStatus(bool posted) {
  // A posted notice calls this method again on the main thread with false. Without a main thread
  // it falls through and calls the listener directly. The status is read on delivery, not on
  // posting, so quick changes to 3 and back to 2 may both be reported as 2.
  if (posted) {
    rtcbase::RtThread* thread = mainThread();
    if (thread) {
      m_invoker->InvokeAsync<void>(thread, [this] { notifyStatus(false); });
      return;
    }
  }
  notifyListener([this](vexo::nyx::ILivecast::IListener* listener) {
    listener->onStatusNotify(m_status.load());
  });
}

// Calls the listener on the caller's thread, without the detour through the main thread that
// notifyStatus can take.
void LivecastImp::notifyError(int code) {
  notifyListener([code](vexo::nyx::ILivecast::IListener* listener) {
    listener->onErrorNotify(code, vexo::nyx::INYXEngine::getErrorMessage(code));
  });
}

void LivecastImp::notifyListener(
    const std::function<void(vexo::nyx::ILivecast::IListener*)>& notice) {
  // An application that tears down on a notice releases the livecast from
  // inside it: the livecast, and the guard the notice runs under, live
  // until the notice has returned.
  const rtcbase::scoped_refptr<LivecastImp> self(this);
  m_listener.call(notice);
}

void LivecastImp::reportPublishStats(int fps, int kbps) {
  // Called off the main thread, it posts itself there; the second time isCurrent holds and the
  // listener is called. Without a main thread the call is made in place.
  rtcbase::RtThread* thread = mainThread();
  if (thread && !thread->isCurrent()) {
    m_invoker->InvokeAsync<void>(
        thread, [this, fps, kbps] { reportPublishStats(fps, kbps); });
    return;
  }
  notifyListener([fps, kbps](vexo::nyx::ILivecast::IListener* listener) {
    listener->onPublishStats(fps, kbps);
  });
}

void LivecastImp::onPublishStats(int fps, int kbps) {
  reportPublishStats(fps, kbps);
}

void LivecastImp::onPushFailed(int result) {
  // On the push thread, which the pipeline's uninit waits for: the stop
  // runs on the main thread.
  rtcbase::RtThread* thread = mainThread();
  if (!thread)
    return;
  m_invoker->InvokeAsync<void>(thread, [this, result] {
    RTLOG(LS_ERROR) << "rtcimp::LivecastImp::onPushFailed: result=" << result;
    // The application may have unpublished between the posting and this step; then there is
    // nothing to stop and no error is reported.
    if (m_status.load() < 3)
      return;
    // Stopping first brings the status back to 2, so the listener can publish again from inside
    // the error notice.
    unpublish();
    notifyError(result);
  });
}

// Returns the URL of the latest publish in full, including the part LoggableRtmpUrl hides.
// unpublish does not clear it.
std::string LivecastImp::getPushUrl() {
  std::lock_guard<std::recursive_mutex> lock(m_castLock);
  return m_pushUrl;
}

// --- forwarding slots

int LivecastImp::setMainRender(vexo::nyx::IVideoRender* render) {
  // Under no lock of ours: the render it replaces may be inside a call on
  // a video thread, which this waits for, and that call may come back
  // here.
  m_mainRender.set(render);
  return 0;
}

int LivecastImp::setVideoParams(vexo::nyx::CameraCapability params) {
  return SimpleRoom::setVideoParams(params);
}

vexo::nyx::CameraCapability LivecastImp::getVideoParams() {
  return SimpleRoom::getVideoParams();
}

int LivecastImp::setAudioParams(vexo::nyx::AudioParams params) {
  return SimpleRoom::setAudioParams(params);
}

vexo::nyx::AudioParams LivecastImp::getAudioParams() {
  return SimpleRoom::getAudioParams();
}

int LivecastImp::setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) {
  return SimpleRoom::setVideoSource(capturer);
}

int LivecastImp::setAudioSource(vexo::nyx::FakeAudioCapturer* capturer) {
  return SimpleRoom::setAudioSource(capturer);
}

int LivecastImp::previewCamera() {
  // The room draws into m_previewRender, not into the application's render, so that the pictures
  // pass through preview_RenderFrame on their way to the cast and the screen.
  const int rv = SimpleRoom::previewCamera(&m_previewRender);
  if (rv == 0)
    m_isPreviewing = true;
  return rv;
}

int LivecastImp::unpreviewCamera() {
  m_isPreviewing = false;
  return SimpleRoom::unpreviewCamera();
}

int LivecastImp::switchCamera() {
  return SimpleRoom::switchCamera();
}

bool LivecastImp::ismuteAudio() {
  return m_media.isMuteAudio();
}

bool LivecastImp::muteAudio() {
  // Mutes only what the pipeline casts; neither the caster room's audio module nor an attached
  // dialog is touched.
  m_media.setMuteAudio(true);
  return true;
}

bool LivecastImp::unmuteAudio() {
  m_media.setMuteAudio(false);
  return true;
}

int LivecastImp::captureImage(const std::string& fileName, int quality) {
  int rv = kWrongStatus;
  // The lambda writes rv by reference, which works because call runs it before returning. If there
  // is no render it does not run, and the method reports kWrongStatus.
  const bool rendered = m_mainRender.call([&](vexo::nyx::IVideoRender* render) {
    render->EnableCapture(true);
    rv = render->CaptureImage(fileName, quality);
  });
  if (!rendered) {
    NYX_CHECK_FAILED("IsNullPointer(m_mainRender)");
    return kWrongStatus;
  }
  return rv;
}

int LivecastImp::shareScreen(bool on) {
  RTLOG_F(LS_INFO) << "isOn=" << on;
  // The livecast never takes the caster room's screen module.
  RTLOG_F(LS_WARNING) << "invalid status. m_screen=" << m_screen
                      << ",m_status=" << m_status;
  return kWrongStatus;
}

int LivecastImp::setOption(int option, const std::string& value) {
  return SimpleRoom::setOption(option, value);
}

std::string LivecastImp::getOption(int option) {
  return SimpleRoom::getOption(option);
}

bool LivecastImp::isRoomAttached() {
  std::lock_guard<std::recursive_mutex> cast(m_castLock);
  return m_dialog != nullptr;
}

// --- publishing

int LivecastImp::publisRTMP(const std::string& pushUrl) {
  // Already publishing counts as success even if the URL differs; a new target needs an unpublish
  // first.
  if (m_status.load() >= 3)
    return 0;
  RTLOG_F(LS_INFO) << "begin... m_status=" << m_status
                   << ",pushUrl=" << LoggableRtmpUrl(pushUrl);
  // librtmp's rtmps checks no certificate: the stream key would go to
  // whoever answers.
  if (pushUrl.compare(0, 7, "rtmp://") != 0) {
    NYX_CHECK_FAILED("rtmp:// push url");
    return kIllegalArgument;
  }
  std::unique_lock<std::recursive_mutex> cast(m_castLock);
  // Remembers who started the preview, so that a failed pipeline start stops only a preview begun
  // here and not one the application had running.
  bool startedPreview = false;
  if (!m_isPreviewing) {
    const int rv = previewCamera();
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "startPreview failed. ret=" << rv;
      return rv;
    }
    startedPreview = true;
  }
  m_pushUrl = pushUrl;
  bool hardware = false;
  vexo::nyx::CameraCapability format;
  if (vexo::nyx::INYXEngine* engine = WorkingEngine())
    hardware = engine->getOption(kHardwareEncoderOption) == "true";
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    format = m_videoParams;
  }
  int rv = m_media.init(m_pushUrl, format, hardware);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "Mediacaster init failed. ret=" << rv;
    if (startedPreview)
      unpreviewCamera();
    return rv;
  }
  // With a dialog attached its mixer already feeds the pipeline, so the caster's own is not
  // connected as well. Without an audio module the cast goes on with pictures only.
  if (!m_dialog) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_audio) {
      rv = m_audio->setMixerDataListener(&m_media, kMixerSampleRate,
                                         kMixerChannels);
      if (rv != 0) {
        RTLOG_F(LS_WARNING)
            << "no audio. audio setMixerDataListener failed. ret=" << rv;
        return rv;
      }
    }
  }
  m_status = 3;
  // Opens the gate for the video threads, which pass frames to the pipeline only while this is
  // true; hence it comes after the pipeline's init.
  m_isPushing = true;
  // Without a main thread the listener is called at once: not under the
  // lock, which the listener's own calls take.
  cast.unlock();
  notifyStatus(true);
  return 0;
}

int LivecastImp::unpublish() {
  // Below 3 nothing is being pushed, so a repeated call is harmless and returns 0.
  if (m_status.load() < 3) {
    RTLOG_F(LS_INFO) << "livecast has stopPublish.";
    return 0;
  }
  RTLOG_F(LS_INFO) << "m_status=" << m_status;
  // Cleared first, so that new frames stop going to the pipeline before it is taken down.
  m_isPushing = false;
  std::unique_lock<std::recursive_mutex> cast(m_castLock);
  if (m_dialog)
    detachRoom();
  {
    // detachRoom ends by connecting the caster's mixer to the pipeline again, so this disconnect
    // has to follow it, and both have to precede the pipeline's uninit.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_audio)
      m_audio->setMixerDataListener(nullptr, kMixerSampleRate, kMixerChannels);
  }
  m_media.uninit();
  // Back to joined, not to idle: the room is kept and publisRTMP can start again without a new
  // init.
  m_status = 2;
  cast.unlock();
  notifyStatus(true);
  return 0;
}

// --- the dialog room

int LivecastImp::attachRoom(vexo::nyx::IEasyRoom* dialog) {
  // Swaps the sources of the cast: the dialog's mixed pictures and sound go to the pipeline, and
  // the caster's preview becomes the dialog's camera. One dialog at a time: a second is refused
  // until detachRoom.
  if (const int rv = InputPointArgValid(dialog)) {
    RTLOG_F(LS_ERROR) << "(RT_FAILED(rv))";
    return rv;
  }
  std::lock_guard<std::recursive_mutex> cast(m_castLock);
  RTLOG_F(LS_INFO) << "attach room begin... m_dialog=" << m_dialog
                   << ",dialog=" << dialog;
  if (m_dialog) {
    RTLOG_F(LS_WARNING) << "livecast has attach room. m_dialog=" << m_dialog;
    return kWrongStatus;
  }
  if (!dialog->isWorking()) {
    RTLOG_F(LS_WARNING) << "dialog room is not ready.";
    return kIllegalArgument;
  }
  m_dialog = dialog;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The caster's own mixer lets go of the pipeline before the dialog's is connected, so that
    // sound does not arrive from both. A failure here is only logged.
    if (m_audio) {
      const int rv = m_audio->setMixerDataListener(nullptr, kMixerSampleRate,
                                                   kMixerChannels);
      if (rv != 0)
        RTLOG_F(LS_WARNING)
            << "caster setMixerDataListener null failed. ret=" << rv;
    }
  }
  int rv = m_dialog->setVideoMixerDataListener(&m_mixerRender);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "dialog setVideoMixerDataListener failed. ret="
                        << rv;
    return rv;
  }
  // Created at the first attach and kept over detachRoom, so later attaches use the same one.
  if (!m_dialogCapturer)
    m_dialogCapturer = vexo::nyx::FakeVideoCapturer::Create(this, false);
  {
    // From here the preview goes to the dialog and the dialog's mix to the
    // cast.
    std::lock_guard<std::mutex> render(m_renderLock);
    m_attached = true;
    // Zero makes the next preview frame work out the buffer size anew.
    m_frameBufferSize = 0;
  }
  // The source is set before publishCamera, so that what the dialog publishes is the forwarded
  // preview.
  rv = m_dialog->setVideoSource(m_dialogCapturer);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "dialog setVideoSource failed. ret=" << rv;
    return rv;
  }
  rv = m_dialog->setAudioMixerDataListener(&m_media, kMixerSampleRate);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "dialog setAudioMixerDataListener failed. ret="
                        << rv;
    return rv;
  }
  rv = m_dialog->publishCamera();
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "dialog publishCamera failed. ret=" << rv;
    return rv;
  }
  rv = m_dialog->publishMicrophone();
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "dialog publishMicrophone failed. ret=" << rv;
    return rv;
  }
  RTLOG_F(LS_INFO) << "attach room success. dialog=" << dialog;
  return 0;
}

int LivecastImp::detachRoom() {
  // Undoes the attach step by step and carries on past failures, so one refusal does not leave the
  // rest connected. Earlier failures appear only in the log; the value returned is that of the
  // last call made, reconnecting the caster's mixer or, without an audio module, clearing the
  // dialog's video mixer listener.
  std::lock_guard<std::recursive_mutex> cast(m_castLock);
  if (!m_dialog) {
    RTLOG_F(LS_WARNING) << "livecast has detach room.";
    return kWrongStatus;
  }
  RTLOG_F(LS_INFO) << "detach room begin... m_dialog=" << m_dialog;
  int rv = m_dialog->unpublishMicrophone();
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "dialog unpublishMicrophone failed. ret=" << rv;
  rv = SimpleRoom::publishMicrophone();
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "caster publishMicrophone failed. ret=" << rv;
  rv = m_dialog->unpublishCamera();
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "dialog unpublishCamera failed. ret=" << rv;
  rv = m_dialog->setVideoSource(nullptr);
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "dialog setVideoSource null failed. ret=" << rv;
  rv = m_dialog->setAudioMixerDataListener(nullptr, kMixerSampleRate);
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "dialog setAudioMixerDataListener null failed. ret="
                        << rv;
  rv = m_dialog->setVideoMixerDataListener(nullptr);
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "dialog setVideoMixerDataListener null failed. ret="
                        << rv;
  {
    // Taking the lock waits for a frame being handed on under it; after this, preview frames go to
    // the cast again and late frames of the mix are dropped.
    std::lock_guard<std::mutex> render(m_renderLock);
    m_attached = false;
  }
  m_dialog = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_audio) {
      rv = m_audio->setMixerDataListener(&m_media, kMixerSampleRate,
                                         kMixerChannels);
      if (rv != 0)
        RTLOG_F(LS_WARNING) << "caster setMixerDataListener failed. ret=" << rv;
    }
  }
  RTLOG_F(LS_INFO) << "detach room end.";
  return rv;
}

// --- the pictures, on the video threads

void LivecastImp::preview_SetSize(int width, int height) {
  RTLOG_F(LS_INFO) << "status:" << m_status << " width=" << width
                   << ",height=" << height;
  {
    // The buffer size is reset in either state, since the next frame may have new dimensions.
    // While a dialog is attached the preview's size goes no further: cast and screen then follow
    // mixer_SetSize.
    std::lock_guard<std::mutex> lock(m_renderLock);
    m_frameBufferSize = 0;
    if (m_attached)
      return;
    m_media.SetSize(width, height);
  }
  showSize(width, height);
}

void LivecastImp::preview_RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  if (!frame)
    return;
  // The lock keeps attachRoom and detachRoom from switching the route in the middle of a frame.
  std::unique_lock<std::mutex> lock(m_renderLock);
  if (m_attached) {
    if (!m_dialogCapturer)
      return;
    const unsigned width = frame->GetWidth();
    const unsigned height = frame->GetHeight();
    // Worked out once per size. 640x480 gives 307200 + 2 * 320 * 240 = 460800 bytes; the + 1
    // rounds odd sides up, so 5x3 gives 15 + 2 * 3 * 2 = 27.
    if (m_frameBufferSize == 0) {
      // Packed I420: the full luma plane and two quarter chroma planes.
      m_frameBufferSize = static_cast<int>(
          width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2));
      m_frameBuffer.resize(static_cast<size_t>(m_frameBufferSize));
    }
    const unsigned copied = frame->CopyToBuffer(
        m_frameBuffer.data(), static_cast<unsigned>(m_frameBufferSize));
    // A frame that does not fill the buffer exactly is dropped, or the dialog would be given bytes
    // left from an earlier picture.
    if (copied != static_cast<unsigned>(m_frameBufferSize))
      return;
    m_dialogCapturer->inputCapturedFrame(
        static_cast<uint64_t>(frame->GetTimeStamp()), vexo::nyx::FOURCC_I420,
        static_cast<int32_t>(width), static_cast<int32_t>(height),
        m_frameBuffer.data(), static_cast<uint32_t>(m_frameBufferSize),
        frame->GetRotation(), false);
    // The application's render is skipped here, because while attached it shows the dialog's mix
    // from mixer_RenderFrame.
    return;
  }
  if (m_isPushing)
    m_media.RenderFrame(frame);
  // Released before the application's render is called: this mutex is not recursive, and a render
  // that came back through attachRoom or detachRoom would block on it.
  lock.unlock();
  showFrame(frame);
}

void LivecastImp::mixer_SetSize(int width, int height) {
  RTLOG_F(LS_INFO) << "status:" << m_status << " width=" << width
                   << ",height=" << height;
  {
    std::lock_guard<std::mutex> lock(m_renderLock);
    if (!m_attached)
      return;
    m_media.SetSize(width, height);
  }
  showSize(width, height);
}

void LivecastImp::mixer_RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  {
    std::lock_guard<std::mutex> lock(m_renderLock);
    // The mix counts only while attached, so a frame arriving after detachRoom does not get
    // between the preview's pictures.
    if (!m_attached || !frame)
      return;
    if (m_isPushing)
      m_media.RenderFrame(frame);
  }
  showFrame(frame);
}

void LivecastImp::showSize(int width, int height) {
  // The call runs under the render slot's guard, for which setMainRender waits, so the render is
  // not swapped out halfway through.
  m_mainRender.call([width, height](vexo::nyx::IVideoRender* render) {
    render->SetSize(width, height);
  });
}

void LivecastImp::showFrame(const vexo::nyx::IVideoFrame* frame) {
  m_mainRender.call(
      [frame](vexo::nyx::IVideoRender* render) { render->RenderFrame(frame); });
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

// Only stores the id. A cast that has started keeps its room; init reads the new id at the next
// start. A refused id leaves the old one in place.
int ILivecast::setLivecastId(const std::string& castId) {
  if (rtcimp::InputStringArgValid(castId) != 0) {
    RTLOG(LS_ERROR) << "vexo::nyx::ILivecast::setLivecastId: (RT_FAILED(rv))";
    return rtcimp::kIllegalArgument;
  }
  RTLOG(LS_INFO) << "vexo::nyx::ILivecast::setLivecastId: castId=" << castId;
  std::lock_guard<std::mutex> lock(rtcimp::g_lock);
  rtcimp::CasterId() = castId;
  return 0;
}

const std::string& ILivecast::getLivecastId() {
  std::lock_guard<std::mutex> lock(rtcimp::g_lock);
  return rtcimp::CasterId();
}

ILivecast* ILivecast::Instance() {
  if (!rtcimp::WorkingEngine()) {
    RTLOG(LS_INFO) << "vexo::nyx::ILivecast::Instance"
                   << " NYXEngine is not initialized.";
    return nullptr;
  }
  // Held over the test and the creation, so two threads asking at once get the same object. The
  // pointer returned carries no reference of its own: the holder keeps the object until release.
  std::lock_guard<std::mutex> lock(rtcimp::g_lock);
  rtcbase::scoped_refptr<rtcimp::LivecastImp>& livecast = rtcimp::Instance();
  if (!livecast)
    livecast =
        new rtcbase::RefCountedObject<rtcimp::LivecastImp>(rtcimp::CasterId());
  return livecast.get();
}

void ILivecast::release() {
  rtcbase::scoped_refptr<rtcimp::LivecastImp> livecast;
  {
    std::lock_guard<std::mutex> lock(rtcimp::g_lock);
    // Taken out under the lock but ended outside it: uninit can wait for a listener's call under
    // way, and that call may itself need g_lock, for instance through Instance. A second release
    // finds the holder empty and does nothing. The object goes with its last reference, which may
    // be the one notifyListener holds during a notice.
    livecast.swap(rtcimp::Instance());
  }
  if (livecast)
    livecast->uninit();
}

}  // namespace nyx
}  // namespace vexo
