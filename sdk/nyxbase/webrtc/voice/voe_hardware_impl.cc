#include "webrtc/voice/voe_hardware_impl.h"

#include <string.h>

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

constexpr size_t kNameSize = 128;

// At most |kNameSize| - 1 characters and always the terminator: the module's
// buffer need not end in one.
void CopyName(char* to, const char* from) {
  const size_t n = strnlen(from, kNameSize - 1);
  memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

VoEHardware* VoEHardware::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEHardwareImpl::VoEHardwareImpl(voe::SharedData* shared) : shared_(shared) {}

VoEHardwareImpl::~VoEHardwareImpl() = default;

int VoEHardwareImpl::GetNumOfRecordingDevices(int& devices) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  devices = shared_->audio_device()->RecordingDevices();
  return 0;
}

int VoEHardwareImpl::GetNumOfPlayoutDevices(int& devices) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  devices = shared_->audio_device()->PlayoutDevices();
  return 0;
}

int VoEHardwareImpl::DeviceName(bool playout,
                                int index,
                                char name[128],
                                char guid[128]) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (name == nullptr) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  char device_name[kAdmMaxDeviceNameSize] = {0};
  char device_guid[kAdmMaxGuidSize] = {0};
  AudioDeviceModule* adm = shared_->audio_device();
  int result = 0;
  if (index < 0 && !playout)
    result = adm->CurrentRecordingDeviceName(device_name, device_guid);
  else if (playout)
    result = adm->PlayoutDeviceName(static_cast<uint16_t>(index), device_name,
                                    device_guid);
  else
    result = adm->RecordingDeviceName(static_cast<uint16_t>(index), device_name,
                                      device_guid);
  if (result != 0) {
    shared_->SetLastError(VE_DEVICE_NAME_QUERY_FAILED, kTraceError);
    return -1;
  }
  CopyName(name, device_name);
  if (guid != nullptr)
    CopyName(guid, device_guid);
  return 0;
}

int VoEHardwareImpl::GetRecordingDeviceName(int index,
                                            char name[128],
                                            char guid[128]) {
  // A negative index names no device: the module refuses it as the number
  // it becomes.
  return DeviceName(false, index < 0 ? 0xffff : index, name, guid);
}

int VoEHardwareImpl::GetRecordingDeviceName(char name[128], char guid[128]) {
  return DeviceName(false, -1, name, guid);
}

int VoEHardwareImpl::GetPlayoutDeviceName(int index,
                                          char name[128],
                                          char guid[128]) {
  return DeviceName(true, index, name, guid);
}

int VoEHardwareImpl::SetRecordingDevice(int index,
                                        StereoChannel recording_channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  rtc::CritScope cs(shared_->crit_sec());
  AudioDeviceModule* adm = shared_->audio_device();
  bool restart = false;
  if (adm->Recording()) {
    if (adm->StopRecording() == -1) {
      shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError);
      return -1;
    }
    restart = true;
  }
  const AudioDeviceModule::ChannelType channel =
      recording_channel == kStereoLeft    ? AudioDeviceModule::kChannelLeft
      : recording_channel == kStereoRight ? AudioDeviceModule::kChannelRight
                                          : AudioDeviceModule::kChannelBoth;
  if (adm->SetRecordingChannel(channel) != 0)
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning);
  const int selected =
      index == -1 ? adm->SetRecordingDevice(
                        AudioDeviceModule::kDefaultCommunicationDevice)
      : index == -2 ? adm->SetRecordingDevice(AudioDeviceModule::kDefaultDevice)
                    : adm->SetRecordingDevice(static_cast<uint16_t>(index));
  if (selected != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError);
    return -1;
  }
  if (adm->InitMicrophone() == -1)
    shared_->SetLastError(VE_MICROPHONE_INIT_FAILED, kTraceInfo);
  bool available = false;
  if (adm->StereoRecordingIsAvailable(&available) != 0)
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning);
  if (adm->SetStereoRecording(available) != 0)
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning);
  if (restart && (adm->InitRecording() != 0 || adm->StartRecording() != 0))
    return -1;
  return 0;
}

int VoEHardwareImpl::SetPlayoutDevice(int index) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  rtc::CritScope cs(shared_->crit_sec());
  AudioDeviceModule* adm = shared_->audio_device();
  bool restart = false;
  if (adm->Playing()) {
    if (adm->StopPlayout() == -1) {
      shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError);
      return -1;
    }
    restart = true;
  }
  const int selected =
      index == -1 ? adm->SetPlayoutDevice(
                        AudioDeviceModule::kDefaultCommunicationDevice)
      : index == -2 ? adm->SetPlayoutDevice(AudioDeviceModule::kDefaultDevice)
                    : adm->SetPlayoutDevice(static_cast<uint16_t>(index));
  if (selected != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceError);
    return -1;
  }
  if (adm->InitSpeaker() == -1)
    shared_->SetLastError(VE_SPEAKER_INIT_FAILED, kTraceInfo);
  bool available = false;
  adm->StereoPlayoutIsAvailable(&available);
  if (adm->SetStereoPlayout(available) != 0)
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning);
  if (restart && (adm->InitPlayout() != 0 || adm->StartPlayout() != 0))
    return -1;
  return 0;
}

int VoEHardwareImpl::SetAudioDeviceLayer(AudioLayers audio_layer) {
  if (shared_->statistics().Initialized()) {
    shared_->SetLastError(VE_ALREADY_INITIALIZED, kTraceError);
    return -1;
  }
  const int layer =
      audio_layer >= kAudioWindowsWave && audio_layer <= kAudioLinuxPulse
          ? static_cast<int>(audio_layer)
          : static_cast<int>(kAudioPlatformDefault);
  shared_->set_audio_device_layer(
      static_cast<AudioDeviceModule::AudioLayer>(layer));
  return 0;
}

int VoEHardwareImpl::GetAudioDeviceLayer(AudioLayers& audio_layer) {
  AudioDeviceModule::AudioLayer layer = shared_->audio_device_layer();
  if (AudioDeviceModule* adm = shared_->audio_device()) {
    if (adm->ActiveAudioLayer(&layer) != 0) {
      shared_->SetLastError(VE_AUDIO_LAYER_ERROR, kTraceError);
      return -1;
    }
  }
  if (layer < AudioDeviceModule::kPlatformDefaultAudio ||
      layer > AudioDeviceModule::kLinuxPulseAudio) {
    // A layer this interface has no name for: the output stays as it was.
    shared_->SetLastError(VE_AUDIO_LAYER_ERROR, kTraceError);
    return 0;
  }
  audio_layer = static_cast<AudioLayers>(layer);
  return 0;
}

int VoEHardwareImpl::SetRecordingSampleRate(unsigned int samples_per_sec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return shared_->audio_device()->SetRecordingSampleRate(samples_per_sec);
}

int VoEHardwareImpl::RecordingSampleRate(unsigned int* samples_per_sec) const {
  if (!voe::EngineInitialized(shared_))
    return -1;
  uint32_t rate = 0;
  const int result = shared_->audio_device()->RecordingSampleRate(&rate);
  if (result == 0 && samples_per_sec)
    *samples_per_sec = rate;
  return result;
}

int VoEHardwareImpl::SetPlayoutSampleRate(unsigned int samples_per_sec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return shared_->audio_device()->SetPlayoutSampleRate(samples_per_sec);
}

int VoEHardwareImpl::PlayoutSampleRate(unsigned int* samples_per_sec) const {
  if (!voe::EngineInitialized(shared_))
    return -1;
  uint32_t rate = 0;
  const int result = shared_->audio_device()->PlayoutSampleRate(&rate);
  if (result == 0 && samples_per_sec)
    *samples_per_sec = rate;
  return result;
}

bool VoEHardwareImpl::BuiltInAecIsAvailable() const {
  if (!voe::EngineInitialized(shared_))
    return false;
  return shared_->audio_device()->BuiltInAecIsAvailable();
}

int VoEHardwareImpl::EnableBuiltInAec(bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return shared_->audio_device()->EnableBuiltInAec(enable);
}

}  // namespace webrtc
