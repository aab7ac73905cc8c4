#include "webrtc/modules/audio_device/audio_device_impl.h"

#include <string.h>

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/modules/audio_device/audio_device_generic.h"
#include "webrtc/modules/audio_device/audio_device_platform.h"
#include "webrtc/modules/audio_device/null_audio_device.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/tick_util.h"

#define CHECK_INITIALIZED() \
  do {                      \
    if (!initialized_)      \
      return -1;            \
  } while (0)

#define CHECK_INITIALIZED_BOOL() \
  do {                           \
    if (!initialized_)           \
      return false;              \
  } while (0)

// Calls a device query with a local out value and copies it to the caller
// only when the device succeeded: a failed query leaves the caller's
// variable untouched.
#define FORWARD_OUT(type, call_with_local, out) \
  do {                                          \
    CHECK_INITIALIZED();                        \
    type local{};                               \
    const int32_t result = call_with_local;     \
    if (result == -1)                           \
      return -1;                                \
    *(out) = local;                             \
    return result;                              \
  } while (0)

namespace webrtc {

namespace {
constexpr int64_t kProcessIntervalMs = 1000;
}  // namespace

AudioDeviceModule* AudioDeviceModuleImpl::Create(int32_t id,
                                                 AudioLayer audio_layer) {
  AudioDeviceModuleImpl* module = new AudioDeviceModuleImpl(id, audio_layer);
  if (module->CheckPlatform() == -1 ||
      module->CreatePlatformSpecificObjects() == -1 ||
      module->AttachAudioBuffer() == -1) {
    delete module;
    return nullptr;
  }
  WebRtcSpl_Init();
  return module;
}

AudioDeviceModule* AudioDeviceModuleImpl::CreateForTesting(
    int32_t id,
    AudioDeviceGeneric* device) {
  AudioDeviceModuleImpl* module =
      new AudioDeviceModuleImpl(id, kPlatformDefaultAudio);
  module->CheckPlatform();
  module->ptr_audio_device_ = device;
  module->AttachAudioBuffer();
  return module;
}

AudioDeviceModuleImpl::AudioDeviceModuleImpl(int32_t id, AudioLayer audio_layer)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      crit_sect_event_cb_(CriticalSectionWrapper::CreateCriticalSection()),
      crit_sect_audio_cb_(CriticalSectionWrapper::CreateCriticalSection()),
      ptr_cb_audio_device_observer_(nullptr),
      ptr_audio_device_(nullptr),
      id_(id),
      platform_audio_layer_(audio_layer),
      last_process_time_(TickTime::MillisecondTimestamp()),
      platform_type_(kPlatformNotSupported),
      initialized_(false),
      last_error_(kAdmErrNone),
      ref_count_(0) {}

AudioDeviceModuleImpl::~AudioDeviceModuleImpl() {
  delete ptr_audio_device_;
  ptr_audio_device_ = nullptr;
}

int32_t AudioDeviceModuleImpl::CheckPlatform() {
  platform_type_ = kPlatformWin32;
  return 0;
}

AudioDeviceGeneric* AudioDeviceModuleImpl::CreateDeviceForLayer(
    int32_t id,
    AudioLayer* layer) {
  switch (*layer) {
    case kWindowsWaveAudio:
      return CreateWaveAudioDevice(id);
    case kPlatformDefaultAudio:
    case kWindowsCoreAudio: {
      if (CoreAudioIsSupported())
        return CreateCoreAudioDevice(id);
      AudioDeviceGeneric* wave = CreateWaveAudioDevice(id);
      if (wave)
        *layer = kWindowsWaveAudio;
      return wave;
    }
    case kDummyAudio:
      return new NullAudioDevice();
    default:
      return nullptr;
  }
}

int32_t AudioDeviceModuleImpl::CreatePlatformSpecificObjects() {
  AudioDeviceGeneric* device =
      CreateDeviceForLayer(id_, &platform_audio_layer_);
  if (!device)
    return -1;
  ptr_audio_device_ = device;
  return 0;
}

int32_t AudioDeviceModuleImpl::AttachAudioBuffer() {
  audio_device_buffer_.SetId(id_);
  ptr_audio_device_->AttachAudioBuffer(&audio_device_buffer_);
  return 0;
}

int64_t AudioDeviceModuleImpl::NextProcessDelayMs() {
  return last_process_time_ + kProcessIntervalMs -
         TickTime::MillisecondTimestamp();
}

int32_t AudioDeviceModuleImpl::Process() {
  last_process_time_ = TickTime::MillisecondTimestamp();
  if (ptr_audio_device_->PlayoutWarning()) {
    CriticalSectionScoped lock(crit_sect_event_cb_.get());
    if (ptr_cb_audio_device_observer_)
      ptr_cb_audio_device_observer_->OnWarningIsReported(
          AudioDeviceObserver::kPlayoutWarning);
    ptr_audio_device_->ClearPlayoutWarning();
  }
  if (ptr_audio_device_->PlayoutError()) {
    CriticalSectionScoped lock(crit_sect_event_cb_.get());
    if (ptr_cb_audio_device_observer_)
      ptr_cb_audio_device_observer_->OnErrorIsReported(
          AudioDeviceObserver::kPlayoutError);
    ptr_audio_device_->ClearPlayoutError();
  }
  if (ptr_audio_device_->RecordingWarning()) {
    CriticalSectionScoped lock(crit_sect_event_cb_.get());
    if (ptr_cb_audio_device_observer_)
      ptr_cb_audio_device_observer_->OnWarningIsReported(
          AudioDeviceObserver::kRecordingWarning);
    ptr_audio_device_->ClearRecordingWarning();
  }
  if (ptr_audio_device_->RecordingError()) {
    CriticalSectionScoped lock(crit_sect_event_cb_.get());
    if (ptr_cb_audio_device_observer_)
      ptr_cb_audio_device_observer_->OnErrorIsReported(
          AudioDeviceObserver::kRecordingError);
    ptr_audio_device_->ClearRecordingError();
  }
  return 0;
}

int32_t AudioDeviceModuleImpl::AddRef() {
  return ++ref_count_;
}

int32_t AudioDeviceModuleImpl::Release() {
  const int32_t count = --ref_count_;
  if (count == 0)
    delete this;
  return count;
}

int32_t AudioDeviceModuleImpl::ActiveAudioLayer(AudioLayer* audio_layer) const {
  AudioLayer layer = kPlatformDefaultAudio;
  if (ptr_audio_device_->ActiveAudioLayer(layer) == -1)
    return -1;
  *audio_layer = layer;
  return 0;
}

AudioDeviceModule::ErrorCode AudioDeviceModuleImpl::LastError() const {
  return last_error_;
}

int32_t AudioDeviceModuleImpl::RegisterEventObserver(
    AudioDeviceObserver* event_callback) {
  CriticalSectionScoped lock(crit_sect_event_cb_.get());
  ptr_cb_audio_device_observer_ = event_callback;
  return 0;
}

int32_t AudioDeviceModuleImpl::RegisterAudioCallback(
    AudioTransport* audio_callback) {
  CriticalSectionScoped lock(crit_sect_audio_cb_.get());
  audio_device_buffer_.RegisterAudioCallback(audio_callback);
  return 0;
}

int32_t AudioDeviceModuleImpl::Init() {
  if (initialized_)
    return 0;
  if (!ptr_audio_device_)
    return -1;
  if (ptr_audio_device_->Init() == -1)
    return -1;
  initialized_ = true;
  return 0;
}

int32_t AudioDeviceModuleImpl::Terminate() {
  if (!initialized_)
    return 0;
  if (ptr_audio_device_->Terminate() == -1)
    return -1;
  initialized_ = false;
  return 0;
}

bool AudioDeviceModuleImpl::Initialized() const {
  return initialized_;
}

int16_t AudioDeviceModuleImpl::PlayoutDevices() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->PlayoutDevices();
}

int16_t AudioDeviceModuleImpl::RecordingDevices() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->RecordingDevices();
}

int32_t AudioDeviceModuleImpl::CurrentRecordingDeviceName(
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->CurrentRecordingDeviceName(name, guid);
}

int32_t AudioDeviceModuleImpl::PlayoutDeviceName(
    uint16_t index,
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  CHECK_INITIALIZED();
  if (!name) {
    last_error_ = kAdmErrArgument;
    return -1;
  }
  if (ptr_audio_device_->PlayoutDeviceName(index, name, guid) == -1)
    return -1;
  return 0;
}

int32_t AudioDeviceModuleImpl::RecordingDeviceName(
    uint16_t index,
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  CHECK_INITIALIZED();
  if (!name) {
    last_error_ = kAdmErrArgument;
    return -1;
  }
  if (ptr_audio_device_->RecordingDeviceName(index, name, guid) == -1)
    return -1;
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutDevice(WindowsDeviceType device) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetPlayoutDevice(device);
}

int32_t AudioDeviceModuleImpl::SetPlayoutDevice(uint16_t index) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetPlayoutDevice(index);
}

int32_t AudioDeviceModuleImpl::SetRecordingDevice(WindowsDeviceType device) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetRecordingDevice(device);
}

int32_t AudioDeviceModuleImpl::SetRecordingDevice(uint16_t index) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetRecordingDevice(index);
}

int32_t AudioDeviceModuleImpl::PlayoutIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->PlayoutIsAvailable(local), available);
}

int32_t AudioDeviceModuleImpl::InitPlayout() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->InitPlayout();
}

bool AudioDeviceModuleImpl::PlayoutIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->PlayoutIsInitialized();
}

int32_t AudioDeviceModuleImpl::RecordingIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->RecordingIsAvailable(local), available);
}

int32_t AudioDeviceModuleImpl::InitRecording() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->InitRecording();
}

bool AudioDeviceModuleImpl::RecordingIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->RecordingIsInitialized();
}

int32_t AudioDeviceModuleImpl::StartPlayout() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->StartPlayout();
}

int32_t AudioDeviceModuleImpl::StopPlayout() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->StopPlayout();
}

bool AudioDeviceModuleImpl::Playing() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->Playing();
}

int32_t AudioDeviceModuleImpl::StartRecording() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->StartRecording();
}

int32_t AudioDeviceModuleImpl::StopRecording() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->StopRecording();
}

bool AudioDeviceModuleImpl::Recording() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->Recording();
}

int32_t AudioDeviceModuleImpl::SetAGC(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetAGC(enable);
}

bool AudioDeviceModuleImpl::AGC() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->AGC();
}

int32_t AudioDeviceModuleImpl::SetWaveOutVolume(uint16_t volume_left,
                                                uint16_t volume_right) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetWaveOutVolume(volume_left, volume_right);
}

int32_t AudioDeviceModuleImpl::WaveOutVolume(uint16_t* volume_left,
                                             uint16_t* volume_right) const {
  CHECK_INITIALIZED();
  uint16_t left = 0;
  uint16_t right = 0;
  const int32_t result = ptr_audio_device_->WaveOutVolume(left, right);
  if (result == -1)
    return -1;
  *volume_left = left;
  *volume_right = right;
  return result;
}

int32_t AudioDeviceModuleImpl::InitSpeaker() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->InitSpeaker();
}

bool AudioDeviceModuleImpl::SpeakerIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->SpeakerIsInitialized();
}

int32_t AudioDeviceModuleImpl::InitMicrophone() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->InitMicrophone();
}

bool AudioDeviceModuleImpl::MicrophoneIsInitialized() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->MicrophoneIsInitialized();
}

int32_t AudioDeviceModuleImpl::SpeakerVolumeIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->SpeakerVolumeIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetSpeakerVolume(uint32_t volume) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetSpeakerVolume(volume);
}

int32_t AudioDeviceModuleImpl::SpeakerVolume(uint32_t* volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->SpeakerVolume(local), volume);
}

int32_t AudioDeviceModuleImpl::MaxSpeakerVolume(uint32_t* max_volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->MaxSpeakerVolume(local), max_volume);
}

int32_t AudioDeviceModuleImpl::MinSpeakerVolume(uint32_t* min_volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->MinSpeakerVolume(local), min_volume);
}

int32_t AudioDeviceModuleImpl::SpeakerVolumeStepSize(
    uint16_t* step_size) const {
  FORWARD_OUT(uint16_t, ptr_audio_device_->SpeakerVolumeStepSize(local),
              step_size);
}

int32_t AudioDeviceModuleImpl::MicrophoneVolumeIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->MicrophoneVolumeIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetMicrophoneVolume(uint32_t volume) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetMicrophoneVolume(volume);
}

int32_t AudioDeviceModuleImpl::MicrophoneVolume(uint32_t* volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->MicrophoneVolume(local), volume);
}

int32_t AudioDeviceModuleImpl::MaxMicrophoneVolume(uint32_t* max_volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->MaxMicrophoneVolume(local),
              max_volume);
}

int32_t AudioDeviceModuleImpl::MinMicrophoneVolume(uint32_t* min_volume) const {
  FORWARD_OUT(uint32_t, ptr_audio_device_->MinMicrophoneVolume(local),
              min_volume);
}

int32_t AudioDeviceModuleImpl::MicrophoneVolumeStepSize(
    uint16_t* step_size) const {
  FORWARD_OUT(uint16_t, ptr_audio_device_->MicrophoneVolumeStepSize(local),
              step_size);
}

int32_t AudioDeviceModuleImpl::SpeakerMuteIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->SpeakerMuteIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetSpeakerMute(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetSpeakerMute(enable);
}

int32_t AudioDeviceModuleImpl::SpeakerMute(bool* enabled) const {
  FORWARD_OUT(bool, ptr_audio_device_->SpeakerMute(local), enabled);
}

int32_t AudioDeviceModuleImpl::MicrophoneMuteIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->MicrophoneMuteIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetMicrophoneMute(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetMicrophoneMute(enable);
}

int32_t AudioDeviceModuleImpl::MicrophoneMute(bool* enabled) const {
  FORWARD_OUT(bool, ptr_audio_device_->MicrophoneMute(local), enabled);
}

int32_t AudioDeviceModuleImpl::MicrophoneBoostIsAvailable(bool* available) {
  FORWARD_OUT(bool, ptr_audio_device_->MicrophoneBoostIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetMicrophoneBoost(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetMicrophoneBoost(enable);
}

int32_t AudioDeviceModuleImpl::MicrophoneBoost(bool* enabled) const {
  FORWARD_OUT(bool, ptr_audio_device_->MicrophoneBoost(local), enabled);
}

int32_t AudioDeviceModuleImpl::StereoPlayoutIsAvailable(bool* available) const {
  FORWARD_OUT(bool, ptr_audio_device_->StereoPlayoutIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetStereoPlayout(bool enable) {
  CHECK_INITIALIZED();
  if (ptr_audio_device_->PlayoutIsInitialized())
    return -1;
  if (ptr_audio_device_->SetStereoPlayout(enable) != 0)
    return -1;
  audio_device_buffer_.SetPlayoutChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::StereoPlayout(bool* enabled) const {
  FORWARD_OUT(bool, ptr_audio_device_->StereoPlayout(local), enabled);
}

int32_t AudioDeviceModuleImpl::StereoRecordingIsAvailable(
    bool* available) const {
  FORWARD_OUT(bool, ptr_audio_device_->StereoRecordingIsAvailable(local),
              available);
}

int32_t AudioDeviceModuleImpl::SetStereoRecording(bool enable) {
  CHECK_INITIALIZED();
  if (ptr_audio_device_->RecordingIsInitialized())
    return -1;
  if (ptr_audio_device_->SetStereoRecording(enable) == -1)
    return -1;
  audio_device_buffer_.SetRecordingChannels(enable ? 2 : 1);
  return 0;
}

int32_t AudioDeviceModuleImpl::StereoRecording(bool* enabled) const {
  FORWARD_OUT(bool, ptr_audio_device_->StereoRecording(local), enabled);
}

int32_t AudioDeviceModuleImpl::SetRecordingChannel(const ChannelType channel) {
  CHECK_INITIALIZED();
  bool stereo = false;
  if (ptr_audio_device_->StereoRecording(stereo) == -1)
    return -1;
  return audio_device_buffer_.SetRecordingChannel(channel);
}

int32_t AudioDeviceModuleImpl::RecordingChannel(ChannelType* channel) const {
  CHECK_INITIALIZED();
  ChannelType local = kChannelBoth;
  audio_device_buffer_.RecordingChannel(&local);
  *channel = local;
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutBuffer(const BufferType type,
                                                uint16_t size_ms) {
  CHECK_INITIALIZED();
  if (ptr_audio_device_->PlayoutIsInitialized())
    return -1;
  if (type == kFixedBufferSize && (size_ms < 10 || size_ms > 250))
    return -1;
  return ptr_audio_device_->SetPlayoutBuffer(type, size_ms);
}

int32_t AudioDeviceModuleImpl::PlayoutBuffer(BufferType* type,
                                             uint16_t* size_ms) const {
  CHECK_INITIALIZED();
  BufferType local_type = kAdaptiveBufferSize;
  uint16_t local_size = 0;
  const int32_t result =
      ptr_audio_device_->PlayoutBuffer(local_type, local_size);
  if (result == -1)
    return -1;
  *type = local_type;
  *size_ms = local_size;
  return result;
}

int32_t AudioDeviceModuleImpl::PlayoutDelay(uint16_t* delay_ms) const {
  FORWARD_OUT(uint16_t, ptr_audio_device_->PlayoutDelay(local), delay_ms);
}

int32_t AudioDeviceModuleImpl::RecordingDelay(uint16_t* delay_ms) const {
  FORWARD_OUT(uint16_t, ptr_audio_device_->RecordingDelay(local), delay_ms);
}

int32_t AudioDeviceModuleImpl::CpuLoad(uint16_t* load) const {
  FORWARD_OUT(uint16_t, ptr_audio_device_->CpuLoad(local), load);
}

int32_t AudioDeviceModuleImpl::StartRawOutputFileRecording(
    const char* file_name_utf8) {
  CHECK_INITIALIZED();
  if (!file_name_utf8)
    return -1;
  return audio_device_buffer_.StartOutputFileRecording(file_name_utf8);
}

int32_t AudioDeviceModuleImpl::StopRawOutputFileRecording() {
  CHECK_INITIALIZED();
  return audio_device_buffer_.StopOutputFileRecording();
}

int32_t AudioDeviceModuleImpl::StartRawInputFileRecording(
    const char* file_name_utf8) {
  CHECK_INITIALIZED();
  if (!file_name_utf8)
    return -1;
  return audio_device_buffer_.StartInputFileRecording(file_name_utf8);
}

int32_t AudioDeviceModuleImpl::StopRawInputFileRecording() {
  CHECK_INITIALIZED();
  return audio_device_buffer_.StopInputFileRecording();
}

int32_t AudioDeviceModuleImpl::SetRecordingSampleRate(
    const uint32_t samples_per_sec) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetRecordingSampleRate(samples_per_sec) != 0 ? -1
                                                                         : 0;
}

int32_t AudioDeviceModuleImpl::RecordingSampleRate(
    uint32_t* samples_per_sec) const {
  CHECK_INITIALIZED();
  *samples_per_sec = audio_device_buffer_.RecordingSampleRate();
  return 0;
}

int32_t AudioDeviceModuleImpl::SetPlayoutSampleRate(
    const uint32_t samples_per_sec) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetPlayoutSampleRate(samples_per_sec) != 0 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::PlayoutSampleRate(
    uint32_t* samples_per_sec) const {
  CHECK_INITIALIZED();
  *samples_per_sec = audio_device_buffer_.PlayoutSampleRate();
  return 0;
}

int32_t AudioDeviceModuleImpl::ResetAudioDevice() {
  CHECK_INITIALIZED();
  return ptr_audio_device_->ResetAudioDevice() == -1 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::SetLoudspeakerStatus(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->SetLoudspeakerStatus(enable) != 0 ? -1 : 0;
}

int32_t AudioDeviceModuleImpl::GetLoudspeakerStatus(bool* enabled) const {
  CHECK_INITIALIZED();
  bool local = false;
  if (ptr_audio_device_->GetLoudspeakerStatus(local) != 0)
    return -1;
  *enabled = local;
  return 0;
}

bool AudioDeviceModuleImpl::BuiltInAecIsAvailable() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->BuiltInAecIsAvailable();
}

bool AudioDeviceModuleImpl::BuiltInAgcIsAvailable() const {
  return false;
}

bool AudioDeviceModuleImpl::BuiltInNsIsAvailable() const {
  return false;
}

int32_t AudioDeviceModuleImpl::EnableBuiltInAec(bool enable) {
  CHECK_INITIALIZED();
  return ptr_audio_device_->EnableBuiltInAec(enable);
}

int32_t AudioDeviceModuleImpl::EnableBuiltInAgc(bool /*enable*/) {
  return -1;
}

int32_t AudioDeviceModuleImpl::EnableBuiltInNs(bool /*enable*/) {
  return -1;
}

bool AudioDeviceModuleImpl::BuiltInAecIsEnabled() const {
  CHECK_INITIALIZED_BOOL();
  return ptr_audio_device_->BuiltInAecIsEnabled();
}

int32_t AudioDeviceModuleImpl::ReservedBuiltIn1() {
  return -1;
}

int32_t AudioDeviceModuleImpl::ReservedBuiltIn2() {
  return -1;
}

int32_t AudioDeviceModuleImpl::InputExternalAudio(int32_t /*sample_rate*/,
                                                  int32_t /*channels*/,
                                                  const uint8_t* /*data*/,
                                                  uint32_t /*size_in_bytes*/) {
  return -1;
}

int32_t AudioDeviceModuleImpl::InputExternalEncodedAudio(
    uint32_t /*timestamp*/,
    int32_t /*payload_type*/,
    int32_t /*sample_rate*/,
    int32_t /*samples_per_channel*/,
    int32_t /*channels*/,
    const uint8_t* /*data*/,
    uint32_t /*length*/) {
  return -1;
}

bool AudioDeviceModuleImpl::MixSpeakerWithMicrophone(bool enable,
                                                     bool include_microphone) {
  return ptr_audio_device_->MixSpeakerWithMicrophone(enable,
                                                     include_microphone);
}

int32_t AudioDeviceModuleImpl::LoopbackRecordingIsAvailable(bool* available) {
  bool local = false;
  const int32_t result = ptr_audio_device_->LoopbackRecordingIsAvailable(local);
  if (result == -1)
    return -1;
  *available = local;
  return result;
}

int32_t AudioDeviceModuleImpl::InitLoopbackRecording() {
  return ptr_audio_device_->InitLoopbackRecording();
}

bool AudioDeviceModuleImpl::LoopbackRecordingIsInitialized() const {
  return ptr_audio_device_->LoopbackRecordingIsInitialized();
}

int32_t AudioDeviceModuleImpl::StartLoopbackRecording() {
  return ptr_audio_device_->StartLoopbackRecording();
}

int32_t AudioDeviceModuleImpl::StopLoopbackRecording() {
  return ptr_audio_device_->StopLoopbackRecording();
}

bool AudioDeviceModuleImpl::LoopbackRecording() const {
  return ptr_audio_device_->LoopbackRecording();
}

}  // namespace webrtc
