/*
 * Wraps one engine room and its user, audio, video and screen modules, and keeps the local record
 * of which camera and which pending renders belong to it. join obtains the room and modules and
 * installs this object as their listener; onJoinResult then opens what the constructor flags ask
 * for, and leave takes the modules down again. Showing a remote video takes two steps:
 * attachRender subscribes and files a task, and onSubscribeResult takes that task and attaches the
 * render. The operations share m_lock, which is recursive because they call one another while
 * holding it.
 */
#include "src/livecast/simpleroom.h"

#include <vector>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_engine_option.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

// Returned when the room does not work yet or no longer does, or when the room or the module a
// call needs is absent.
constexpr int kWrongStatus = 1015;
// Returned by previewCamera and publishCamera when the record from getPublishCamera has an empty
// id.
constexpr int kNotFound = 1011;
// Room option 6: the audio codec the room's media prefer.
constexpr int kRoomOptionAudioCodec = 6;

// The main stream of a camera published without parameters of its own.
constexpr vexo::nyx::CameraCapability kMainStream(640, 360, 20);

}  // namespace

std::string CapabilityText(const vexo::nyx::CameraCapability& capability) {
  return "cap:[width = " + std::to_string(capability.width) +
         ",height = " + std::to_string(capability.height) +
         ",maxFPS = " + std::to_string(capability.maxFPS) +
         ",rotation = " + std::to_string(capability.rotation) + "],";
}

// --- the renders

SimpleRoom::PreviewVideoRender::PreviewVideoRender(SimpleRoom* owner)
    : m_owner(owner) {
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::PreviewVideoRender this=" << this;
}
SimpleRoom::PreviewVideoRender::~PreviewVideoRender() {
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::~PreviewVideoRender this=" << this;
}
// m_owner is a plain pointer and holds no reference, so a render must not outlive its room. The
// hooks are pure virtual in SimpleRoom, so no frame may arrive once the subclass part of the owner
// is destroyed.
void SimpleRoom::PreviewVideoRender::SetSize(int width, int height) {
  m_owner->preview_SetSize(width, height);
}
void SimpleRoom::PreviewVideoRender::RenderFrame(
    const vexo::nyx::IVideoFrame* frame) {
  m_owner->preview_RenderFrame(frame);
}

SimpleRoom::MixerVideoRender::MixerVideoRender(SimpleRoom* owner)
    : m_owner(owner) {
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::MixerVideoRender this=" << this;
}
SimpleRoom::MixerVideoRender::~MixerVideoRender() {
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::~MixerVideoRender this=" << this;
}
void SimpleRoom::MixerVideoRender::SetSize(int width, int height) {
  m_owner->mixer_SetSize(width, height);
}
void SimpleRoom::MixerVideoRender::RenderFrame(
    const vexo::nyx::IVideoFrame* frame) {
  m_owner->mixer_RenderFrame(frame);
}

// --- life

SimpleRoom::SimpleRoom(const std::string& roomId,
                       bool openAudio,
                       bool openVideo)
    : m_invoker(new rtcbase::RtAsyncInvoker()),
      m_roomId(roomId),
      m_openAudio(openAudio),
      m_openVideo(openVideo) {
  // Without an engine instance m_videoParams keeps its default value. previewCamera and
  // publishCamera test isValid() before they use it, and otherwise stay with what getPublishCamera
  // set.
  if (vexo::nyx::INYXEngine* engine = vexo::nyx::INYXEngine::Instance())
    engine->getOption(vexo::nyx::eo_camera_capability_default, &m_videoParams);
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::SimpleRoom roomId:" << m_roomId
                 << ",m_room=" << m_room << ",openAudio:" << m_openAudio
                 << ",openVideo:" << m_openVideo << " "
                 << CapabilityText(m_videoParams) << " this=" << this;
}

// The room obtained in join is given back here and nowhere else in this class: leave and release
// both keep m_room.
SimpleRoom::~SimpleRoom() {
  RTLOG(LS_INFO) << "rtcimp::SimpleRoom::~SimpleRoom m_room=" << m_room
                 << " this=" << this;
  // Nothing posted may run on a half-destroyed object.
  delete m_invoker;
  m_invoker = nullptr;
  // Tasks still waiting for an event are owned by the list and would leak if it were merely
  // destroyed, since it holds raw pointers.
  clearTasks();
  if (m_room)
    m_room->release();
  m_room = nullptr;
}

void SimpleRoom::release() {
  RTLOG_F(LS_INFO) << "this=" << this;
  // leave takes m_lock itself and returns at once when no room was ever obtained, so release also
  // works on a room that never joined.
  leave(0);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_invoker->Clear();
  m_vcapturer = nullptr;
  m_acapturer = nullptr;
}

// --- sources and parameters

int SimpleRoom::setVideoSource(vexo::nyx::FakeVideoCapturer* capturer) {
  RTLOG_F(LS_INFO) << "capturer=" << capturer << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The new source counts from the next previewCamera or publishCamera, which read m_vcapturer
  // when they are called; a camera already running is not restarted here.
  if (capturer != m_vcapturer)
    m_vcapturer = capturer;
  return 0;
}

int SimpleRoom::setAudioSource(vexo::nyx::FakeAudioCapturer* capturer) {
  RTLOG_F(LS_INFO) << "capturer=" << capturer << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Null is a valid argument and means going back to the device. Only a capturer that was set
  // before is disabled, so repeated calls with null change nothing.
  if (!capturer) {
    if (m_acapturer) {
      m_acapturer->enable(false);
      m_acapturer = nullptr;
    }
    return 0;
  }
  m_acapturer = capturer;
  m_acapturer->enable(true);
  return 0;
}

int SimpleRoom::setVideoParams(const vexo::nyx::CameraCapability& params) {
  RTLOG_F(LS_INFO) << CapabilityText(params) << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Valid parameters replace the kMainStream preset at the next preview or publish. With 1280 x
  // 720 at 15 stored, for example, the main stream is set first to 640 x 360 at 20 by
  // getPublishCamera and then to the stored values by its caller.
  m_videoParams = params;
  return 0;
}

vexo::nyx::CameraCapability SimpleRoom::getVideoParams() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_videoParams;
}

int SimpleRoom::setAudioParams(const vexo::nyx::AudioParams& params) {
  RTLOG_F(LS_INFO) << params.toString() << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_audioParams = params;
  return 0;
}

vexo::nyx::AudioParams SimpleRoom::getAudioParams() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_audioParams;
}

bool SimpleRoom::isWorking() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_room && m_room->isWorking();
}

// --- joining and leaving

int SimpleRoom::join(const vexo::nyx::User& user, const std::string& password) {
  RTLOG_F(LS_INFO) << "userId=" << user.userId << ",name=" << user.userName
                   << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The room is obtained once and survives leave, so a later join skips this block. Its listener
  // is set only here, and leave does not remove it.
  if (!m_room) {
    m_room = vexo::nyx::IRoom::obtain(m_roomId);
    if (!m_room) {
      NYX_CHECK_FAILED("(nullptr == m_room)");
      return kWrongStatus;
    }
    m_room->setListener(this);
  }
  // Joining twice is not an error: a working room returns 0 before the modules, the options or the
  // list of published videos are touched.
  if (m_room->isWorking()) {
    RTLOG_F(LS_INFO) << "room is joinned. userId=" << user.userId
                     << ",name=" << user.userName;
    return 0;
  }
  // leave sets the module pointers to null, so a rejoin fetches them and installs the listener
  // again. A module that cannot be had does not fail the join; the operations that need it check
  // for null themselves.
  if (!m_userManager) {
    m_userManager = vexo::nyx::IMUserManager::getUserManager(m_room);
    if (m_userManager)
      m_userManager->setListener(this);
  }
  if (!m_audio) {
    m_audio = vexo::nyx::IMAudio::getAudio(m_room);
    if (m_audio)
      m_audio->setListener(this);
  }
  if (!m_video) {
    m_video = vexo::nyx::IMVideo::getVideo(m_room);
    if (m_video)
      m_video->setListener(this);
  }
  // m_useScreen is false unless a subclass sets it, and it must do so before join. Otherwise
  // m_screen stays null and the screen notifications below do nothing.
  if (m_useScreen) {
    m_screen = vexo::nyx::IMScreen::getScreen(m_room);
    if (m_screen)
      m_screen->setListener(this);
  }
  // Device ids from an earlier session must not be matched to users of the new one by
  // getPublishedVID.
  m_publishedVideos.clear();
  m_room->setOption(kRoomOptionAudioCodec, std::string("opus"));
  const int rv = m_room->join(user, password, nullptr);
  if (rv != 0) {
    RTLOG_F(LS_ERROR) << "join failed, ret=" << rv;
    // Takes down the modules fetched above, so that the next join starts afresh. The caller gets
    // the error of the join, not the result of this leave.
    leave(0);
  }
  return rv;
}

void SimpleRoom::onJoinResult(vexo::nyx::Result result) {
  RTLOG_F(LS_INFO) << "result:" << result << " this=" << this;
  // A failed join only gets logged here. The modules stay in place, and the next join reuses them
  // because it fetches only those that are null.
  if (result != 0) {
    RTLOG_F(LS_ERROR) << "result:" << result;
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The modules are tested again because leave may have run between the join request and this
  // event.
  if (m_openAudio && m_audio)
    m_audio->openMicrophone();
  if (m_openVideo && m_video)
    m_video->publishLocalCamera();
}

int SimpleRoom::leave(int reason) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_room)
    return 0;
  RTLOG_F(LS_INFO) << "reason=" << reason << " this=" << this;
  // Each listener is removed before its pointer is dropped, because afterwards there is no way
  // left to reach the module and stop its events to this object.
  if (m_video) {
    m_video->setListener(nullptr);
    m_video = nullptr;
  }
  if (m_audio) {
    m_audio->setListener(nullptr);
    m_audio = nullptr;
  }
  if (m_screen) {
    m_screen->setListener(nullptr);
    m_screen = nullptr;
  }
  if (m_userManager) {
    m_userManager->setListener(nullptr);
    m_userManager = nullptr;
  }
  m_publishedVid.clear();
  m_publishedVideos.clear();
  // The video module no longer reports to this object, so the subscription results these tasks
  // wait for would not arrive.
  clearTasks();
  return m_room->leave(reason);
}

void SimpleRoom::onLeaveIndication(vexo::nyx::Result reason,
                                   const vexo::UserId& fromId) {
  RTLOG_F(LS_INFO) << "reason=" << reason << ",fromId=" << fromId
                   << " this=" << this;
  // A leave that comes from the room runs the same cleanup as a local one, so join can be called
  // again afterwards.
  leave(reason);
}

void SimpleRoom::onConnectionStatus(vexo::nyx::ConnectionStatus) {}

// --- the microphone

int SimpleRoom::publishMicrophone() {
  RTLOG_F(LS_INFO) << "this=" << this;
  // isWorking takes and releases m_lock by itself, so another thread may call leave before the
  // lock below is taken. That is why m_audio is checked again further down; previewCamera and
  // publishCamera check m_video for the same reason.
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_acapturer) {
    m_acapturer->enable(true);
  } else if (vexo::nyx::FakeAudioCapturer* shared =
                 vexo::nyx::FakeAudioCapturer::Instance()) {
    // The application-fed microphone may still be selected by someone
    // before: the device is what this room opens.
    shared->enable(false);
  }
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr == m_audio)");
    return kWrongStatus;
  }
  return m_audio->openMicrophone();
}

int SimpleRoom::unpublishMicrophone() {
  RTLOG_F(LS_INFO) << "this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_audio) {
    NYX_CHECK_FAILED("(nullptr == m_audio)");
    return kWrongStatus;
  }
  return m_audio->closeMicrophone();
}

// --- the camera

vexo::nyx::Camera SimpleRoom::getLocalCamera() {
  // Every failure here gives a default record, and callers recognise it by its empty id rather
  // than by an error code.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_video) {
    RTLOG_F(LS_WARNING) << "m_video is empty.";
    return vexo::nyx::Camera();
  }
  vexo::nyx::ICameraDevice* device = m_video->getCameraDevice();
  if (!device) {
    RTLOG_F(LS_WARNING) << "getCameraDevice failed.";
    return vexo::nyx::Camera();
  }
  vexo::nyx::Camera camera = device->getDefaultCamera();
  if (camera.id.empty()) {
    RTLOG_F(LS_WARNING) << "getDefaultCamera failed, no available camera.";
    return vexo::nyx::Camera();
  }
  return camera;
}

vexo::nyx::Camera SimpleRoom::getPublishCamera() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An application capturer has no device behind it, so a record with a fixed id stands for it.
  // That id also ends up in m_publishedVid. No stream options are set on this path; the callers
  // add them when m_videoParams is valid.
  if (m_vcapturer) {
    vexo::nyx::Camera camera;
    camera.id = "fakeCameraId";
    camera.name = "fake Camera";
    return camera;
  }
  // When there is no camera the options are set on an empty record, which does no harm because the
  // callers refuse an empty id.
  vexo::nyx::Camera camera = getLocalCamera();
  camera.publishOptions.setStreamOptions(vexo::nyx::stream_main, kMainStream,
                                         vexo::nyx::codec_h264);
  return camera;
}

int SimpleRoom::previewCamera(vexo::nyx::IVideoRender* render) {
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RTLOG_F(LS_INFO) << "render:" << render << ",usedFake:" << usedFakeVideo()
                   << " this=" << this;
  vexo::nyx::Camera camera = getPublishCamera();
  if (camera.id.empty()) {
    NYX_CHECK_FAILED("!publishCam.isValid()");
    return kNotFound;
  }
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  if (m_videoParams.isValid())
    camera.publishOptions.setStreamOptions(vexo::nyx::stream_main,
                                           m_videoParams, vexo::nyx::codec_h264);
  // The cast makes the argument const and so selects the overload that takes a const Camera;
  // camera itself is not const because its options were just changed.
  const int rv = m_vcapturer
                     ? m_video->previewLocalCamera(camera, m_vcapturer, render)
                     : m_video->previewLocalCamera(
                           static_cast<const vexo::nyx::Camera&>(camera),
                           render);
  // A preview is recorded too, so getPublishedVID can resolve the own user before anything is
  // published. On failure the earlier id stays.
  if (rv == 0)
    m_publishedVid = camera.id;
  return rv;
}

int SimpleRoom::unpreviewCamera() {
  RTLOG_F(LS_INFO) << "this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  // m_publishedVid is kept, since the same camera may still be published; in this class only
  // unpublishCamera and leave clear it.
  return m_video->unpreviewLocalCamera();
}

int SimpleRoom::publishCamera() {
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  RTLOG_F(LS_INFO) << "usedFake:" << usedFakeVideo() << " this=" << this;
  vexo::nyx::Camera camera = getPublishCamera();
  if (camera.id.empty()) {
    NYX_CHECK_FAILED("!publishCam.isValid()");
    return kNotFound;
  }
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  if (m_videoParams.isValid())
    camera.publishOptions.setStreamOptions(vexo::nyx::stream_main,
                                           m_videoParams, vexo::nyx::codec_h264);
  const int rv =
      m_vcapturer
          ? m_video->publishLocalCamera(camera, m_vcapturer)
          : m_video->publishLocalCamera(
                static_cast<const vexo::nyx::Camera&>(camera));
  if (rv == 0)
    m_publishedVid = camera.id;
  return rv;
}

int SimpleRoom::unpublishCamera() {
  RTLOG_F(LS_INFO) << "this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Cleared before the module check, so the own video stops being found even when the call below
  // is refused or fails.
  m_publishedVid.clear();
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  return m_video->unpublishLocalCamera();
}

int SimpleRoom::switchCamera() {
  RTLOG_F(LS_INFO) << "this=" << this;
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  std::vector<vexo::nyx::Camera> cameras;
  vexo::nyx::Camera current;
  // The braces limit m_lock to reading the state; the switch itself runs without it, and the lock
  // is taken again to store the new id.
  vexo::nyx::IMVideo* video = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    video = m_video;
    // Without a video module or device the camera list stays empty, and the size check below
    // returns. Past that check video is therefore not null.
    vexo::nyx::ICameraDevice* device = video ? video->getCameraDevice() : nullptr;
    if (device) {
      device->getLocalCameras(cameras);
      current = device->getDefaultCamera();
    }
  }
  // Having nothing to switch to counts as success. The test refuses one camera as well as none.
  if (cameras.size() < 2) {
    RTLOG_F(LS_INFO) << "less than one camera, cann't switch camera.";
    return 0;
  }
  std::string target;
  // With cameras A, B, C and B as the default, i is 1 and the target is C. With C as the default
  // there is no next entry, so the inner loop takes the first id that differs, which is A.
  for (size_t i = 0; i < cameras.size(); ++i) {
    if (cameras[i].id != current.id)
      continue;
    if (i + 1 < cameras.size()) {
      target = cameras[i + 1].id;
    } else {
      for (const vexo::nyx::Camera& camera : cameras) {
        if (camera.id != current.id) {
          target = camera.id;
          break;
        }
      }
    }
    break;
  }
  // Still empty when the default camera is not in the list, or when it is the last entry and all
  // the others carry the same id.
  if (target.empty()) {
    RTLOG_F(LS_WARNING) << "switch2Id is empty. cann't switch camera.";
    return 0;
  }
  const int rv = video->switchLocalCamera(current.id, target);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "switchLocalCamera failed. ret=" << rv;
    return rv;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_publishedVid = target;
  return rv;
}

// --- renders of participants

std::string SimpleRoom::getPublishedVID(const std::string& userId) {
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return std::string();
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Without a user manager selfId is empty and an empty userId would match it; attachRender and
  // detachRender reject an empty userId before they get here.
  const std::string selfId =
      m_userManager ? m_userManager->getSelfUserId() : std::string();
  if (userId == selfId)
    return m_publishedVid;
  if (!m_video)
    return std::string();
  // This class only reads and clears m_publishedVideos, so a remote video is found once a subclass
  // has added its id. If a user owns several, the one added first wins.
  for (const std::string& deviceId : m_publishedVideos) {
    if (m_video->getOwnerId(deviceId) == userId)
      return deviceId;
  }
  return std::string();
}

int SimpleRoom::attachRender(const std::string& userId,
                             vexo::nyx::IVideoRender* render) {
  RTLOG_F(LS_INFO) << "userId=" << userId << ",render=" << render
                   << " this=" << this;
  int rv = InputStringArgValid(userId);
  if (rv == 0)
    rv = InputPointArgValid(render);
  if (rv != 0) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return rv;
  }
  if (!isWorking()) {
    NYX_CHECK_FAILED("!isWorking()");
    return kWrongStatus;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // getPublishedVID is virtual and runs with m_lock held, so an override must not take a subclass
  // lock that is ordered before m_lock.
  const std::string deviceId = getPublishedVID(userId);
  if (deviceId.empty()) {
    NYX_CHECK_FAILED("(RT_FAILED(InputStringArgValid(deviceId)))");
    return kIllegalArgument;
  }
  if (!m_video) {
    NYX_CHECK_FAILED("(nullptr == m_video)");
    return kWrongStatus;
  }
  // The own video needs no subscription, so its render is attached at once and no task is filed.
  if (m_video->isSelfDevice(deviceId))
    return m_video->attachRender(deviceId, render);
  // The task is filed under the same hold of m_lock as the request. takeTask needs that lock, so a
  // result handled on another thread cannot look for the task before it is in the list.
  rv = m_video->subscribe(deviceId);
  if (rv == 0)
    addTask(new Task_AttachRender(deviceId, render));
  return rv;
}

void SimpleRoom::onSubscribeResult(int result, const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",id=" << deviceId
                   << " this=" << this;
  // The task is taken out whatever the result, so a failed subscription also forgets its render
  // and attachRender has to be called again.
  Task* task = takeTask(kTaskAttachRender, deviceId);
  // A missing task is normal: subscriptions started by the publish notifications file none, and
  // microphone results come through here too.
  if (result != 0 || !task) {
    RTLOG_F(LS_WARNING) << "sub but no render. fromId:" << deviceId;
  } else {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_video)
      m_video->attachRender(deviceId,
                            static_cast<Task_AttachRender*>(task)->render);
  }
  // The task is owned here since takeTask; deleting null does nothing. The render it points to is
  // not owned and stays with the application.
  delete task;
}

int SimpleRoom::detachRender(const std::string& userId) {
  RTLOG_F(LS_INFO) << "userId=" << userId << " this=" << this;
  if (InputStringArgValid(userId) != 0) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An unknown user gives an empty device id, which detachUnsubVideo refuses with
  // kIllegalArgument.
  return detachUnsubVideo(getPublishedVID(userId));
}

int SimpleRoom::detachUnsubVideo(const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << " this=" << this;
  if (InputStringArgValid(deviceId) != 0) {
    NYX_CHECK_FAILED("(RT_FAILED(rv))");
    return kIllegalArgument;
  }
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Removes a render that still waits for its subscription, so that a late result does not attach
  // it after the detach.
  delete takeTask(kTaskAttachRender, deviceId);
  // Without a video module there is nothing attached or subscribed.
  if (!m_video)
    return 0;
  m_video->detachRender(deviceId);
  // The own camera was attached without subscribing, so only a remote camera with a subscription
  // is unsubscribed.
  if (!m_video->isSelfDevice(deviceId) && m_video->isCameraSubscribed(deviceId))
    m_video->unsubscribe(deviceId);
  return 0;
}

// --- publications of others

void SimpleRoom::onPublishCameraNotify(const vexo::nyx::Camera& camera) {
  if (!m_autoSubscribe)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Subscribes without a render. attachRender can supply one later; it subscribes again and files
  // the task that carries the render.
  if (m_video && !m_video->isSelfDevice(camera.id))
    m_video->subscribe(camera.id);
}

void SimpleRoom::onUnpublishCameraNotify(const vexo::nyx::Camera& camera) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // detachUnsubVideo takes m_lock a second time, which the recursive mutex allows. It detaches the
  // render before it ends the subscription.
  if (m_video && m_video->isCameraSubscribed(camera.id))
    detachUnsubVideo(camera.id);
}

void SimpleRoom::onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) {
  if (!m_autoSubscribe)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_screen && !m_screen->isSelfDevice(screen.id))
    m_screen->subscribe(screen.id);
}

void SimpleRoom::onUnpublishScreenNotify(
    const vexo::nyx::ScreenWindow& screen) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Only the subscription is ended: renders in this class are attached through the video module,
  // so a screen has none to detach.
  if (m_screen && m_screen->isScreenSubscribed(screen.id))
    m_screen->unsubscribe(screen.id);
}

// --- options and tasks

int SimpleRoom::setOption(int option, const std::string& value) {
  RTLOG_F(LS_INFO) << "option=" << option << ",value=" << value
                   << " this=" << this;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Fails only before the first join has obtained the room; after leave the room is still there
  // and takes options.
  if (!m_room) {
    NYX_CHECK_FAILED("(nullptr == m_room)");
    return kWrongStatus;
  }
  return m_room->setOption(option, value);
}

std::string SimpleRoom::getOption(int option) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // An empty string is also the answer when no room has been obtained, so it does not prove that
  // the option is unset.
  return m_room ? m_room->getOption(option) : std::string();
}

bool SimpleRoom::usedFakeVideo() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_vcapturer != nullptr;
}

bool SimpleRoom::usedFakeAudio() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_acapturer != nullptr;
}

void SimpleRoom::addTask(Task* task) {
  if (!task)
    return;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Tasks are kept in the order they were added, and takeTask searches from the front. Two renders
  // waiting for the same device are thus served oldest first, one for each result.
  m_tasks.push_back(task);
}

SimpleRoom::Task* SimpleRoom::takeTask(int type, const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
    if ((*it)->type == type && (*it)->id == deviceId) {
      // The pointer is copied out first because erase invalidates the iterator. From here on the
      // caller must delete the task.
      Task* task = *it;
      m_tasks.erase(it);
      return task;
    }
  }
  return nullptr;
}

void SimpleRoom::clearTasks() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // Task has a virtual destructor, so tasks of the kinds that subclasses add are destroyed
  // properly through the base pointer.
  for (Task* task : m_tasks)
    delete task;
  m_tasks.clear();
}

bool SimpleRoom::hasPublishedVideo(const std::string& deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  for (const std::string& id : m_publishedVideos) {
    if (id == deviceId)
      return true;
  }
  return false;
}

// --- events left to the subclasses

void SimpleRoom::onUserJoinNotify(const vexo::nyx::User&) {}
// The empty bodies let a subclass override just the events it needs.
void SimpleRoom::onUserLeaveNotify(int, const vexo::nyx::User&) {}
void SimpleRoom::onUserLeaveNotify(const vexo::nyx::User&) {}
void SimpleRoom::onUserUpdateNotify(const vexo::nyx::User&) {}
void SimpleRoom::onUserStatusNotify(vexo::nyx::UserStatus,
                                    const vexo::UserId&) {}
void SimpleRoom::onUserDataNotify(const vexo::String&, const vexo::UserId&) {}

void SimpleRoom::onMicrophoneStatusNotify(vexo::nyx::DeviceStatus,
                                          const std::string&) {}
void SimpleRoom::onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo&) {}
void SimpleRoom::onOpenMicrophoneResult(int) {}
void SimpleRoom::onCloseMicrophoneResult(int) {}
void SimpleRoom::onSubscribeMicrophoneResult(int result,
                                             const std::string& userId) {
  // The user id takes the place of the device id, so a task is found only if it was filed under
  // that same string.
  onSubscribeResult(result, userId);
}
void SimpleRoom::onUnsubscribeMicrophoneResult(int, const std::string&) {}

void SimpleRoom::onCameraStatusNotify(vexo::nyx::DeviceStatus,
                                      const std::string&) {}
void SimpleRoom::onCameraDataNotify(int, const std::string&,
                                    const std::string&) {}
void SimpleRoom::onUnsubscribeResult(int, const std::string&) {}
void SimpleRoom::onPublishLocalResult(int, const std::string&) {}
void SimpleRoom::onUnpublishLocalResult(int, const std::string&) {}

void SimpleRoom::onScreenStatusNotify(vexo::nyx::DeviceStatus,
                                      const std::string&) {}
void SimpleRoom::onScreenDataNotify(int, const std::string&,
                                    const std::string&) {}
void SimpleRoom::onPublishScreenResult(int, const std::string&) {}
void SimpleRoom::onUnpublishScreenResult(int, const std::string&) {}

}  // namespace rtcimp
