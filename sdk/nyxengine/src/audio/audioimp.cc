#include "src/audio/audioimp.h"

#include "src/audio/audiodeviceimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

namespace {

using vexo::nyx::DeviceStatus;

constexpr int kLogInfo = 2;
constexpr int kLogRefusal = 3;
constexpr int kNotBuilt = 1004;
constexpr int kNotFound = 1011;
constexpr int kWrongStatus = 1015;

}  // namespace

AudioImp::AudioImp() {
  RTLOG_F(LS_INFO) << "rtcimp::AudioImp::AudioImp";
  ModuleCallLog::Record("AudioImp::AudioImp");
}

AudioImp::~AudioImp() {
  RTLOG_F(LS_INFO) << "rtcimp::AudioImp::~AudioImp";
  ModuleCallLog::Record("AudioImp::~AudioImp");
  rtcbase::scoped_refptr<StreamSession> session;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_listener = nullptr;
    ++m_listenerGeneration;
    session = m_streamSession;
    m_streamSession = nullptr;
  }
  m_room = nullptr;
  if (session)
    session->setAudioSink(nullptr);
}

// --- binding
// ------------------------------------------------------------------

void AudioImp::Init(RoomImp* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    AudioDeviceImp* audioDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("AudioImp::Init");
  m_audioDevice = audioDeviceImp;
  HoldStreamSession(streamSession);
  initRoomModule(room, workThread, signalThread);
}

void AudioImp::UnInit() {
  ModuleCallLog::Record("AudioImp::UnInit");
  rtcbase::scoped_refptr<StreamSession> session;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    session = m_streamSession;
    m_streamSession = nullptr;
  }
  if (session)
    session->setAudioSink(nullptr);
  uninitRoomModule();
}

void AudioImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("AudioImp::SetStreamSession");
  HoldStreamSession(streamSession);
}

void AudioImp::HoldStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_streamSession = streamSession;
  }
  // The previous session keeps the sink: it may still report what it had
  // queued, and the module outlives every session of its room.
  if (streamSession)
    streamSession->setAudioSink(this);
}

rtcbase::scoped_refptr<StreamSession> AudioImp::streamSession() const {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  return m_streamSession;
}

void AudioImp::setAutoSubscribe(bool autoSubscribe) {
  m_autoSubscribe = autoSubscribe;
}

int AudioImp::setListener(IListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  RTLOG_F(LS_INFO) << "audio m_listener=" << static_cast<void*>(m_listener)
                   << ",listener=" << static_cast<void*>(listener);
  m_listener = listener;
  ++m_listenerGeneration;
  return 0;
}

// --- operation log
// ------------------------------------------------------------

void AudioImp::Record(const char* operation,
                      const std::string& detail,
                      int level) {
  if (level == kLogInfo && !detail.empty())
    RTLOG_F(LS_INFO) << detail;
  RoomImp* room = m_room;
  if (room) {
    room->createLogPduMsg(
        std::string("rtcimp::AudioImp::") + operation + ":" + detail, level, 0);
  }
}

int AudioImp::Refuse(const char* operation,
                     const std::string& detail,
                     int code) {
  RTLOG_F(LS_ERROR) << detail;
  Record(operation, detail, kLogRefusal);
  return code;
}

MediaId AudioImp::OwnMicrophoneId(const vexo::nyx::Microphone& resource) {
  return MediaId(getSelfUserId(), resource.id, MediaId::kAudio);
}

bool AudioImp::HasLocalMicrophone(const vexo::nyx::Microphone& resource) {
  return !resource.id.empty() && m_audioDevice &&
         m_audioDevice->GetLocalMicrophoneCount() != 0;
}

// --- the own microphone
// -------------------------------------------------------

int AudioImp::openMicrophone() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("openMicrophone", "", kLogInfo);
  if (!m_audioDevice)
    return Refuse("openMicrophone", "Not found any microphone device.",
                  kNotFound);
  vexo::nyx::Microphone resource = m_audioDevice->GetLocalMicrophoneResource();
  if (!HasLocalMicrophone(resource)) {
    m_audioDevice->LoadAudioDevice(getSelfUserId());
    resource = m_audioDevice->GetLocalMicrophoneResource();
  }
  if (resource.id.empty())
    return Refuse("openMicrophone", "Not found any microphone device.",
                  kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("openMicrophone", "Stream session is null.", kWrongStatus);
  // Whether it is published already is the session's to judge: it refuses
  // a medium it publishes.
  return session->publishMedia(OwnMicrophoneId(resource));
}

int AudioImp::closeMicrophone() {
  Record("closeMicrophone", "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (!HasLocalMicrophone(resource))
    return Refuse("closeMicrophone", "Microphone id is empty", kNotFound);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse("closeMicrophone", "Stream session is null.", kWrongStatus);
  const MediaId id = OwnMicrophoneId(resource);
  if (resource.status == vexo::nyx::ds_muted) {
    Record("closeMicrophone", "unmute mic before close.", kLogInfo);
    // A failed unmute does not stop the close.
    if (session->muteMedia(id, false) == 0)
      m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_published);
  }
  Record("closeMicrophone", "unpublishMedia before", kLogInfo);
  return session->unpublishMedia(id);
}

DeviceStatus AudioImp::getMicrophoneStatus() {
  if (!m_audioDevice) {
    RTLOG_F(LS_ERROR) << "Audio device is null.";
    return vexo::nyx::ds_none;
  }
  return m_audioDevice->GetLocalMicrophoneResource().status;
}

int AudioImp::SetMicrophoneMute(const char* operation,
                                bool mute,
                                DeviceStatus needed,
                                const char* wrongStatus,
                                DeviceStatus then) {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record(operation, "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (resource.id.empty())
    return Refuse(operation, "Not found microphone device.", kNotFound);
  if (resource.status != needed)
    return Refuse(operation, wrongStatus, kWrongStatus);
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session)
    return Refuse(operation, "Stream session is null.", kWrongStatus);
  const int result = session->muteMedia(OwnMicrophoneId(resource), mute);
  if (result == 0)
    m_audioDevice->SetLocalMicrophoneResourceStatus(then);
  return result;
}

int AudioImp::muteMicrophone() {
  return SetMicrophoneMute("muteMicrophone", true, vexo::nyx::ds_published,
                           "Microhpone is not published.", vexo::nyx::ds_muted);
}

int AudioImp::unmuteMicrophone() {
  return SetMicrophoneMute("unmuteMicrophone", false, vexo::nyx::ds_muted,
                           "Microhpone is not muted.", vexo::nyx::ds_published);
}

bool AudioImp::ismuteMicrophone() {
  if (isRoomWorking() != 0)
    return false;
  Record("ismuteMicrophone", "", kLogInfo);
  const vexo::nyx::Microphone resource =
      m_audioDevice ? m_audioDevice->GetLocalMicrophoneResource()
                    : vexo::nyx::Microphone();
  if (!HasLocalMicrophone(resource)) {
    Refuse("ismuteMicrophone", "Microphone id is empty", kNotFound);
    return true;
  }
  return resource.status == vexo::nyx::ds_muted;
}

// --- the speaker
// --------------------------------------------------------------

int AudioImp::muteSpeaker() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  if (m_speakerMuted)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  // Its answer does not matter: the session applies the setting again
  // after every renegotiation.
  session->muteRemoteAudio(true);
  m_speakerMuted = true;
  return 0;
}

int AudioImp::unmuteSpeaker() {
  const int working = isRoomWorking();
  if (working != 0)
    return working;
  Record("unmuteSpeaker", "", kLogInfo);
  if (!m_speakerMuted)
    return 0;
  rtcbase::scoped_refptr<StreamSession> session = streamSession();
  if (!session) {
    RTLOG_F(LS_ERROR) << "Stream session is null.";
    return kWrongStatus;
  }
  session->muteRemoteAudio(false);
  m_speakerMuted = false;
  return 0;
}

bool AudioImp::ismuteSpeaker() {
  if (isRoomWorking() != 0)
    return false;
  return m_speakerMuted;
}

// --- accessors
// ----------------------------------------------------------------

DeviceStatus AudioImp::getRemoteMicrophoneStatus(const std::string& userId) {
  if (!m_audioDevice)
    return vexo::nyx::ds_none;
  return static_cast<DeviceStatus>(
      m_audioDevice->GetRemoteMicrophoneStatus(userId));
}

vexo::nyx::IAudioDevice* AudioImp::getAudioDevice() {
  return m_audioDevice;
}

// --- not built yet: levels, raw audio, remote commands, subscription
// ------------------------------------------------------------------------

int AudioImp::remotecmdOpenMicrophone(const std::string& /*userId*/) {
  return kNotBuilt;
}

int AudioImp::remotecmdCloseMicrophone(const std::string& /*userId*/) {
  return kNotBuilt;
}

int AudioImp::monitorAudioLevel() {
  return kNotBuilt;
}

int AudioImp::unmonitorAudioLevel() {
  return kNotBuilt;
}

bool AudioImp::ismonitorAudioLevel() {
  return m_levelMonitor;
}

int AudioImp::setMixerDataListener(vexo::nyx::IAudioRender* /*listener*/,
                                   int /*sampleRate*/,
                                   int /*channels*/) {
  return kNotBuilt;
}

int AudioImp::setMixerDataListener(vexo::nyx::IAudioRender* listener) {
  return setMixerDataListener(listener, 44100, 1);
}

int AudioImp::subscribe(const std::string& /*userId*/) {
  return kNotBuilt;
}

int AudioImp::unsubscribe(const std::string& /*userId*/) {
  return kNotBuilt;
}

int AudioImp::getPubAudioUsers(std::vector<std::string>& /*userIds*/) {
  return kNotBuilt;
}

int AudioImp::getSubAudioUsers(std::vector<std::string>& /*userIds*/) {
  return kNotBuilt;
}

bool AudioImp::isAudioPublished(const std::string& /*userId*/) {
  return false;
}

bool AudioImp::isAudioSubscribed(const std::string& /*userId*/) {
  return false;
}

// --- the stream session's reports
// ----------------------------------------------

void AudioImp::RefreshOwnMicrophoneBits() {
  if (!m_userManager || !m_audioDevice)
    return;
  const std::string self = getSelfUserId();
  uint32_t bits = 0;
  if (m_audioDevice->GetMicrophoneCount(self) != 0)
    bits |= UserManagerImp::kMicrophoneBit;
  if (m_audioDevice->GetMicrophoneStatus(self) == vexo::nyx::ds_published)
    bits |= UserManagerImp::kMicrophoneOnBit;
  m_userManager->UpdateUserMicrophoneStatus(
      self, vexo::nyx::UserStatus(bits));
}

void AudioImp::onPublishAudio(int32_t result,
                              const std::string& userId,
                              const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  if (userId != getSelfUserId())
    return;
  if (result == 0 && m_audioDevice) {
    m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_published);
    RefreshOwnMicrophoneBits();
  }
  CallBack_onOpenMicrophoneResult(result);
  if (result == 0)
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_published, userId);
}

void AudioImp::onUnpublishAudio(int32_t result,
                                const std::string& userId,
                                const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  if (userId != getSelfUserId())
    return;
  if (result == 0 && m_audioDevice) {
    m_audioDevice->SetLocalMicrophoneResourceStatus(vexo::nyx::ds_ready);
    RefreshOwnMicrophoneBits();
  }
  CallBack_onCloseMicrophoneResult(result);
  if (result == 0)
    CallBack_onMicrophoneStatusNotify(vexo::nyx::ds_ready, userId);
}

void AudioImp::onSubscriptionAudio(int32_t /*result*/,
                                   const std::string& /*userId*/,
                                   const std::string& /*deviceId*/) {}

void AudioImp::onUnSubscriptionAudio(int32_t /*result*/,
                                     const std::string& /*userId*/,
                                     const std::string& /*deviceId*/) {}

void AudioImp::onPublishAudioNotify(const std::string& /*userId*/,
                                    const std::string& /*deviceId*/) {}

void AudioImp::onUnpublishAudioNotify(const std::string& /*userId*/,
                                      const std::string& /*deviceId*/) {}

void AudioImp::onAudioLevels(const AudioLevelReport& /*report*/) {}

// --- listener events
// -----------------------------------------------------------

void AudioImp::PostToListener(const std::function<void(IListener*)>& call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!m_listener || !events)
    return;
  IListener* listener = m_listener;
  const uint64_t generation = m_listenerGeneration;
  m_invoker->InvokeAsync(events, [this, listener, generation, call] {
    {
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      if (generation != m_listenerGeneration)
        return;
    }
    call(listener);
  });
}

void AudioImp::CallBack_onMicrophoneStatusNotify(DeviceStatus status,
                                                 const std::string& userId) {
  RTLOG_F(LS_INFO) << "status=" << status << ",userId=" << userId;
  PostToListener([status, userId](IListener* l) {
    l->onMicrophoneStatusNotify(status, userId);
  });
}

void AudioImp::CallBack_onOpenMicrophoneResult(int result) {
  RTLOG_F(LS_INFO) << "result=" << result;
  PostToListener([result](IListener* l) { l->onOpenMicrophoneResult(result); });
}

void AudioImp::CallBack_onCloseMicrophoneResult(int result) {
  RTLOG_F(LS_INFO) << "result=" << result;
  PostToListener(
      [result](IListener* l) { l->onCloseMicrophoneResult(result); });
}

// --- room messages and the device module's hand-overs
// ---------------------------------------------------------------------

void AudioImp::DispatchData(int type,
                            int /*priority*/,
                            int /*srcNodeId*/,
                            int /*dstNodeId*/,
                            const std::string& /*body*/) {
  ModuleCallLog::Record("AudioImp::DispatchData " + std::to_string(type));
}

void AudioImp::OnLocalMicrophoneAdded(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneAdded " + resource.id);
}

void AudioImp::OnLocalMicrophoneRemoved(vexo::nyx::Microphone resource) {
  ModuleCallLog::Record("AudioImp::OnLocalMicrophoneRemoved " + resource.id +
                        " " + std::to_string(resource.status));
}

void AudioImp::CloseAllSubscriptionAudio(const std::string& userId) {
  ModuleCallLog::Record("AudioImp::CloseAllSubscriptionAudio " + userId);
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

IMAudio* IMAudio::getAudio(IRoom* room) {
  if (!room)
    return nullptr;
  return static_cast<rtcimp::RoomImp*>(room)->getAudioImp();
}

}  // namespace nyx
}  // namespace vexo
