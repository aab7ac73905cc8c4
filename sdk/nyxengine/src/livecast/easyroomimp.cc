/*
 * Runs a room whose cameras are mixed into one picture, which goes to a data listener, out as a
 * camera of the own user, or both. Calls that name a user are turned into device ids and act on
 * the current layout; a video that is not ready yet waits as a task until its publish or subscribe
 * result arrives. m_lock guards the room's state and m_mixerLock what the mixer's thread touches.
 * Where both are held, m_lock is taken first, and the frame methods themselves take m_mixerLock
 * alone.
 */
#include "src/livecast/easyroomimp.h"

#include <string.h>

#include "nyx/nyx_engine.h"
#include "src/nyxbase/stringhelpers.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/room/easyroommanager.h"

namespace rtcimp {

namespace {

constexpr int kWrongStatus = 1015;
// Two codes refuse a call that does not fit the layout: setMainVideo and autoLayoutParams answer
// this one, while both forms of addSubVideo and updateSubVideo answer kWrongLayout.
constexpr int kNotImplemented = 1004;
constexpr int kWrongLayout = 1006;
// Answered when an automatic layout's addSubVideo returns false.
constexpr int kNoSpace = 1001;
// The mixed picture's frame rate when the room's parameters name none.
constexpr int kMixerFps = 15;

using Lock = std::lock_guard<std::recursive_mutex>;
using MixerLock = std::lock_guard<std::mutex>;

}  // namespace

const char EasyRoomImp::kMixerCameraId[] = "mixervid";

EasyRoomImp::EasyRoomImp(const std::string& roomId)
    : SimpleRoom(roomId, false, false),
      m_previewRender(this),
      m_mixerRender(this) {
  // Remote cameras are subscribed only when the mixer asks for them.
  m_autoSubscribe = false;
  // The mix starts at the size of the room's video parameters; setVideoParams and
  // setMixerTypeaSize change it later.
  m_mixerWidth = m_videoParams.width;
  m_mixerHeight = m_videoParams.height;
  RTLOG(LS_INFO) << "rtcimp::EasyRoomImp::EasyRoomImp roomId:" << roomId
                 << " this=" << this;
}

// Frees the layout and the capturer if close has not done so. No lock is taken, so no other thread
// may still be delivering frames or calling the room.
EasyRoomImp::~EasyRoomImp() {
  RTLOG(LS_INFO) << "rtcimp::EasyRoomImp::~EasyRoomImp this=" << this;
  delete m_mixerlot;
  m_mixerlot = nullptr;
  if (m_mixerCapturer)
    vexo::nyx::FakeVideoCapturer::Destroy(m_mixerCapturer);
  m_mixerCapturer = nullptr;
}

// Leaves first, while the media objects are still there to be detached from the mixer's output,
// then lets the base class go and only then frees what belongs to the mixer. It may be called
// again: without a room it returns at once.
void EasyRoomImp::close() {
  {
    Lock lock(m_lock);
    if (!m_room)
      return;
  }
  RTLOG_F(LS_INFO) << "this=" << this;
  leave(0);
  SimpleRoom::release();
  Lock lock(m_lock);
  m_listener = nullptr;
  m_joinCallback = nullptr;
  delete m_mixerlot;
  m_mixerlot = nullptr;
  // The mixer's thread uses the data listener and the capturer under this lock. Holding it here
  // means that a frame under way ends before the capturer is destroyed, and a later one finds
  // null.
  MixerLock mixer(m_mixerLock);
  m_videoMixerDataListener = nullptr;
  if (m_mixerCapturer) {
    vexo::nyx::FakeVideoCapturer::Destroy(m_mixerCapturer);
    m_mixerCapturer = nullptr;
  }
}

// --- the registry

}  // namespace rtcimp

namespace vexo {
namespace nyx {

// Needs a working engine, otherwise the answer is null. The trimmed id is the registry's key, so "
// r1" and "r1" name the same room; a room already registered is returned before a new one is made.
IEasyRoom* IEasyRoom::obtain(const std::string& roomId) {
  INYXEngine* engine = INYXEngine::Instance();
  if (!engine || !engine->isWorking()) {
    RTLOG(LS_INFO) << "vexo::nyx::IEasyRoom::obtain:"
                   << " NYXEngine is not initialized.";
    return nullptr;
  }
  // Tabs and line ends count as blanks too, and an id of blanks alone is
  // empty.
  const std::string trimmed = rtcbase::string_trim(roomId);
  rtcimp::EasyRoomManager* manager = rtcimp::EasyRoomManager::Instance();
  if (rtcimp::EasyRoomImp* found = manager->find(trimmed))
    return found;
  if (trimmed.empty())
    return nullptr;
  return manager->obtain(trimmed);
}

}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

void EasyRoomImp::release() {
  RTLOG_F(LS_INFO) << "this=" << this;
  close();
  // The registry closes once more and drops its reference: this object may
  // be gone on return.
  if (EasyRoomManager* manager = EasyRoomManager::Existing())
    manager->remove(this);
}

// --- forwarding

int EasyRoomImp::setListener(vexo::nyx::IEasyRoom::IListener* listener) {
  RTLOG_F(LS_INFO) << "listener=" << listener << " this=" << this;
  Lock lock(m_lock);
  m_listener = listener;
  return 0;
}

// Reads the pointer under the lock and hands it out, so that the event methods can call the
// application with m_lock free.
vexo::nyx::IEasyRoom::IListener* EasyRoomImp::listener() {
  Lock lock(m_lock);
  return m_listener;
}

int EasyRoomImp::join(const vexo::nyx::User& user,
                      vexo::nyx::JoinResultCallback callback) {
  {
    Lock lock(m_lock);
    // Stored before the join starts, so that the result finds it however soon it comes.
    // onJoinResult uses it once; with a null callback the listener hears the result instead.
    m_joinCallback = callback;
  }
  return SimpleRoom::join(user, std::string());
}

bool EasyRoomImp::isWorking() {
  return SimpleRoom::isWorking();
}

// As in the calls below, the lock is held through the forwarded call so that m_room stays the
// object just checked; without a room the answer is kWrongStatus.
int EasyRoomImp::kickoutUser(int reason, const std::string& userId) {
  Lock lock(m_lock);
  return m_room ? m_room->kickoutUser(reason, userId) : kWrongStatus;
}

int EasyRoomImp::sendPublicData(const char* data, unsigned int len) {
  Lock lock(m_lock);
  return m_room ? m_room->sendPublicData(data, len) : kWrongStatus;
}

int EasyRoomImp::sendPrivateData(const char* data,
                                 unsigned int len,
                                 const vexo::UserId& toId) {
  Lock lock(m_lock);
  return m_room ? m_room->sendPrivateData(data, len, toId) : kWrongStatus;
}

std::string EasyRoomImp::getRoomId() {
  return roomId();
}

vexo::nyx::RoomInfo EasyRoomImp::getRoomInfo() {
  Lock lock(m_lock);
  // The getters have no way to report an error, so a missing room or user manager gives a
  // default-made value.
  return m_room ? m_room->getRoomInfo() : vexo::nyx::RoomInfo();
}

vexo::nyx::User EasyRoomImp::getSelfUser() {
  Lock lock(m_lock);
  return m_userManager ? m_userManager->getSelfUser() : vexo::nyx::User();
}

vexo::UserId EasyRoomImp::getSelfUserId() {
  Lock lock(m_lock);
  return m_userManager ? m_userManager->getSelfUserId() : vexo::UserId();
}

unsigned EasyRoomImp::getParticipantsCount() {
  Lock lock(m_lock);
  return m_userManager ? m_userManager->getParticipantsCount() : 0;
}

int EasyRoomImp::getParticipants(unsigned begin,
                                 unsigned& count,
                                 std::vector<vexo::nyx::User>& out) {
  Lock lock(m_lock);
  // Without a user manager, count and out stay as the caller passed them.
  return m_userManager ? m_userManager->getParticipants(begin, count, out)
                       : kWrongStatus;
}

int EasyRoomImp::setVideoParams(const vexo::nyx::CameraCapability& params) {
  {
    Lock lock(m_lock);
    // The mix follows the camera's size. A layout that already exists is not resized here: the new
    // size counts from the next setMixerTypeaSize or publishCamera. After 640 by 360 here,
    // setMixerTypeaSize with width and height 0 sets up a mix of 640 by 360.
    m_mixerWidth = params.width;
    m_mixerHeight = params.height;
  }
  return SimpleRoom::setVideoParams(params);
}

vexo::nyx::CameraCapability EasyRoomImp::getVideoParams() {
  return SimpleRoom::getVideoParams();
}

int EasyRoomImp::setAudioParams(const vexo::nyx::AudioParams& params) {
  return SimpleRoom::setAudioParams(params);
}

vexo::nyx::AudioParams EasyRoomImp::getAudioParams() {
  return SimpleRoom::getAudioParams();
}

int EasyRoomImp::setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) {
  return SimpleRoom::setVideoSource(capturer);
}

int EasyRoomImp::setAudioSource(vexo::nyx::FakeAudioCapturer* capturer) {
  return SimpleRoom::setAudioSource(capturer);
}

int EasyRoomImp::publishMicrophone() {
  return SimpleRoom::publishMicrophone();
}

int EasyRoomImp::unpublishMicrophone() {
  return SimpleRoom::unpublishMicrophone();
}

int EasyRoomImp::previewCamera(vexo::nyx::IVideoRender* render) {
  return SimpleRoom::previewCamera(render);
}

int EasyRoomImp::unpreviewCamera() {
  return SimpleRoom::unpreviewCamera();
}

int EasyRoomImp::attachRender(const std::string& userId,
                              vexo::nyx::IVideoRender* render) {
  return SimpleRoom::attachRender(userId, render);
}

int EasyRoomImp::detachRender(const std::string& userId) {
  return SimpleRoom::detachRender(userId);
}

int EasyRoomImp::switchCamera() {
  return SimpleRoom::switchCamera();
}

bool EasyRoomImp::ismuteMicrophone() {
  // Without an audio module the answer is false, which a caller cannot tell from a microphone that
  // is not muted.
  Lock lock(m_lock);
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr ==getMAudio())");
    return false;
  }
  return m_audio->ismuteMicrophone();
}

int EasyRoomImp::muteMicrophone() {
  Lock lock(m_lock);
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr == getMAudio())");
    return kWrongStatus;
  }
  return m_audio->muteMicrophone();
}

int EasyRoomImp::unmuteMicrophone() {
  Lock lock(m_lock);
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr == getMAudio())");
    return kWrongStatus;
  }
  return m_audio->unmuteMicrophone();
}

int EasyRoomImp::setAudioMixerDataListener(vexo::nyx::IAudioRender* listener,
                                           int sampleRate) {
  RTLOG_F(LS_INFO) << "listener=" << listener << ",sampleRate=" << sampleRate
                   << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr == getMAudio())");
    return kWrongStatus;
  }
  return m_audio->setMixerDataListener(listener, sampleRate, 1);
}

// Replaces the receiver of the mixed frames, or removes it when null, and then attaches or
// detaches the mixer's output to match. Frames are delivered under m_mixerLock, so once this
// returns to a caller on another thread the previous listener gets no more of them.
int EasyRoomImp::setVideoMixerDataListener(vexo::nyx::IVideoRender* listener) {
  RTLOG_F(LS_INFO) << "listener=" << listener << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  {
    // Held for the assignment alone: mixerVideo_subornot takes this lock again, and a std::mutex
    // must not be locked twice by one thread.
    MixerLock mixer(m_mixerLock);
    m_videoMixerDataListener = listener;
  }
  return mixerVideo_subornot();
}

vexo::nyx::IMVideoMixer* EasyRoomImp::getVideoMixer() {
  // The room is its own mixer, so the pointer is good just as long as the room and is not released
  // on its own.
  return this;
}

int EasyRoomImp::enableStats(bool enable) {
  Lock lock(m_lock);
  return m_room ? m_room->enableStats(enable) : kWrongStatus;
}

vexo::nyx::RoomStats EasyRoomImp::getRoomStats() {
  Lock lock(m_lock);
  return m_room ? m_room->getRoomStats() : vexo::nyx::RoomStats();
}

int EasyRoomImp::setOption(int type, const std::string& value) {
  // Only the exact text "true" switches the mix on; "TRUE" or "1" switch it off.
  if (type == kOptionMixerVideoPublished)
    return setMixerVideoPublished(value == "true");
  return SimpleRoom::setOption(type, value);
}

std::string EasyRoomImp::getOption(int type) {
  if (type == kOptionMixerVideoPublished) {
    MixerLock mixer(m_mixerLock);
    return isMixerVideoPubConfig ? "true" : "false";
  }
  return SimpleRoom::getOption(type);
}

// Decides whether publishCamera sends the mix or the plain camera. It is refused while the room
// works, because unpublishCamera picks its path by the same flag and has to undo what
// publishCamera did.
int EasyRoomImp::setMixerVideoPublished(bool published) {
  RTLOG_F(LS_INFO) << "published=" << published << " this=" << this;
  if (isWorking()) {
    NYX_CHECK_FAILED("isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  MixerLock mixer(m_mixerLock);
  isMixerVideoPubConfig = published;
  // Switching off keeps a capturer made earlier. It gets no frames, as mixer_RenderFrame feeds it
  // only while the mix is published.
  if (!published)
    return 0;
  m_mixerCamera.id = kMixerCameraId;
  m_mixerCamera.name = "mixer video";
  // Made once and kept when the option is set again; close or the destructor destroys it.
  if (!m_mixerCapturer)
    m_mixerCapturer = vexo::nyx::FakeVideoCapturer::Create(this, false);
  return 0;
}

// --- user id to device id

std::string EasyRoomImp::getPublishedVID(const std::string& userId) {
  if (!isWorking())
    return std::string();
  Lock lock(m_lock);
  const std::string selfId =
      m_userManager ? m_userManager->getSelfUserId() : std::string();
  // While the mix is published, the own user's video is the mix and not the camera behind it. Code
  // that needs the camera itself reads m_publishedVid, as publishCamera does.
  if (userId == selfId && m_isMixerVideoPublished)
    return m_mixerCamera.id;
  return SimpleRoom::getPublishedVID(userId);
}

// Tells whether the mixer can take the device now. An own camera is ready when previewed, since
// publishing the mix only previews it, or when published; another user's camera must be
// subscribed.
bool EasyRoomImp::isVideoReady(const std::string& deviceId) {
  Lock lock(m_lock);
  if (!m_video)
    return false;
  if (m_video->isSelfDevice(deviceId))
    return m_video->isLocalCameraInPreview(deviceId) ||
           m_video->isCameraPublished(deviceId);
  return m_video->isCameraSubscribed(deviceId);
}

bool EasyRoomImp::isMixerVideoOutSubbed() {
  // The lock is not recursive, so callers must not hold m_mixerLock here.
  MixerLock mixer(m_mixerLock);
  return m_videoMixerDataListener != nullptr;
}

// --- the mixer

int EasyRoomImp::setMixerTypeaSize(int layout, int width, int height) {
  RTLOG_F(LS_INFO) << "layout=" << layout << ",width=" << width
                   << ",height=" << height << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  // A change of layout kind drops the old layout along with its videos. The same kind is kept, so
  // that a second call can change just the size.
  if (m_mixerlot && m_mixerlot->type() != layout) {
    delete m_mixerlot;
    m_mixerlot = nullptr;
  }
  // Zero or a negative value keeps the current measure: with 640 by 360 in force, a call with 0
  // and 480 gives 640 by 480.
  if (width > 0)
    m_mixerWidth = width;
  if (height > 0)
    m_mixerHeight = height;
  // The output is attached once for each join: leave detaches it and clears the flag, so this has
  // to be called again after a new join.
  if (!m_mixerOutAttached) {
    const int rv = m_video->setMixerDataListener(&m_mixerRender);
    if (rv != 0) {
      NYX_CHECK_FAILED("(RT_FAILED(rv))") << " rv=" << rv;
      return rv;
    }
    m_mixerOutAttached = true;
  }
  if (!m_mixerlot)
    m_mixerlot = createMixerLayout(layout);
  // Runs for a kept layout as well as a new one, which is how a new size reaches a layout that
  // stays. On failure the layout and the attached output remain for the next call.
  int rv = m_mixerlot->setMixerSize(m_mixerWidth, m_mixerHeight);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "setMixerSize ret=" << rv << " this=" << this;
    return rv;
  }
  rv = m_mixerlot->initMVideo(m_video);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "initMVideo ret=" << rv << " this=" << this;
    return rv;
  }
  return 0;
}

int EasyRoomImp::setScaleType(int scale) {
  Lock lock(m_lock);
  // There is no layout before the first setMixerTypeaSize. This is tested ahead of the room's
  // state, so a room with neither answers kIllegalArgument.
  if (!m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  return m_mixerlot->setScaleType(scale);
}

int EasyRoomImp::setBackgroud(const std::string& background) {
  Lock lock(m_lock);
  if (!m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  return m_mixerlot->setBackgroud(background);
}

void EasyRoomImp::clearSubVideos() {
  Lock lock(m_lock);
  if (!m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(InputPointArgValid(m_mixerlot)))");
    return;
  }
  m_mixerlot->clearVideos();
}

int EasyRoomImp::autoLayoutParams(bool isTopdown,
                                  float w,
                                  float h,
                                  float x_begin,
                                  float y_begin) {
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  if (!m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  // The cast below is valid only for automatic layouts, so the kind has to be checked first.
  if (!m_mixerlot->isAutoLayout()) {
    RTLOG_F(LS_ERROR) << "only auto layout supported. this=" << this;
    return kNotImplemented;
  }
  return static_cast<VAutoLayout*>(m_mixerlot)
      ->autoLayoutParams(isTopdown, w, h, x_begin, y_begin);
}

int EasyRoomImp::setMainVideo(const std::string& userId) {
  RTLOG_F(LS_INFO) << "userId=" << userId << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  // A user without a published video gives an empty device id, which d_setMainVideo refuses with
  // kIllegalArgument.
  return d_setMainVideo(getPublishedVID(userId));
}

// Puts the video in the main place now or leaves a task for later, so 0 means either placed or
// waiting. The lock is taken again although the callers hold it, which works because it is
// recursive; runPendingTasks and publishCamera enter here too.
int EasyRoomImp::d_setMainVideo(const std::string& deviceId) {
  Lock lock(m_lock);
  if (deviceId.empty() || !m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  // Only the overlay layout has a main place, and the cast further down relies on this test.
  if (m_mixerlot->type() != vexo::nyx::vl_auto_overlay) {
    RTLOG_F(LS_ERROR) << "only vl_auto_overlay supported. this=" << this;
    return kNotImplemented;
  }
  if (isVideoReady(deviceId)) {
    RTLOG_F(LS_INFO) << "real setMainVideo deviceId=" << deviceId;
    return static_cast<VOverlayAutoLayout*>(m_mixerlot)->setMainVideo(deviceId);
  }
  return waitForVideo(new Task_SetMainVideo(deviceId));
}

// Keeps the task until the device is ready; the caller holds m_lock. An own camera just waits for
// its publish result, while another user's camera is subscribed here. In both cases
// runPendingTasks takes the task out when the result arrives.
int EasyRoomImp::waitForVideo(Task* task) {
  // Copied first because addTask takes the task over, and it is not read here afterwards.
  const std::string deviceId = task->id;
  // Queued ahead of the subscribe call, so that a result finds the task however soon it comes.
  addTask(task);
  if (m_video && m_video->isSelfDevice(deviceId)) {
    RTLOG_F(LS_INFO) << "wait published... deviceId=" << deviceId;
    return 0;
  }
  RTLOG_F(LS_INFO) << "wait subscribed... deviceId=" << deviceId;
  return m_video ? m_video->subscribe(deviceId) : kWrongStatus;
}

int EasyRoomImp::addSubVideo(const std::string& userId) {
  RTLOG_F(LS_INFO) << "userId=" << userId << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  return d_addSubVideo(getPublishedVID(userId));
}

// The form for automatic layouts, where the layout picks the place itself. Like d_setMainVideo it
// acts at once or waits, and 0 stands for both.
int EasyRoomImp::d_addSubVideo(const std::string& deviceId) {
  Lock lock(m_lock);
  if (deviceId.empty() || !m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  if (!m_mixerlot->isAutoLayout()) {
    RTLOG_F(LS_ERROR) << "only auto layout supported. this=" << this;
    return kWrongLayout;
  }
  if (isVideoReady(deviceId)) {
    RTLOG_F(LS_INFO) << "real addSubVideo deviceId=" << deviceId;
    return static_cast<VAutoLayout*>(m_mixerlot)->addSubVideo(deviceId)
               ? 0
               : kNoSpace;
  }
  return waitForVideo(new Task_AddSubVideo(deviceId));
}

int EasyRoomImp::addSubVideo(const std::string& userId,
                             int zorder,
                             float x,
                             float y,
                             float w,
                             float h) {
  RTLOG_F(LS_INFO) << "userId=" << userId << ",zorder=" << zorder
                   << ",x=" << x << ",y=" << y << ",w=" << w << ",h=" << h
                   << " this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  return d_addSubVideo(getPublishedVID(userId), zorder, x, y, w, h);
}

// Gives the layout as a manual one, or null with the reason in rv. On success rv is left alone, so
// callers look at the pointer first. The caller holds m_lock.
VManualLayout* EasyRoomImp::manualLayout(const std::string& deviceId,
                                         int* rv) {
  if (deviceId.empty() || !m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    *rv = kIllegalArgument;
    return nullptr;
  }
  if (m_mixerlot->isAutoLayout()) {
    RTLOG_F(LS_ERROR) << "only manual layout supported. this=" << this;
    *rv = kWrongLayout;
    return nullptr;
  }
  return static_cast<VManualLayout*>(m_mixerlot);
}

int EasyRoomImp::d_addSubVideo(const std::string& deviceId,
                               int zorder,
                               float x,
                               float y,
                               float w,
                               float h) {
  Lock lock(m_lock);
  int rv = 0;
  VManualLayout* manual = manualLayout(deviceId, &rv);
  if (!manual)
    return rv;
  // An own device is placed without waiting for its preview or publication, unlike in the
  // automatic form; only another user's camera has to be subscribed first.
  if (m_video && (m_video->isSelfDevice(deviceId) ||
                  m_video->isCameraSubscribed(deviceId)))
    return manual->addSubVideo(deviceId, zorder, x, y, w, h);
  // The task carries the whole placement, so that runPendingTasks can repeat this call with the
  // same numbers.
  addTask(new Task_AddSubVideo(deviceId, zorder, x, y, w, h));
  return m_video ? m_video->subscribe(deviceId) : kWrongStatus;
}

int EasyRoomImp::updateSubVideo(const std::string& userId,
                                int zorder,
                                float x,
                                float y,
                                float w,
                                float h) {
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  return d_updateSubVideo(getPublishedVID(userId), zorder, x, y, w, h);
}

int EasyRoomImp::d_updateSubVideo(const std::string& deviceId,
                                  int zorder,
                                  float x,
                                  float y,
                                  float w,
                                  float h) {
  Lock lock(m_lock);
  int rv = 0;
  VManualLayout* manual = manualLayout(deviceId, &rv);
  // Nothing is queued here: the change goes straight to the layout, whose answer is returned.
  return manual ? manual->updateSubVideo(deviceId, zorder, x, y, w, h) : rv;
}

void EasyRoomImp::removeSubVideo(const std::string& userId) {
  Lock lock(m_lock);
  // There is no check of the working state, but getPublishedVID answers an empty id then and
  // d_removeSubVideo turns it away.
  d_removeSubVideo(getPublishedVID(userId));
}

void EasyRoomImp::d_removeSubVideo(const std::string& deviceId) {
  Lock lock(m_lock);
  if (deviceId.empty()) {
    NYX_CHECK_FAILED("(RT_FAILED(InputStringArgValid(deviceId)))");
    return;
  }
  if (!m_mixerlot) {
    NYX_CHECK_FAILED("(RT_FAILED(InputPointArgValid(m_mixerlot)))");
    return;
  }
  m_mixerlot->removeSubVideo(deviceId);
}

// Finishes what waited for this device. For example, setMainVideo for u2 finds u2_cam not
// subscribed, queues a task and subscribes; the result 0 for u2_cam leads here, and d_setMainVideo
// now finds the video ready and places it.
void EasyRoomImp::runPendingTasks(int result, const std::string& deviceId) {
  Lock lock(m_lock);
  // Both tasks are taken out before the result is looked at. A failure thus drops them, and a
  // later success for the same device does not bring back an old request. The pointers free them
  // on every way out.
  std::unique_ptr<Task> mainTask(takeTask(kTaskSetMainVideo, deviceId));
  std::unique_ptr<Task> subTask(takeTask(kTaskAddSubVideo, deviceId));
  if (result != 0)
    return;
  // The request is run again from its start rather than applied directly, because the layout may
  // have been replaced or removed while the task waited.
  if (mainTask)
    d_setMainVideo(deviceId);
  if (subTask) {
    const Task_AddSubVideo* sub =
        static_cast<const Task_AddSubVideo*>(subTask.get());
    // The automatic and the manual form share one task type; this flag tells whether the placement
    // fields count.
    if (sub->isAuto)
      d_addSubVideo(deviceId);
    else
      d_addSubVideo(deviceId, sub->zorder, sub->x, sub->y, sub->w, sub->h);
  }
}

// --- publishing

int EasyRoomImp::mixerVideo_subornot() {
  // Brings the mixer's output in line with who wants it, the published mix or the data listener.
  // If the listener is removed while the mix option is on, the output stays; with the option off
  // it is detached.
  Lock lock(m_lock);
  if (!m_video) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  bool pubConfig = false;
  {
    MixerLock mixer(m_mixerLock);
    pubConfig = isMixerVideoPubConfig;
  }
  // Outside the block above because isMixerVideoOutSubbed takes m_mixerLock itself.
  const bool wanted = pubConfig || isMixerVideoOutSubbed();
  if (m_mixerOutAttached) {
    if (wanted)
      return 0;
    const int rv = m_video->setMixerDataListener(nullptr);
    // Cleared whatever the call answered, so the output counts as detached from here on.
    m_mixerOutAttached = false;
    return rv;
  }
  // Attaches only for a mix that is already published. Before that, setMixerTypeaSize is what
  // attaches the output.
  if (m_isMixerVideoPublished && wanted) {
    const int rv = m_video->setMixerDataListener(&m_mixerRender);
    if (rv == 0)
      m_mixerOutAttached = true;
    return rv;
  }
  return 0;
}

// Publishes either the mix, with the camera merely previewed as its source, or the plain camera,
// and then places the own camera in the layout if there is one. Each failure after the preview or
// the publication has begun is undone through unpublishCamera, and the first error is returned.
int EasyRoomImp::publishCamera() {
  RTLOG_F(LS_INFO) << "this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  Lock lock(m_lock);
  bool pubConfig = false;
  vexo::nyx::FakeVideoCapturer* capturer = nullptr;
  {
    MixerLock mixer(m_mixerLock);
    pubConfig = isMixerVideoPubConfig;
    capturer = m_mixerCapturer;
  }
  // A mix that is to be sent or listened to needs a layout, so setMixerTypeaSize has to come
  // first. With neither wanted, a plain camera goes out without one.
  if (!m_mixerlot && (pubConfig || isMixerVideoOutSubbed())) {
    RTLOG_F(LS_ERROR) << "m_mixerlot is null, isMixerVideoPubConfig="
                      << pubConfig
                      << ",isMixerVideoOutSubbed=" << isMixerVideoOutSubbed();
    return kWrongStatus;
  }
  int rv = 0;
  if (pubConfig) {
    // The preview opens the camera for the mixer; the frames handed to m_previewRender are
    // dropped.
    rv = SimpleRoom::previewCamera(&m_previewRender);
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "previewCamera failed, ret=" << rv;
      return rv;
    }
    // The module makes the id an own full device id; start from the plain
    // one, whoever joined last.
    m_mixerCamera.id = kMixerCameraId;
    // The mix goes out at its own size: published at another shape, the
    // encoder would cut part of the layout away.
    m_mixerCamera.publishOptions = vexo::nyx::PublishVideoOptions();
    // The size is the mix's and the frame rate the room's: a maxFPS of 30 gives 30, while 0 or
    // less falls back to 15.
    m_mixerCamera.publishOptions.setStreamOptions(
        vexo::nyx::stream_main,
        vexo::nyx::CameraCapability(
            m_mixerWidth, m_mixerHeight,
            m_videoParams.maxFPS > 0 ? m_videoParams.maxFPS : kMixerFps),
        vexo::nyx::codec_h264);
    rv = m_video && capturer
             ? m_video->publishLocalCamera(m_mixerCamera, capturer)
             : kWrongStatus;
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "publishLocalCamera mixer failed, ret=" << rv;
      unpublishCamera();
      return rv;
    }
    // mixer_RenderFrame reads the flag on the mixer's thread, and from here on it feeds the
    // capturer.
    MixerLock mixer(m_mixerLock);
    m_isMixerVideoPublished = true;
  } else {
    rv = SimpleRoom::publishCamera();
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "publishLocalCamera failed, ret=" << rv;
      unpublishCamera();
      return rv;
    }
  }
  if (!m_mixerlot) {
    RTLOG_F(LS_INFO) << "no m_mixerlot, publishCamera ok";
    return 0;
  }
  rv = mixerVideo_subornot();
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "mixerVideo_subornot failed, ret=" << rv;
    unpublishCamera();
    return rv;
  }
  // getPublishedVID would name the mix for the own user once the mix is published, and the layout
  // needs the camera itself.
  const std::string localId = m_publishedVid;
  // In the overlay layout the own camera fills the main place; the other kinds have none, so it
  // joins as one of the videos.
  rv = m_mixerlot->type() == vexo::nyx::vl_auto_overlay
           ? d_setMainVideo(localId)
           : d_addSubVideo(localId);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "setMainVideo or addSubVideo failed, ret=" << rv;
    unpublishCamera();
    return rv;
  }
  return 0;
}

// Undoes publishCamera along the path that the option chose. For the mix it goes on after an
// error, which is only logged, so that the preview is stopped in any case; the answer is that of
// the last step.
int EasyRoomImp::unpublishCamera() {
  RTLOG_F(LS_INFO) << "this=" << this;
  Lock lock(m_lock);
  bool pubConfig = false;
  {
    MixerLock mixer(m_mixerLock);
    pubConfig = isMixerVideoPubConfig;
  }
  if (!pubConfig)
    return SimpleRoom::unpublishCamera();
  if (!m_video)
    return SimpleRoom::unpreviewCamera();
  int rv = m_video->unpublishLocalCamera(m_mixerCamera.id);
  {
    // Once this is set, no further mixed frame reaches the capturer, though a data listener goes
    // on getting them.
    MixerLock mixer(m_mixerLock);
    m_isMixerVideoPublished = false;
  }
  if (rv != 0)
    RTLOG_F(LS_ERROR) << "unpublishLocalCamera failed, ret=" << rv;
  rv = mixerVideo_subornot();
  if (rv != 0)
    RTLOG_F(LS_ERROR) << "mixerVideo_subornot failed, ret=" << rv;
  // With the output still attached the mix continues for the other videos, and just the own camera
  // is taken out. Without an output nobody sees the layout, so it is emptied.
  if (m_mixerOutAttached) {
    if (!m_publishedVid.empty())
      d_removeSubVideo(m_publishedVid);
  } else if (m_mixerlot) {
    m_mixerlot->clearVideos();
  }
  return SimpleRoom::unpreviewCamera();
}

// Stops the frames first, then detaches the output and empties the layout, and leaves the room
// last. The layout, its size, the mix option and the capturer are kept; the data listener is
// forgotten and must be set again after a new join.
int EasyRoomImp::leave(int reason) {
  RTLOG_F(LS_INFO) << "reason=" << reason << " this=" << this;
  {
    Lock lock(m_lock);
    {
      // Waits for a frame under way on the mixer's thread. After this block neither the listener
      // nor the capturer is given another one, even if the mixer still delivers.
      MixerLock mixer(m_mixerLock);
      m_frameBufferSize = 0;
      m_videoMixerDataListener = nullptr;
      m_isMixerVideoPublished = false;
    }
    // The mixer's output goes with the room's media: a later join attaches
    // it to the new ones.
    if (m_mixerOutAttached) {
      if (m_video)
        m_video->setMixerDataListener(nullptr);
      m_mixerOutAttached = false;
    }
    if (m_mixerlot)
      m_mixerlot->clearVideos();
  }
  return SimpleRoom::leave(reason);
}

// --- mixed frames, on the mixer's thread

void EasyRoomImp::preview_SetSize(int width, int height) {
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height
                   << " this=" << this;
}

// Left empty because the preview runs only to supply the mixer; its picture is not shown.
void EasyRoomImp::preview_RenderFrame(const vexo::nyx::IVideoFrame*) {}

void EasyRoomImp::mixer_SetSize(int width, int height) {
  // Held during the call to the listener too, so that removing the listener waits for the call to
  // end. The listener must therefore not change itself or leave the room from inside a frame or
  // size notice.
  MixerLock mixer(m_mixerLock);
  if (m_videoMixerDataListener)
    m_videoMixerDataListener->SetSize(width, height);
  // Zero makes the next published frame work out its size anew.
  m_frameBufferSize = 0;
}

void EasyRoomImp::mixer_RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  if (!frame)
    return;
  MixerLock mixer(m_mixerLock);
  // The listener gets the frame whether or not the mix is published; the rest of the method serves
  // the capturer alone.
  if (m_videoMixerDataListener)
    m_videoMixerDataListener->RenderFrame(frame);
  if (!m_isMixerVideoPublished || !m_mixerCapturer)
    return;
  const unsigned width = frame->GetWidth();
  const unsigned height = frame->GetHeight();
  // Worked out once and kept until mixer_SetSize or leave clears it. An I420 picture of 64 by 48
  // takes 3072 bytes for Y and 768 each for U and V, 4608 together.
  if (m_frameBufferSize == 0)
    m_frameBufferSize =
        static_cast<int>(vexo::nyx::IVideoFrame::SizeOf(width, height));
  // The capturer reads one packed I420 picture: planes that are padded or
  // apart are packed into a buffer of our own first.
  const uint8_t* y = frame->GetYPlane();
  const unsigned chromaWidth = frame->GetChromaWidth();
  // At 64 by 48, packed means pitches of 64, 32 and 32, U starting 3072 bytes after Y, and V 768
  // bytes after U. With a Y pitch of 80 the rows are padded and the frame is copied.
  const bool packed =
      frame->GetYPitch() == static_cast<int32_t>(width) &&
      frame->GetUPitch() == static_cast<int32_t>(chromaWidth) &&
      frame->GetVPitch() == static_cast<int32_t>(chromaWidth) &&
      frame->GetUPlane() == y + width * height &&
      frame->GetVPlane() == frame->GetUPlane() + frame->GetChromaSize();
  const uint8_t* data = y;
  if (!packed) {
    // The buffer is a member, so frames of the same size use its memory again.
    m_packedFrame.resize(m_frameBufferSize);
    // A copy of any other length is not a whole picture, so the frame is skipped for the capturer;
    // the listener has already had it.
    if (frame->CopyToBuffer(m_packedFrame.data(), m_frameBufferSize) !=
        static_cast<unsigned>(m_frameBufferSize))
      return;
    data = m_packedFrame.data();
  }
  // Still under m_mixerLock, which keeps close from destroying the capturer during the call.
  m_mixerCapturer->inputCapturedFrame(
      static_cast<uint64_t>(frame->GetTimeStamp()), vexo::nyx::FOURCC_I420,
      static_cast<int32_t>(width), static_cast<int32_t>(height), data,
      static_cast<uint32_t>(m_frameBufferSize), frame->GetRotation(), false);
}

bool EasyRoomImp::onStart() {
  // There is nothing to start or stop: the capturer's frames are pushed from mixer_RenderFrame as
  // the mixer makes them.
  return true;
}

void EasyRoomImp::onStop() {}

// --- events to the application

void EasyRoomImp::mediaResult(int event, int result) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onMediaResult(event, result);
}

// Tells the application once, through the callback given to join or else through the listener, not
// through both. The base class handles the result first.
void EasyRoomImp::onJoinResult(vexo::nyx::Result result) {
  SimpleRoom::onJoinResult(result);
  vexo::nyx::JoinResultCallback callback = nullptr;
  vexo::nyx::IEasyRoom::IListener* l = nullptr;
  {
    Lock lock(m_lock);
    callback = m_joinCallback;
    // Cleared under the lock, so the callback serves one result; a further one goes to the
    // listener.
    m_joinCallback = nullptr;
    l = m_listener;
  }
  // Called with m_lock free, so the application can wait here for another thread that uses the
  // room.
  if (callback)
    callback(roomId(), result);
  else if (l)
    l->onJoinResult(result);
}

void EasyRoomImp::onLeaveIndication(vexo::nyx::Result reason,
                                    const vexo::UserId& fromId) {
  RTLOG_F(LS_INFO) << "reason=" << reason << ",fromId=" << fromId
                   << " this=" << this;
  // The room is left before the listener hears of it, so by then the mixed frames have stopped and
  // the video data listener is forgotten.
  leave(reason);
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onLeaveIndication(reason, fromId);
}

void EasyRoomImp::onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  SimpleRoom::onConnectionStatus(status);
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onConnectionStatus(status);
}

void EasyRoomImp::onPublicData(const char* data,
                               unsigned int len,
                               const vexo::UserId& fromId) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onPublicData(data, len, fromId);
}

void EasyRoomImp::onPrivateData(const char* data,
                                unsigned int len,
                                const vexo::UserId& fromId) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onPrivateData(data, len, fromId);
}

void EasyRoomImp::onUserJoinNotify(const vexo::nyx::User& user) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onUserJoinNotify(user);
}

void EasyRoomImp::onUserLeaveNotify(const vexo::nyx::User& user) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onUserLeaveNotify(user);
}

void EasyRoomImp::onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                           const std::string& userId) {
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onMicrophoneStatusNotify(status, userId);
}

void EasyRoomImp::onOpenMicrophoneResult(int result) {
  mediaResult(vexo::nyx::erm_open_microphone, result);
}

void EasyRoomImp::onCloseMicrophoneResult(int result) {
  mediaResult(vexo::nyx::erm_close_microphone, result);
}

void EasyRoomImp::onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                                       const std::string& deviceId) {
  // The listener is told the owner's user id rather than the device id. Without a video module the
  // owner cannot be looked up, and the device id is passed on instead.
  std::string owner = deviceId;
  {
    Lock lock(m_lock);
    // A repeated published notice for the same device must not add a second entry.
    if (status == vexo::nyx::ds_published && !hasPublishedVideo(deviceId))
      m_publishedVideos.push_back(deviceId);
    if (m_video)
      owner = m_video->getOwnerId(deviceId);
  }
  if (vexo::nyx::IEasyRoom::IListener* l = listener())
    l->onCameraStatusNotify(status, owner);
}

void EasyRoomImp::onSubscribeResult(int result, const std::string& deviceId) {
  SimpleRoom::onSubscribeResult(result, deviceId);
  // Waiting videos are placed before the application hears the result, so they have been handled
  // by the time it reacts. The code it gets is that of the subscription, not of the placing.
  runPendingTasks(result, deviceId);
  mediaResult(vexo::nyx::erm_subscribe, result);
}

void EasyRoomImp::onUnsubscribeResult(int result,
                                      const std::string& deviceId) {
  SimpleRoom::onUnsubscribeResult(result, deviceId);
  mediaResult(vexo::nyx::erm_unsubscribe, result);
}

void EasyRoomImp::onPublishLocalResult(int result,
                                       const std::string& deviceId) {
  SimpleRoom::onPublishLocalResult(result, deviceId);
  // The own camera's counterpart to the subscribe result: tasks that waitForVideo left for an own
  // device are taken up here.
  runPendingTasks(result, deviceId);
  mediaResult(vexo::nyx::erm_publish_camera, result);
}

void EasyRoomImp::onUnpublishLocalResult(int result,
                                         const std::string& deviceId) {
  SimpleRoom::onUnpublishLocalResult(result, deviceId);
  mediaResult(vexo::nyx::erm_unpublish_camera, result);
}

}  // namespace rtcimp
