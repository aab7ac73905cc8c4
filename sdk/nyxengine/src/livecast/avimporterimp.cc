/*
 * Feeds an application's own audio and video into a room. enableAudio and enableVideo prepare a
 * module and a capturer, the join result opens the microphone and publishes the camera, and the
 * input calls hand frames to the capturers; failures of these steps return as onErrorNotify codes.
 * m_lock guards the room, modules and capturers, while the application is called without it. A
 * second lock pairs obtain with release, so that the last holder closes the importer. The engine's
 * uninit closes the importers first and destroys the registry last.
 */
#include "src/livecast/avimporterimp.h"

#include <vector>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

// The codes the importer reports through onErrorNotify.
constexpr int kConnectionFailed = 1016;
// This code and the next are each sent from two places: at once when the call in onJoinResult
// fails, and later when the module's own result notice carries an error.
constexpr int kPublishCameraFailed = 1080;
constexpr int kOpenMicrophoneFailed = 1081;
constexpr int kLeftByRoom = 1082;

// Counting holders and taking the last one's importer out of the registry
// are one step, so that an obtain on another thread cannot hand out an
// importer that its last holder is closing.
std::mutex g_holdersLock;

// 0 when the capturer is there, else 1008 with the failed check logged.
int CheckCapturer(const void* capturer, const char* operation) {
  // The capturers are null until audio or video is enabled with a room at hand, and again after a
  // leave, so frames fed outside that span are refused here.
  const int rv = InputPointArgValid(capturer);
  if (rv != 0) {
    RTLOG(LS_ERROR) << "rtcimp::AVImporterImp::" << operation
                    << ": Failed: (RT_FAILED(rv))";
  }
  return rv;
}

}  // namespace

AVImporterImp::AVImporterImp(const std::string& roomId)
    : m_roomId(roomId), m_room(vexo::nyx::IRoom::obtain(roomId)) {
  RTLOG_F(LS_INFO) << "roomId:" << roomId
                   << ",m_room=" << static_cast<const void*>(m_room)
                   << " this=" << static_cast<const void*>(this);
}

// The room is given back by close(), not here.
AVImporterImp::~AVImporterImp() {
  RTLOG_F(LS_INFO) << "m_room=" << static_cast<const void*>(m_room);
}

int AVImporterImp::release() {
  // With two holders the first release takes the count to 1 and gives up one reference; the second
  // reaches 0 and closes. Release() has to come last, as it may delete the object.
  if (AVImporterManager::dropHolder(this))
    close();
  return Release();
}

void AVImporterImp::close() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_room)
      return;
    // Needs m_room still set, both to get past its own check and to leave the room itself; it
    // takes m_lock a second time, which the recursive mutex allows.
    leave(0);
    m_room->release();
    m_room = nullptr;
    m_roomId.clear();
  }
  // Outside m_lock: this waits for a notice under way on another thread,
  // whose listener may feed the importer.
  m_sink.set(nullptr);
}

int AVImporterImp::setListener(vexo::nyx::IAVImporter::IListener* sink) {
  RTLOG_F(LS_INFO) << "m_sink=" << static_cast<const void*>(m_sink.get())
                   << ",sink=" << static_cast<const void*>(sink);
  // Outside m_lock, as in close(): replacing the sink can wait for a notice under way.
  m_sink.set(sink);
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  // The importer becomes the room's listener whatever the sink is, so the room's notices arrive
  // here even with a null one.
  if (m_room)
    m_room->setListener(static_cast<vexo::nyx::IRoom::IListener*>(this));
  return 0;
}

const std::string& AVImporterImp::getRoomId() {
  return m_roomId;
}

int AVImporterImp::join(const vexo::nyx::User& user) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_room) {
    // Closed, or obtained while the engine did not work.
    RTLOG_F(LS_ERROR) << "no room. this=" << static_cast<const void*>(this);
    return 1015;
  }
  if (m_room->isWorking()) {
    RTLOG_F(LS_INFO) << "room is joinned. userId=" << user.userId
                     << ",name=" << user.userName
                     << " this=" << static_cast<const void*>(this);
    return 0;
  }
  RTLOG_F(LS_INFO) << "userId=" << user.userId << ",name=" << user.userName;
  // Set ahead of the join, because onJoinResult publishes the camera with these values.
  m_camera.id = user.userId;
  m_camera.name = user.userName;
  return m_room->join(user, "", nullptr);
}

int AVImporterImp::enableAudio(bool enable) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (enable == m_audioEnabled)
    return 0;
  RTLOG_F(LS_INFO) << "enable=" << enable;
  if (!m_room)
    return 0;
  m_audioEnabled = enable;
  setUpAudio();
  // Before the room works the flag and the set-up are enough: onJoinResult opens the microphone
  // from them. In a working room the switch takes effect at once.
  if (m_audio && m_room->isWorking()) {
    if (enable)
      m_audio->openMicrophone();
    else
      m_audio->closeMicrophone();
  }
  return 0;
}

int AVImporterImp::enableVideo(bool enable) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (enable == m_videoEnabled)
    return 0;
  RTLOG_F(LS_INFO) << "enable=" << enable;
  if (!m_room)
    return 0;
  m_videoEnabled = enable;
  setUpVideo();
  if (m_video && m_room->isWorking()) {
    // Publishing needs the capturer; unpublishing goes by the camera's id, which join() made equal
    // to the user's id.
    const int ret = enable && m_fakeCamera
                        ? m_video->publishLocalCamera(m_camera, m_fakeCamera)
                        : m_video->unpublishLocalCamera(m_camera.id);
    if (ret != 0)
      RTLOG_F(LS_ERROR) << "pub or unpub LocalCamera failed. ret=" << ret;
  }
  return 0;
}

void AVImporterImp::setUpAudio() {
  if (!m_audio) {
    m_audio = vexo::nyx::IMAudio::getAudio(m_room);
    if (m_audio)
      m_audio->setListener(this);
  }
  // Taken from Instance() and switched on here; leave() switches it off and forgets the pointer
  // without destroying it, unlike the camera, which the importer creates and destroys.
  if (!m_fakeMicrophone) {
    m_fakeMicrophone = vexo::nyx::FakeAudioCapturer::Instance();
    if (m_fakeMicrophone)
      m_fakeMicrophone->enable(true);
  }
}

void AVImporterImp::setUpVideo() {
  if (!m_video) {
    m_video = vexo::nyx::IMVideo::getVideo(m_room);
    if (m_video)
      m_video->setListener(this);
  }
  if (!m_fakeCamera) {
    m_fakeCamera = vexo::nyx::FakeVideoCapturer::Create(
        nullptr, vexo::nyx::FOURCC_H264, false);
  }
}

bool AVImporterImp::isWorking() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_room && m_room->isWorking();
}

int AVImporterImp::audio_inputPCMFrame(uint64_t timestamp,
                                       int32_t sampleRate,
                                       int32_t channels,
                                       const void* data,
                                       uint32_t length) {
  // Held for the whole call, so that a leave on another thread cannot drop the capturer while a
  // frame is going in. The other input operations do the same.
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (const int rv = CheckCapturer(m_fakeMicrophone, "audio_inputPCMFrame"))
    return rv;
  return m_fakeMicrophone->inputCapturedFrame(timestamp, sampleRate, channels,
                                              data, length);
}

int AVImporterImp::audio_inputAACFrame(uint64_t timestamp,
                                       int32_t sampleRate,
                                       int32_t channels,
                                       const void* data,
                                       uint32_t length,
                                       int32_t samples) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (const int rv = CheckCapturer(m_fakeMicrophone, "audio_inputAACFrame"))
    return rv;
  return m_fakeMicrophone->inputAACFrame(timestamp, sampleRate, channels, data,
                                         length, samples);
}

int AVImporterImp::video_inputRAWFrame(uint64_t timestamp,
                                       vexo::nyx::FourCC fourCC,
                                       int32_t width,
                                       int32_t height,
                                       const uint8_t* data,
                                       int32_t length,
                                       int32_t rotation,
                                       bool keepFrame) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (const int rv = CheckCapturer(m_fakeCamera, "video_inputRAWFrame"))
    return rv;
  // A negative length would reach the capturer as a huge unsigned one.
  if (length < 0)
    return kIllegalArgument;
  return m_fakeCamera->inputCapturedFrame(timestamp, fourCC, width, height,
                                          data, static_cast<uint32_t>(length),
                                          rotation, keepFrame);
}

int AVImporterImp::video_input264Frame(uint64_t timestamp,
                                       int32_t width,
                                       int32_t height,
                                       const uint8_t* data,
                                       int32_t length) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (const int rv = CheckCapturer(m_fakeCamera, "video_input264Frame"))
    return rv;
  // Cast to uint32_t, a length of -1 would become 4294967295.
  if (length < 0)
    return kIllegalArgument;
  return m_fakeCamera->inputEncodedFrame(timestamp, width, height, data,
                                         static_cast<uint32_t>(length));
}

void AVImporterImp::onJoinResult(vexo::nyx::Result result) {
  // The listener may release the importer from inside its notice; what
  // follows the notice still runs on a live importer.
  const rtcbase::scoped_refptr<AVImporterImp> self(this);
  // The listener hears the join result ahead of an onErrorNotify from the steps below, and without
  // m_lock, so it may wait for a feeding thread.
  m_sink.call([result](vexo::nyx::IAVImporter::IListener* sink) {
    sink->onJoinResult(result);
  });
  if (result != 0) {
    RTLOG_F(LS_ERROR) << "result:" << result;
    return;
  }
  // Reported once the lock is given back.
  std::vector<int> failures;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The notice above may have led to a close.
    if (!m_room)
      return;
    // A leave dropped the modules and capturers while the flags stayed
    // set: what is enabled is set up again for the new participation.
    if (m_audioEnabled)
      setUpAudio();
    if (m_videoEnabled)
      setUpVideo();
    if (m_audioEnabled && m_fakeMicrophone && m_audio) {
      const int ret = m_audio->openMicrophone();
      if (ret != 0) {
        RTLOG_F(LS_ERROR) << "openMicrophone failed. ret=" << ret;
        failures.push_back(kOpenMicrophoneFailed);
      }
    }
    // A microphone that failed does not hold the camera back: with both failing, the application
    // gets 1081, then 1080.
    if (m_videoEnabled && m_fakeCamera && m_video) {
      const int ret = m_video->publishLocalCamera(m_camera, m_fakeCamera);
      if (ret != 0) {
        RTLOG_F(LS_ERROR) << "publishLocalCamera failed. ret=" << ret;
        failures.push_back(kPublishCameraFailed);
      }
    }
  }
  for (int code : failures)
    notifyError(code);
}

void AVImporterImp::onLeaveIndication(vexo::nyx::Result reason,
                                      const vexo::UserId& fromId) {
  RTLOG_F(LS_INFO) << "reason=" << reason << ",fromId=" << fromId;
  // Leaving first means that the listener finds the modules and capturers already dropped when it
  // gets the notice. The room object is kept, so the application may call join() again.
  leave(reason);
  notifyError(kLeftByRoom);
}

void AVImporterImp::onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  RTLOG_F(LS_INFO) << "status=" << status;
  if (status == vexo::nyx::cs_connection_failed)
    notifyError(kConnectionFailed);
}

void AVImporterImp::onOpenMicrophoneResult(int result) {
  RTLOG_F(LS_INFO) << "result=" << result;
  if (result != 0)
    notifyError(kOpenMicrophoneFailed);
}

void AVImporterImp::onPublishLocalResult(int result,
                                         const std::string& fromId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",fromId=" << fromId;
  if (result != 0)
    notifyError(kPublishCameraFailed);
}

int AVImporterImp::leave(int reason) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_room)
    return 0;
  RTLOG_F(LS_INFO) << "reason=" << reason;
  // Each module loses its listener before the pointer is dropped, so it is not left reporting to
  // an importer that has let go of it.
  if (m_video) {
    m_video->setListener(nullptr);
    m_video = nullptr;
  }
  if (m_fakeCamera) {
    vexo::nyx::FakeVideoCapturer::Destroy(m_fakeCamera);
    m_fakeCamera = nullptr;
  }
  if (m_audio) {
    m_audio->setListener(nullptr);
    m_audio = nullptr;
  }
  if (m_fakeMicrophone) {
    m_fakeMicrophone->enable(false);
    m_fakeMicrophone = nullptr;
  }
  return m_room->leave(reason);
}

void AVImporterImp::notifyError(int code) {
  // An application that tears down on an error releases the importer from
  // inside the notice: the importer, and the guard the notice runs under,
  // live until the notice has returned (that release counts this
  // reference among those left).
  const rtcbase::scoped_refptr<AVImporterImp> self(this);
  m_sink.call([code](vexo::nyx::IAVImporter::IListener* sink) {
    sink->onErrorNotify(code);
  });
}

// Holders count the application's obtains, apart from references, which the registry and a running
// notice can hold too. Two obtains of one room id return the same importer with two holders, and
// each needs its own release().
AVImporterImp* AVImporterManager::obtainHolder(const std::string& roomId) {
  std::lock_guard<std::mutex> lock(g_holdersLock);
  AVImporterImp* importer = Instance()->obtain(roomId);
  importer->addHolder();
  importer->AddRef();
  return importer;
}

// Returns with the holder lock given back, so that the caller's close() runs outside it: close()
// waits for a running notice, whose listener may itself obtain or release an importer.
bool AVImporterManager::dropHolder(AVImporterImp* importer) {
  std::lock_guard<std::mutex> lock(g_holdersLock);
  if (importer->dropHolder() > 0)
    return false;
  // Closed by the engine's uninit already when it is no longer registered;
  // closing again does nothing then.
  if (AVImporterManager* manager = Existing())
    manager->detach(importer);
  return true;
}

void AVImporterManager::setEngineListener(
    vexo::nyx::IAVImporter::EngineListener* listener) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_engineListener = listener;
}

void AVImporterManager::onInitResult(vexo::nyx::Result result) {
  vexo::nyx::IAVImporter::EngineListener* listener = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    listener = m_engineListener;
    // Cleared as it is taken: one setEngineListener serves one result. The call below is made
    // without m_lock, so the listener may set another engine listener from inside it.
    m_engineListener = nullptr;
  }
  if (listener)
    listener->onInitResult(result);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

int IAVImporter::initEngine(EngineListener* listener,
                            const std::string& serverUrl,
                            const std::string& accessKey,
                            const std::string& secretKey) {
  rtcimp::AVImporterManager* manager = rtcimp::AVImporterManager::Instance();
  // Set before init(), so that a result reported from inside that call already finds it.
  manager->setEngineListener(listener);
  return INYXEngine::Instance()->init(manager, serverUrl, accessKey, secretKey);
}

int IAVImporter::uninitEngine() {
  if (rtcimp::AVImporterManager* manager =
          rtcimp::AVImporterManager::Existing()) {
    // The importers leave their rooms and give them back before the engine is shut down.
    // Existing() avoids making a registry just to clear it.
    manager->clearAll();
  }
  // The engine may still hold the registry as its listener until its
  // uninit returns.
  const int result = INYXEngine::Instance()->uninit();
  rtcimp::AVImporterManager::Destroy();
  return result;
}

bool IAVImporter::isEngineWorking() {
  return INYXEngine::Instance()->isWorking();
}

IAVImporter* IAVImporter::obtain(const std::string& roomId) {
  // A rejected id returns null before the registry is touched, so no importer is made for it.
  if (rtcimp::InputStringArgValid(roomId) != 0) {
    RTLOG(LS_ERROR) << "vexo::nyx::IAVImporter::obtain"
                    << " Failed: "
                    << "rtcimp::InputStringArgValid(roomId)";
    return nullptr;
  }
  return rtcimp::AVImporterManager::obtainHolder(roomId);
}

}  // namespace nyx
}  // namespace vexo
