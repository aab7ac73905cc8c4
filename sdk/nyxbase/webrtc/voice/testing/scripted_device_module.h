#pragma once

// An audio device module whose state the test sets and reads: volumes and
// their maxima, stereo availability, playing and recording, the device
// selection and the layer. Any operation named in |fail| answers -1 (and
// changes nothing); every operation that selects, starts, stops or sets
// something is logged by name in Calls(), so a test reads which device
// steps an engine operation took and in what order.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/audio_device/include/audio_device.h"

namespace webrtc {
namespace testing {

class ScriptedDeviceModule : public AudioDeviceModule {
 public:
  std::set<std::string> fail;
  bool playing = false;
  bool recording = false;
  bool stereo_playout_available = true;
  bool stereo_recording_available = true;
  bool stereo_playout = false;
  bool stereo_recording = false;
  bool agc = false;
  bool builtin_aec_available = false;
  bool builtin_aec = false;
  uint32_t speaker_volume = 0;
  uint32_t max_speaker_volume = 255;
  uint32_t mic_volume = 0;
  uint32_t max_mic_volume = 255;
  AudioLayer layer = kWindowsCoreAudio;
  uint16_t playout_buffer_ms = 80;
  uint32_t recording_rate = 48000;
  uint32_t playout_rate = 48000;
  int16_t devices = 2;
  ChannelType recording_channel = kChannelBoth;
  // The last selection: an index, or -1/-2 for the two default devices.
  int recording_device = -3;
  int playout_device = -3;

  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }
  int RefCount() const { return ref_count_; }

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override { return --ref_count_; }
  int64_t NextProcessDelayMs() override { return 1000; }
  int32_t Process() override { return 0; }

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override {
    if (Fails("ActiveAudioLayer"))
      return -1;
    *audio_layer = layer;
    return 0;
  }
  ErrorCode LastError() const override { return kAdmErrNone; }
  int32_t Init() override { return Step("Init"); }
  int32_t Terminate() override { return Step("Terminate"); }
  bool Initialized() const override { return true; }

  int16_t PlayoutDevices() override {
    return Fails("PlayoutDevices") ? -1 : devices;
  }
  int16_t RecordingDevices() override {
    return Fails("RecordingDevices") ? -1 : devices;
  }
  int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                     char guid[kAdmMaxGuidSize]) override {
    return Name("CurrentRecordingDeviceName", "current mic", name, guid);
  }
  int32_t PlayoutDeviceName(uint16_t index,
                            char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override {
    return Name("PlayoutDeviceName", "speaker " + std::to_string(index), name,
                guid);
  }
  int32_t RecordingDeviceName(uint16_t index,
                              char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override {
    return Name("RecordingDeviceName", "mic " + std::to_string(index), name,
                guid);
  }

  int32_t SetPlayoutDevice(WindowsDeviceType device) override {
    return Select("SetPlayoutDevice", device, &playout_device);
  }
  int32_t SetPlayoutDevice(uint16_t index) override {
    return Select("SetPlayoutDevice", index, &playout_device);
  }
  int32_t SetRecordingDevice(WindowsDeviceType device) override {
    return Select("SetRecordingDevice", device, &recording_device);
  }
  int32_t SetRecordingDevice(uint16_t index) override {
    return Select("SetRecordingDevice", index, &recording_device);
  }

  int32_t InitPlayout() override { return Step("InitPlayout"); }
  bool PlayoutIsInitialized() const override { return true; }
  int32_t InitRecording() override { return Step("InitRecording"); }
  bool RecordingIsInitialized() const override { return true; }
  int32_t StartPlayout() override {
    return Switch("StartPlayout", &playing, true);
  }
  int32_t StopPlayout() override {
    return Switch("StopPlayout", &playing, false);
  }
  bool Playing() const override { return playing; }
  int32_t StartRecording() override {
    return Switch("StartRecording", &recording, true);
  }
  int32_t StopRecording() override {
    return Switch("StopRecording", &recording, false);
  }
  bool Recording() const override { return recording; }
  int32_t SetAGC(bool enable) override {
    return Switch("SetAGC", &agc, enable);
  }
  bool AGC() const override { return agc; }
  int32_t InitSpeaker() override { return Step("InitSpeaker"); }
  int32_t InitMicrophone() override { return Step("InitMicrophone"); }

  int32_t SetSpeakerVolume(uint32_t volume) override {
    return Set("SetSpeakerVolume", &speaker_volume, volume);
  }
  int32_t SpeakerVolume(uint32_t* volume) const override {
    return Get("SpeakerVolume", speaker_volume, volume);
  }
  int32_t MaxSpeakerVolume(uint32_t* max_volume) const override {
    return Get("MaxSpeakerVolume", max_speaker_volume, max_volume);
  }
  int32_t SetMicrophoneVolume(uint32_t volume) override {
    return Set("SetMicrophoneVolume", &mic_volume, volume);
  }
  int32_t MicrophoneVolume(uint32_t* volume) const override {
    return Get("MicrophoneVolume", mic_volume, volume);
  }
  int32_t MaxMicrophoneVolume(uint32_t* max_volume) const override {
    return Get("MaxMicrophoneVolume", max_mic_volume, max_volume);
  }

  int32_t StereoPlayoutIsAvailable(bool* available) const override {
    if (Fails("StereoPlayoutIsAvailable"))
      return -1;
    *available = stereo_playout_available;
    return 0;
  }
  int32_t SetStereoPlayout(bool enable) override {
    return Switch("SetStereoPlayout", &stereo_playout, enable);
  }
  int32_t StereoRecordingIsAvailable(bool* available) const override {
    if (Fails("StereoRecordingIsAvailable"))
      return -1;
    *available = stereo_recording_available;
    return 0;
  }
  int32_t SetStereoRecording(bool enable) override {
    return Switch("SetStereoRecording", &stereo_recording, enable);
  }
  int32_t SetRecordingChannel(const ChannelType channel) override {
    if (Step("SetRecordingChannel") != 0)
      return -1;
    recording_channel = channel;
    return 0;
  }
  int32_t PlayoutBuffer(BufferType* type, uint16_t* size_ms) const override {
    if (Fails("PlayoutBuffer"))
      return -1;
    *type = kAdaptiveBufferSize;
    *size_ms = playout_buffer_ms;
    return 0;
  }
  int32_t SetRecordingSampleRate(const uint32_t rate) override {
    return Set("SetRecordingSampleRate", &recording_rate, rate);
  }
  int32_t RecordingSampleRate(uint32_t* rate) const override {
    return Get("RecordingSampleRate", recording_rate, rate);
  }
  int32_t SetPlayoutSampleRate(const uint32_t rate) override {
    return Set("SetPlayoutSampleRate", &playout_rate, rate);
  }
  int32_t PlayoutSampleRate(uint32_t* rate) const override {
    return Get("PlayoutSampleRate", playout_rate, rate);
  }
  bool BuiltInAecIsAvailable() const override { return builtin_aec_available; }
  int32_t EnableBuiltInAec(bool enable) override {
    return Switch("EnableBuiltInAec", &builtin_aec, enable);
  }

  // The rest answer success and change nothing.
  int32_t RegisterEventObserver(AudioDeviceObserver*) override { return 0; }
  int32_t RegisterAudioCallback(AudioTransport*) override { return 0; }
  int32_t PlayoutIsAvailable(bool*) override { return 0; }
  int32_t RecordingIsAvailable(bool*) override { return 0; }
  int32_t SetWaveOutVolume(uint16_t, uint16_t) override { return 0; }
  int32_t WaveOutVolume(uint16_t*, uint16_t*) const override { return 0; }
  bool SpeakerIsInitialized() const override { return true; }
  bool MicrophoneIsInitialized() const override { return true; }
  int32_t SpeakerVolumeIsAvailable(bool*) override { return 0; }
  int32_t MinSpeakerVolume(uint32_t*) const override { return 0; }
  int32_t SpeakerVolumeStepSize(uint16_t*) const override { return 0; }
  int32_t MicrophoneVolumeIsAvailable(bool*) override { return 0; }
  int32_t MinMicrophoneVolume(uint32_t*) const override { return 0; }
  int32_t MicrophoneVolumeStepSize(uint16_t*) const override { return 0; }
  int32_t SpeakerMuteIsAvailable(bool*) override { return 0; }
  int32_t SetSpeakerMute(bool) override { return 0; }
  int32_t SpeakerMute(bool*) const override { return 0; }
  int32_t MicrophoneMuteIsAvailable(bool*) override { return 0; }
  int32_t SetMicrophoneMute(bool) override { return 0; }
  int32_t MicrophoneMute(bool*) const override { return 0; }
  int32_t MicrophoneBoostIsAvailable(bool*) override { return 0; }
  int32_t SetMicrophoneBoost(bool) override { return 0; }
  int32_t MicrophoneBoost(bool*) const override { return 0; }
  int32_t StereoPlayout(bool* enabled) const override {
    *enabled = stereo_playout;
    return 0;
  }
  int32_t StereoRecording(bool* enabled) const override {
    *enabled = stereo_recording;
    return 0;
  }
  int32_t RecordingChannel(ChannelType* channel) const override {
    *channel = recording_channel;
    return 0;
  }
  int32_t SetPlayoutBuffer(const BufferType, uint16_t) override { return 0; }
  int32_t PlayoutDelay(uint16_t*) const override { return 0; }
  int32_t RecordingDelay(uint16_t*) const override { return 0; }
  int32_t CpuLoad(uint16_t*) const override { return 0; }
  int32_t StartRawOutputFileRecording(const char*) override { return 0; }
  int32_t StopRawOutputFileRecording() override { return 0; }
  int32_t StartRawInputFileRecording(const char*) override { return 0; }
  int32_t StopRawInputFileRecording() override { return 0; }
  int32_t ResetAudioDevice() override { return 0; }
  int32_t SetLoudspeakerStatus(bool) override { return 0; }
  int32_t GetLoudspeakerStatus(bool*) const override { return 0; }
  bool BuiltInAgcIsAvailable() const override { return false; }
  bool BuiltInNsIsAvailable() const override { return false; }
  int32_t EnableBuiltInAgc(bool) override { return 0; }
  int32_t EnableBuiltInNs(bool) override { return 0; }
  bool BuiltInAecIsEnabled() const override { return builtin_aec; }
  int32_t ReservedBuiltIn1() override { return 0; }
  int32_t ReservedBuiltIn2() override { return 0; }
  int32_t InputExternalAudio(int32_t,
                             int32_t,
                             const uint8_t*,
                             uint32_t) override {
    return 0;
  }
  int32_t InputExternalEncodedAudio(uint32_t,
                                    int32_t,
                                    int32_t,
                                    int32_t,
                                    int32_t,
                                    const uint8_t*,
                                    uint32_t) override {
    return 0;
  }
  bool MixSpeakerWithMicrophone(bool, bool) override { return false; }
  int32_t LoopbackRecordingIsAvailable(bool*) override { return 0; }
  int32_t InitLoopbackRecording() override { return 0; }
  bool LoopbackRecordingIsInitialized() const override { return false; }
  int32_t StartLoopbackRecording() override { return 0; }
  int32_t StopLoopbackRecording() override { return 0; }
  bool LoopbackRecording() const override { return false; }

  ~ScriptedDeviceModule() override {}

 private:
  bool Fails(const std::string& name) const { return fail.count(name) != 0; }
  int32_t Step(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back(name);
    }
    return Fails(name) ? -1 : 0;
  }
  int32_t Switch(const std::string& name, bool* flag, bool value) {
    if (Step(name) != 0)
      return -1;
    *flag = value;
    return 0;
  }
  int32_t Set(const std::string& name, uint32_t* field, uint32_t value) {
    if (Step(name + "(" + std::to_string(value) + ")") != 0 || Fails(name))
      return -1;
    *field = value;
    return 0;
  }
  int32_t Get(const std::string& name, uint32_t value, uint32_t* out) const {
    if (Fails(name))
      return -1;
    *out = value;
    return 0;
  }
  int32_t Select(const std::string& name, int device, int* selected) {
    if (Step(name + "(" + std::to_string(device) + ")") != 0 || Fails(name))
      return -1;
    *selected = device;
    return 0;
  }
  int32_t Name(const std::string& op,
               const std::string& value,
               char* name,
               char* guid) {
    if (Fails(op))
      return -1;
    snprintf(name, kAdmMaxDeviceNameSize, "%s", value.c_str());
    if (guid)
      snprintf(guid, kAdmMaxGuidSize, "{%s}", value.c_str());
    return 0;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::atomic<int> ref_count_{0};
};

}  // namespace testing
}  // namespace webrtc
