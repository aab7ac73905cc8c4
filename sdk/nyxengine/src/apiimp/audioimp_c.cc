// The audio and audio device C functions of a room, with the adapters of
// their listeners, and the application-fed audio of the process.

#define NYX_CAPI_SOURCE "../../src/apiimp/audioimp_c.cc"

#include "nyx/nyx_capi_audio.h"

#include <string.h>

#include <map>
#include <mutex>
#include <array>
#include <string>
#include <vector>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_room.h"
#include "src/apiimp/capi_frame.h"
#include "src/apiimp/capi_records.h"

namespace rtcimp {

static_assert(sizeof(NYXAudioInfo) == 716, "the level report is 716 bytes");

// A user id entry of the audio user lists: terminated, the rest zero.
using UserIdEntry = std::array<char, NYX_AUDIO_USER_ID_SIZE>;

class AudioListener : public vexo::nyx::IMAudio::IListener,
                      public CapiAdapter<NYXAudioCallback> {
 public:
  AudioListener(const NYXAudioCallback* table, vexo::nyx::IMAudio* audio)
      : CapiAdapter<NYXAudioCallback>(table, audio) {
    memset(&info_, 0, sizeof(info_));
  }
  ~AudioListener() override {}

  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override {
    if (table_.onMicrophoneStatusNotify)
      table_.onMicrophoneStatusNotify(handle_, static_cast<int>(status),
                                      userId.c_str());
  }
  // Reports keep coming while the monitor is on: the one record is reused
  // and nothing is allocated.
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo& info) override {
    if (!table_.onAudioLevelMonitorNotify)
      return;
    memset(&info_, 0, sizeof(info_));
    info_.localLevel = info.inputLevel;
    info_.secondLevel = info.outputLevel;
    // A report of more participants than rows keeps the first rows.
    const size_t rows =
        std::min<size_t>(info.activeStreams.size(), NYX_AUDIO_LEVEL_ROWS);
    info_.count = static_cast<uint32_t>(rows);
    for (size_t i = 0; i < rows; ++i) {
      CopyTextField(info.activeStreams[i].first, info_.userIds[i]);
      info_.levels[i] = info.activeStreams[i].second;
    }
    table_.onAudioLevelMonitorNotify(handle_, &info_);
  }
  void onOpenMicrophoneResult(int result) override {
    if (table_.onOpenMicrophoneResult)
      table_.onOpenMicrophoneResult(handle_, result);
  }
  void onCloseMicrophoneResult(int result) override {
    if (table_.onCloseMicrophoneResult)
      table_.onCloseMicrophoneResult(handle_, result);
  }
  void onSubscribeMicrophoneResult(int result,
                                   const std::string& userId) override {
    if (table_.onSubscribeMicrophoneResult)
      table_.onSubscribeMicrophoneResult(handle_, result, userId.c_str());
  }
  void onUnsubscribeMicrophoneResult(int result,
                                     const std::string& userId) override {
    if (table_.onUnsubscribeMicrophoneResult)
      table_.onUnsubscribeMicrophoneResult(handle_, result, userId.c_str());
  }

  // What the last count calls listed.
  std::vector<UserIdEntry> published;
  std::vector<UserIdEntry> subscribed;

 private:
  NYXAudioInfo info_;
};

class AudioDeviceListener : public vexo::nyx::IAudioDevice::IListener,
                            public CapiAdapter<NYXAudioDeviceCallback> {
 public:
  AudioDeviceListener(const NYXAudioDeviceCallback* table,
                      vexo::nyx::IAudioDevice* device)
      : CapiAdapter<NYXAudioDeviceCallback>(table, device) {}
  ~AudioDeviceListener() override {}

  void onMicrophonePlugin(vexo::nyx::Microphone microphone) override {
    deliver(table_.onMicrophonePlugin, microphone);
  }
  void onMicrophonePlugout(vexo::nyx::Microphone microphone) override {
    deliver(table_.onMicrophonePlugout, microphone);
  }
  void onSpeakerPlugin(vexo::nyx::Speaker speaker) override {
    deliver(table_.onSpeakerPlugin, speaker);
  }
  void onSpeakerPlugout(vexo::nyx::Speaker speaker) override {
    deliver(table_.onSpeakerPlugout, speaker);
  }
  void onMicrophoneVolumeChanged(int volume) override {
    if (table_.onMicrophoneVolumeChanged)
      table_.onMicrophoneVolumeChanged(handle_,
                                       static_cast<unsigned int>(volume));
  }
  void onSpeakerVolumeChanged(int volume) override {
    if (table_.onSpeakerVolumeChanged)
      table_.onSpeakerVolumeChanged(handle_, static_cast<unsigned int>(volume));
  }

  // What the last count calls listed.
  std::vector<vexo::nyx::Microphone> microphones;
  std::vector<vexo::nyx::Speaker> speakers;

 private:
  void deliver(void (*entry)(NYXHandle, const NYXDevice*),
               const vexo::nyx::Device& device) {
    if (!entry)
      return;
    NYXDevice record;
    memset(&record, 0, sizeof(record));
    DeviceCpp2C(device, record);
    entry(handle_, &record);
  }
};

namespace {

AdapterRegistry<AudioListener>& Audios() {
  static auto* registry = new AdapterRegistry<AudioListener>;
  return *registry;
}

AdapterRegistry<AudioDeviceListener>& AudioDevices() {
  static auto* registry = new AdapterRegistry<AudioDeviceListener>;
  return *registry;
}

vexo::nyx::IMAudio* AudioOf(NYXHandle audio) {
  return static_cast<vexo::nyx::IMAudio*>(audio);
}

vexo::nyx::IAudioDevice* DeviceOf(NYXHandle device) {
  return static_cast<vexo::nyx::IAudioDevice*>(device);
}

// Refreshes |snapshot| from the module's list of ids.
void TakeUserIds(const std::vector<std::string>& ids,
                 std::vector<UserIdEntry>& snapshot) {
  snapshot.clear();
  snapshot.reserve(ids.size());
  for (const std::string& id : ids) {
    UserIdEntry entry;
    entry.fill(0);
    memcpy(entry.data(), id.data(),
           std::min(id.size(), entry.size() - 1));
    snapshot.push_back(entry);
  }
}

int UserIdByIndex(const std::vector<UserIdEntry>* snapshot,
                  unsigned int index,
                  char* userId) {
  if (!snapshot || index >= snapshot->size())
    return kCapiIllegalArgument;
  memcpy(userId, (*snapshot)[index].data(), NYX_AUDIO_USER_ID_SIZE);
  return kCapiOk;
}

int UserIdsOut(const std::vector<UserIdEntry>* snapshot,
               unsigned int* count,
               char* array) {
  if (!snapshot)
    return kCapiIllegalArgument;
  return CopyArrayOut(*snapshot, count, reinterpret_cast<UserIdEntry*>(array),
                      [](const UserIdEntry& from, UserIdEntry& to) {
                        to = from;
                      });
}

template <typename List>
int DevicesOut(const List* snapshot, unsigned int* count, NYXDevice* array) {
  if (!snapshot)
    return kCapiIllegalArgument;
  return CopyArrayOut(*snapshot, count, array, DeviceCpp2C);
}

// Entry |index| of a snapshot counted before (null: no adapter).
template <typename List>
int DeviceAt(const List* snapshot, unsigned int index, NYXDevice* device) {
  if (!snapshot || index >= snapshot->size())
    return kCapiIllegalArgument;
  DeviceCpp2C((*snapshot)[index], *device);
  return kCapiOk;
}

// The audio modules the C layer was given, by room.
RoomModules<vexo::nyx::IMAudio>& AudioOfRooms() {
  static auto* rooms = new RoomModules<vexo::nyx::IMAudio>;
  return *rooms;
}

// The ends of the room's audio layers, when its room ends: the devices
// first, then the audio.
void EndRoomAudioDevice(NYXHandle room) {
  vexo::nyx::IMAudio* module = AudioOfRooms().find(room);
  if (module && module->getAudioDevice())
    nyx_audiodevice_uninit(module->getAudioDevice());
}

void EndRoomAudio(NYXHandle room) {
  if (vexo::nyx::IMAudio* module = AudioOfRooms().take(room))
    nyx_audio_uninit(module);
}

}  // namespace

NYX_CAPI_ROOM_MODULE_ENDER(1, EndRoomAudioDevice);
NYX_CAPI_ROOM_MODULE_ENDER(2, EndRoomAudio);

}  // namespace rtcimp

extern "C" {

// --- audio ---

int nyx_audio_init(NYXHandle room, const NYXAudioCallback* cb,
                   NYXHandle* audio) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(audio);
  vexo::nyx::IMAudio* module =
      vexo::nyx::IMAudio::getAudio(static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  rtcimp::AudioOfRooms().note(room, module);
  return rtcimp::InitModuleAdapter(rtcimp::Audios(), module, cb, audio);
}

int nyx_audio_uninit(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::UninitModuleAdapter(rtcimp::Audios(), rtcimp::AudioOf(audio));
}

int nyx_audio_openMicrophone(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->openMicrophone();
}

int nyx_audio_closeMicrophone(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->closeMicrophone();
}

int nyx_audio_getMicrophoneStatus(NYXHandle audio) {
  NYX_CAPI_NULL_VALUE(audio, "0 == handle");
  return static_cast<int>(rtcimp::AudioOf(audio)->getMicrophoneStatus());
}

int nyx_audio_muteMicrophone(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->muteMicrophone();
}

int nyx_audio_unmuteMicrophone(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->unmuteMicrophone();
}

int nyx_audio_ismuteMicrophone(NYXHandle audio) {
  NYX_CAPI_NULL_VALUE(audio, "0==handle");
  return rtcimp::AudioOf(audio)->ismuteMicrophone() ? 1 : 0;
}

int nyx_audio_muteSpeaker(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->muteSpeaker();
}

int nyx_audio_unmuteSpeaker(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->unmuteSpeaker();
}

int nyx_audio_ismuteSpeaker(NYXHandle audio) {
  NYX_CAPI_NULL_VALUE(audio, "0 == handle");
  return rtcimp::AudioOf(audio)->ismuteSpeaker() ? 1 : 0;
}

int nyx_audio_monitorAudioLevel(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->monitorAudioLevel();
}

int nyx_audio_unmonitorAudioLevel(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE(audio);
  return rtcimp::AudioOf(audio)->unmonitorAudioLevel();
}

int nyx_audio_ismonitorAudioLevel(NYXHandle audio) {
  NYX_CAPI_NULL_VALUE(audio, "0 == handle");
  return rtcimp::AudioOf(audio)->ismonitorAudioLevel() ? 1 : 0;
}

int nyx_audio_getRemoteMicrophoneStatus(NYXHandle audio, const char* userId) {
  NYX_CAPI_NULL_VALUE(audio, "0 == handle");
  NYX_CAPI_NULL_VALUE(userId, "NULL == deviceId");
  return static_cast<int>(
      rtcimp::AudioOf(audio)->getRemoteMicrophoneStatus(userId));
}

int nyx_audio_remotecmdOpenMicrophone(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::AudioOf(audio)->remotecmdOpenMicrophone(userId);
}

int nyx_audio_remotecmdCloseMicrophone(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::AudioOf(audio)->remotecmdCloseMicrophone(userId);
}

int nyx_audio_subscribe(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::AudioOf(audio)->subscribe(userId);
}

int nyx_audio_unsubscribe(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  return rtcimp::AudioOf(audio)->unsubscribe(userId);
}

int nyx_audio_getPubAudioUsersCount(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audio, 0);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  if (!adapter)
    return 0;
  std::vector<std::string> ids;
  rtcimp::AudioOf(audio)->getPubAudioUsers(ids);
  rtcimp::TakeUserIds(ids, adapter->published);
  return static_cast<int>(adapter->published.size());
}

int nyx_audio_getPubAudioUserByIndex(NYXHandle audio,
                                     unsigned int index,
                                     char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  return rtcimp::UserIdByIndex(adapter ? &adapter->published : nullptr, index,
                               userId);
}

int nyx_audio_getPubAudioUsers(NYXHandle audio,
                               unsigned int* count,
                               char** userIds) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userIds);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  return rtcimp::UserIdsOut(adapter ? &adapter->published : nullptr, count,
                            *userIds);
}

int nyx_audio_getSubAudioUsersCount(NYXHandle audio) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audio, 0);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  if (!adapter)
    return 0;
  std::vector<std::string> ids;
  rtcimp::AudioOf(audio)->getSubAudioUsers(ids);
  rtcimp::TakeUserIds(ids, adapter->subscribed);
  return static_cast<int>(adapter->subscribed.size());
}

int nyx_audio_getSubdAudioUserByIndex(NYXHandle audio,
                                      unsigned int index,
                                      char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  return rtcimp::UserIdByIndex(adapter ? &adapter->subscribed : nullptr,
                               index, userId);
}

int nyx_audio_getSubAudioUsers(NYXHandle audio,
                               unsigned int* count,
                               char** userIds) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userIds);
  rtcimp::AudioListener* adapter = rtcimp::Audios().find(audio);
  return rtcimp::UserIdsOut(adapter ? &adapter->subscribed : nullptr, count,
                            *userIds);
}

int nyx_audio_isAudioPublished(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  if (!*userId)
    return 0;
  return rtcimp::AudioOf(audio)->isAudioPublished(userId) ? 1 : 0;
}

int nyx_audio_isAudioSubscribed(NYXHandle audio, const char* userId) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(userId);
  if (!*userId)
    return 0;
  return rtcimp::AudioOf(audio)->isAudioSubscribed(userId) ? 1 : 0;
}

int nyx_audio_enableImportAudioData(int enable) {
  if (enable)
    return vexo::nyx::FakeAudioCapturer::Instance()->enable(true);
  if (vexo::nyx::FakeAudioCapturer::hasUsedCapturer()) {
    vexo::nyx::FakeAudioCapturer* capturer =
        vexo::nyx::FakeAudioCapturer::Instance();
    capturer->enable(false);
    vexo::nyx::FakeAudioCapturer::Destroy(capturer);
  }
  return rtcimp::kCapiOk;
}

int nyx_audio_importCapturedFrame(unsigned long long timestamp,
                                  int sampleRate,
                                  int channels,
                                  const unsigned char* data,
                                  unsigned int length) {
  return vexo::nyx::FakeAudioCapturer::Instance()->inputCapturedFrame(
      timestamp, sampleRate, channels, data, length);
}

int nyx_audio_importAACFrame(unsigned long long timestamp,
                             int sampleRate,
                             int channels,
                             const unsigned char* data,
                             unsigned int length,
                             int last) {
  return vexo::nyx::FakeAudioCapturer::Instance()->inputAACFrame(
      timestamp, sampleRate, channels, data, length, last);
}

// --- audio devices ---

int nyx_audiodevice_init(NYXHandle audio,
                         const NYXAudioDeviceCallback* cb,
                         NYXHandle* audioDevice) {
  NYX_CAPI_CHECK_HANDLE(audio);
  NYX_CAPI_CHECK_POINT(audioDevice);
  vexo::nyx::IAudioDevice* device = rtcimp::AudioOf(audio)->getAudioDevice();
  NYX_CAPI_CHECK_HANDLE(device);
  return rtcimp::InitModuleAdapter(rtcimp::AudioDevices(), device, cb,
                                   audioDevice);
}

int nyx_audiodevice_uninit(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::UninitModuleAdapter(rtcimp::AudioDevices(),
                                     rtcimp::DeviceOf(audioDevice));
}

int nyx_audiodevice_getMicrophoneCount(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  if (!adapter)
    return 0;
  adapter->microphones.clear();
  rtcimp::DeviceOf(audioDevice)->getMicrophones(adapter->microphones);
  return static_cast<int>(adapter->microphones.size());
}

int nyx_audiodevice_getMicrophone(NYXHandle audioDevice,
                                  unsigned int index,
                                  NYXDevice* device) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(device);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  return rtcimp::DeviceAt(adapter ? &adapter->microphones : nullptr, index, device);
}

int nyx_audiodevice_getMicrophones(NYXHandle audioDevice,
                                   unsigned int* count,
                                   NYXDevice** items) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(items);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  return rtcimp::DevicesOut(adapter ? &adapter->microphones : nullptr, count,
                            *items);
}

int nyx_audiodevice_getSpeakerCount(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  if (!adapter)
    return 0;
  adapter->speakers.clear();
  rtcimp::DeviceOf(audioDevice)->getSpeakers(adapter->speakers);
  return static_cast<int>(adapter->speakers.size());
}

int nyx_audiodevice_getSpeaker(NYXHandle audioDevice,
                               unsigned int index,
                               NYXDevice* device) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(device);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  return rtcimp::DeviceAt(adapter ? &adapter->speakers : nullptr, index, device);
}

int nyx_audiodevice_getSpeakers(NYXHandle audioDevice,
                                unsigned int* count,
                                NYXDevice** items) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(items);
  rtcimp::AudioDeviceListener* adapter =
      rtcimp::AudioDevices().find(audioDevice);
  return rtcimp::DevicesOut(adapter ? &adapter->speakers : nullptr, count,
                            *items);
}

int nyx_audiodevice_getRecordingMicrophone(NYXHandle audioDevice,
                                           NYXDevice* device) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(device);
  const vexo::nyx::Device microphone =
      rtcimp::DeviceOf(audioDevice)->getRecordingMicrophone();
  rtcimp::DeviceCpp2C(microphone, *device);
  return rtcimp::kCapiOk;
}

int nyx_audiodevice_setRecordingMicrophone(NYXHandle audioDevice,
                                           const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::DeviceOf(audioDevice)->setRecordingMicrophone(deviceId);
}

int nyx_audiodevice_getPlayoutSpeaker(NYXHandle audioDevice,
                                      NYXDevice* device) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(device);
  const vexo::nyx::Device speaker =
      rtcimp::DeviceOf(audioDevice)->getPlayoutSpeaker();
  rtcimp::DeviceCpp2C(speaker, *device);
  return rtcimp::kCapiOk;
}

int nyx_audiodevice_setPlayoutSpeaker(NYXHandle audioDevice,
                                      const char* deviceId) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(deviceId);
  return rtcimp::DeviceOf(audioDevice)->setPlayoutSpeaker(deviceId);
}

int nyx_audiodevice_getRecordingVolume(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  return static_cast<int>(rtcimp::DeviceOf(audioDevice)->getRecordingVolume());
}

int nyx_audiodevice_setRecordingVolume(NYXHandle audioDevice,
                                       unsigned int volume) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::DeviceOf(audioDevice)->setRecordingVolume(volume);
}

int nyx_audiodevice_getPlayoutVolume(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  return static_cast<int>(rtcimp::DeviceOf(audioDevice)->getPlayoutVolume());
}

int nyx_audiodevice_setPlayoutVolume(NYXHandle audioDevice,
                                     unsigned int volume) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::DeviceOf(audioDevice)->setPlayoutVolume(volume);
}

int nyx_audiodevice_recordPlayStart(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::DeviceOf(audioDevice)->recordPlayStart();
}

int nyx_audiodevice_recordPlayStop(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::DeviceOf(audioDevice)->recordPlayStop();
}

int nyx_audiodevice_playVoice(NYXHandle audioDevice,
                              const char* file,
                              int flag,
                              int value) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(file);
  return rtcimp::DeviceOf(audioDevice)->playVoice(file, flag != 0, value);
}

int nyx_audiodevice_stopVoice(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  return rtcimp::DeviceOf(audioDevice)->stopVoice();
}

// A yes/no answer and two levels: 1008 would read as an answer or a level,
// so a null handle gives 0 with the failure line.
int nyx_audiodevice_isPlayingVoice(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  return rtcimp::DeviceOf(audioDevice)->isPlayingVoice() ? 1 : 0;
}

int nyx_audiodevice_getRecordLevel(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  return rtcimp::DeviceOf(audioDevice)->getRecordLevel();
}

int nyx_audiodevice_getPlayoutLevel(NYXHandle audioDevice) {
  NYX_CAPI_CHECK_HANDLE_VALUE(audioDevice, 0);
  return rtcimp::DeviceOf(audioDevice)->getPlayoutLevel();
}

int nyx_audiodevice_getFakeMicrophoneId(NYXHandle audioDevice,
                                        char* buffer,
                                        unsigned int* size) {
  NYX_CAPI_CHECK_HANDLE(audioDevice);
  NYX_CAPI_CHECK_POINT(buffer);
  NYX_CAPI_CHECK_POINT(size);
  const int rv = rtcimp::StringCpp2C(
      rtcimp::DeviceOf(audioDevice)->getFakeMicrophoneId(), buffer, *size);
  return rv == rtcimp::kCapiNeedMoreBuff ? rtcimp::kCapiIllegalArgument : rv;
}

}  // extern "C"
