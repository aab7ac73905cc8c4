#pragma once

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "webrtc/modules/audio_device/audio_device_generic.h"

namespace webrtc {
namespace testing {

// A platform device that logs the name of every operation called on it and
// answers each with one scripted result (|result_| for int results,
// |bool_result_| for bool ones), writing |out_value_| (true for bools,
// "fake" for names) to out parameters on success. Tests read which device
// operation a module call reached and what the caller got back.
class RecordingAudioDeviceGeneric : public AudioDeviceGeneric {
 public:
  struct Flags {
    bool playoutWarning = false;
    bool playoutError = false;
    bool recordingWarning = false;
    bool recordingError = false;
  };

  int32_t result_ = 0;
  bool bool_result_ = true;
  uint32_t out_value_ = 42;
  bool playout_initialized_ = false;
  bool recording_initialized_ = false;
  bool recording_ = false;
  Flags flags_;
  AudioDeviceBuffer* attached_buffer_ = nullptr;

  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

  int32_t ActiveAudioLayer(AudioLayer& audio_layer) const override {
    Log("ActiveAudioLayer");
    if (result_ != -1) {
      audio_layer = AudioDeviceModule::kWindowsCoreAudio;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t Init() override {
    Log("Init");
    return static_cast<int32_t>(result_);
  }

  int32_t Terminate() override {
    Log("Terminate");
    return static_cast<int32_t>(result_);
  }

  bool Initialized() const override {
    Log("Initialized");
    return bool_result_;
  }

  int16_t PlayoutDevices() override {
    Log("PlayoutDevices");
    return static_cast<int16_t>(result_);
  }

  int16_t RecordingDevices() override {
    Log("RecordingDevices");
    return static_cast<int16_t>(result_);
  }

  int32_t PlayoutDeviceName(uint16_t /*index*/,
                            char* name,
                            char* guid) override {
    Log("PlayoutDeviceName");
    if (result_ != -1) {
      if (name)
        strcpy(name, "fake");
      if (guid)
        strcpy(guid, "fake");
    }
    return static_cast<int32_t>(result_);
  }

  int32_t RecordingDeviceName(uint16_t /*index*/,
                              char* name,
                              char* guid) override {
    Log("RecordingDeviceName");
    if (result_ != -1) {
      if (name)
        strcpy(name, "fake");
      if (guid)
        strcpy(guid, "fake");
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetPlayoutDevice(WindowsDeviceType /*device*/) override {
    Log("SetPlayoutDevice");
    return static_cast<int32_t>(result_);
  }

  int32_t SetPlayoutDevice(uint16_t /*index*/) override {
    Log("SetPlayoutDevice");
    return static_cast<int32_t>(result_);
  }

  int32_t SetRecordingDevice(WindowsDeviceType /*device*/) override {
    Log("SetRecordingDevice");
    return static_cast<int32_t>(result_);
  }

  int32_t SetRecordingDevice(uint16_t /*index*/) override {
    Log("SetRecordingDevice");
    return static_cast<int32_t>(result_);
  }

  int32_t PlayoutIsAvailable(bool& available) override {
    Log("PlayoutIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t InitPlayout() override {
    Log("InitPlayout");
    return static_cast<int32_t>(result_);
  }

  bool PlayoutIsInitialized() const override {
    Log("PlayoutIsInitialized");
    return playout_initialized_;
  }

  int32_t RecordingIsAvailable(bool& available) override {
    Log("RecordingIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t InitRecording() override {
    Log("InitRecording");
    return static_cast<int32_t>(result_);
  }

  bool RecordingIsInitialized() const override {
    Log("RecordingIsInitialized");
    return recording_initialized_;
  }

  int32_t StartPlayout() override {
    Log("StartPlayout");
    return static_cast<int32_t>(result_);
  }

  int32_t StopPlayout() override {
    Log("StopPlayout");
    return static_cast<int32_t>(result_);
  }

  bool Playing() const override {
    Log("Playing");
    return bool_result_;
  }

  int32_t StartRecording() override {
    Log("StartRecording");
    return static_cast<int32_t>(result_);
  }

  int32_t StopRecording() override {
    Log("StopRecording");
    return static_cast<int32_t>(result_);
  }

  bool Recording() const override {
    Log("Recording");
    return recording_;
  }

  int32_t SetAGC(bool /*enable*/) override {
    Log("SetAGC");
    return static_cast<int32_t>(result_);
  }

  bool AGC() const override {
    Log("AGC");
    return bool_result_;
  }

  int32_t SetWaveOutVolume(uint16_t /*volume_left*/,
                           uint16_t /*volume_right*/) override {
    Log("SetWaveOutVolume");
    return static_cast<int32_t>(result_);
  }

  int32_t WaveOutVolume(uint16_t& volume_left,
                        uint16_t& volume_right) const override {
    Log("WaveOutVolume");
    if (result_ != -1) {
      volume_left = static_cast<uint16_t>(out_value_);
      volume_right = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t InitSpeaker() override {
    Log("InitSpeaker");
    return static_cast<int32_t>(result_);
  }

  bool SpeakerIsInitialized() const override {
    Log("SpeakerIsInitialized");
    return bool_result_;
  }

  int32_t InitMicrophone() override {
    Log("InitMicrophone");
    return static_cast<int32_t>(result_);
  }

  bool MicrophoneIsInitialized() const override {
    Log("MicrophoneIsInitialized");
    return bool_result_;
  }

  int32_t SpeakerVolumeIsAvailable(bool& available) override {
    Log("SpeakerVolumeIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetSpeakerVolume(uint32_t /*volume*/) override {
    Log("SetSpeakerVolume");
    return static_cast<int32_t>(result_);
  }

  int32_t SpeakerVolume(uint32_t& volume) const override {
    Log("SpeakerVolume");
    if (result_ != -1) {
      volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MaxSpeakerVolume(uint32_t& max_volume) const override {
    Log("MaxSpeakerVolume");
    if (result_ != -1) {
      max_volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MinSpeakerVolume(uint32_t& min_volume) const override {
    Log("MinSpeakerVolume");
    if (result_ != -1) {
      min_volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SpeakerVolumeStepSize(uint16_t& step_size) const override {
    Log("SpeakerVolumeStepSize");
    if (result_ != -1) {
      step_size = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneVolumeIsAvailable(bool& available) override {
    Log("MicrophoneVolumeIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetMicrophoneVolume(uint32_t /*volume*/) override {
    Log("SetMicrophoneVolume");
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneVolume(uint32_t& volume) const override {
    Log("MicrophoneVolume");
    if (result_ != -1) {
      volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MaxMicrophoneVolume(uint32_t& max_volume) const override {
    Log("MaxMicrophoneVolume");
    if (result_ != -1) {
      max_volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MinMicrophoneVolume(uint32_t& min_volume) const override {
    Log("MinMicrophoneVolume");
    if (result_ != -1) {
      min_volume = static_cast<uint32_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const override {
    Log("MicrophoneVolumeStepSize");
    if (result_ != -1) {
      step_size = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SpeakerMuteIsAvailable(bool& available) override {
    Log("SpeakerMuteIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetSpeakerMute(bool /*enable*/) override {
    Log("SetSpeakerMute");
    return static_cast<int32_t>(result_);
  }

  int32_t SpeakerMute(bool& enabled) const override {
    Log("SpeakerMute");
    if (result_ != -1) {
      enabled = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneMuteIsAvailable(bool& available) override {
    Log("MicrophoneMuteIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetMicrophoneMute(bool /*enable*/) override {
    Log("SetMicrophoneMute");
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneMute(bool& enabled) const override {
    Log("MicrophoneMute");
    if (result_ != -1) {
      enabled = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneBoostIsAvailable(bool& available) override {
    Log("MicrophoneBoostIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetMicrophoneBoost(bool /*enable*/) override {
    Log("SetMicrophoneBoost");
    return static_cast<int32_t>(result_);
  }

  int32_t MicrophoneBoost(bool& enabled) const override {
    Log("MicrophoneBoost");
    if (result_ != -1) {
      enabled = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t StereoPlayoutIsAvailable(bool& available) override {
    Log("StereoPlayoutIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetStereoPlayout(bool /*enable*/) override {
    Log("SetStereoPlayout");
    return static_cast<int32_t>(result_);
  }

  int32_t StereoPlayout(bool& enabled) const override {
    Log("StereoPlayout");
    if (result_ != -1) {
      enabled = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t StereoRecordingIsAvailable(bool& available) override {
    Log("StereoRecordingIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetStereoRecording(bool /*enable*/) override {
    Log("SetStereoRecording");
    return static_cast<int32_t>(result_);
  }

  int32_t StereoRecording(bool& enabled) const override {
    Log("StereoRecording");
    if (result_ != -1) {
      enabled = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetPlayoutBuffer(const BufferType /*type*/,
                           uint16_t /*size_ms*/) override {
    Log("SetPlayoutBuffer");
    return static_cast<int32_t>(result_);
  }

  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override {
    Log("PlayoutBuffer");
    if (result_ != -1) {
      type = AudioDeviceModule::kFixedBufferSize;
      size_ms = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t PlayoutDelay(uint16_t& delay_ms) const override {
    Log("PlayoutDelay");
    if (result_ != -1) {
      delay_ms = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t RecordingDelay(uint16_t& delay_ms) const override {
    Log("RecordingDelay");
    if (result_ != -1) {
      delay_ms = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t CpuLoad(uint16_t& load) const override {
    Log("CpuLoad");
    if (result_ != -1) {
      load = static_cast<uint16_t>(out_value_);
    }
    return static_cast<int32_t>(result_);
  }

  int32_t SetRecordingSampleRate(const uint32_t /*samples_per_sec*/) override {
    Log("SetRecordingSampleRate");
    return static_cast<int32_t>(result_);
  }

  int32_t SetPlayoutSampleRate(const uint32_t /*samples_per_sec*/) override {
    Log("SetPlayoutSampleRate");
    return static_cast<int32_t>(result_);
  }

  int32_t SetLoudspeakerStatus(bool /*enable*/) override {
    Log("SetLoudspeakerStatus");
    return static_cast<int32_t>(result_);
  }

  int32_t GetLoudspeakerStatus(bool& enable) const override {
    Log("GetLoudspeakerStatus");
    if (result_ != -1) {
      enable = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t ResetAudioDevice() override {
    Log("ResetAudioDevice");
    return static_cast<int32_t>(result_);
  }

  int32_t DeviceControl(uint32_t, uint32_t, uint32_t, uint32_t) override {
    Log("DeviceControl");
    return static_cast<int32_t>(result_);
  }

  bool BuiltInAecIsAvailable() const override {
    Log("BuiltInAecIsAvailable");
    return bool_result_;
  }

  bool BuiltInAgcIsAvailable() const override {
    Log("BuiltInAgcIsAvailable");
    return bool_result_;
  }

  bool BuiltInNsIsAvailable() const override {
    Log("BuiltInNsIsAvailable");
    return bool_result_;
  }

  int32_t EnableBuiltInAec(bool /*enable*/) override {
    Log("EnableBuiltInAec");
    return static_cast<int32_t>(result_);
  }

  int32_t EnableBuiltInAgc(bool /*enable*/) override {
    Log("EnableBuiltInAgc");
    return static_cast<int32_t>(result_);
  }

  int32_t EnableBuiltInNs(bool /*enable*/) override {
    Log("EnableBuiltInNs");
    return static_cast<int32_t>(result_);
  }

  bool BuiltInAecIsEnabled() const override {
    Log("BuiltInAecIsEnabled");
    return bool_result_;
  }

  int32_t ReservedBuiltIn1() override {
    Log("ReservedBuiltIn1");
    return static_cast<int32_t>(result_);
  }

  int32_t ReservedBuiltIn2() override {
    Log("ReservedBuiltIn2");
    return static_cast<int32_t>(result_);
  }

  bool PlayoutWarning() const override { return flags_.playoutWarning; }

  bool PlayoutError() const override { return flags_.playoutError; }

  bool RecordingWarning() const override { return flags_.recordingWarning; }

  bool RecordingError() const override { return flags_.recordingError; }

  void ClearPlayoutWarning() override {
    Log("ClearPlayoutWarning");
    flags_.playoutWarning = false;
  }

  void ClearPlayoutError() override {
    Log("ClearPlayoutError");
    flags_.playoutError = false;
  }

  void ClearRecordingWarning() override {
    Log("ClearRecordingWarning");
    flags_.recordingWarning = false;
  }

  void ClearRecordingError() override {
    Log("ClearRecordingError");
    flags_.recordingError = false;
  }

  int32_t CurrentRecordingDeviceName(char* name, char* guid) override {
    Log("CurrentRecordingDeviceName");
    if (result_ != -1) {
      if (name)
        strcpy(name, "fake");
      if (guid)
        strcpy(guid, "fake");
    }
    return static_cast<int32_t>(result_);
  }

  int32_t InputExternalAudio(int32_t /*sample_rate*/,
                             int32_t /*channels*/,
                             const uint8_t* /*data*/,
                             uint32_t /*size_in_bytes*/) override {
    Log("InputExternalAudio");
    return static_cast<int32_t>(result_);
  }

  int32_t InputExternalEncodedAudio(uint32_t /*timestamp*/,
                                    int32_t /*payload_type*/,
                                    int32_t /*sample_rate*/,
                                    int32_t /*samples_per_channel*/,
                                    int32_t /*channels*/,
                                    const uint8_t* /*data*/,
                                    uint32_t /*length*/) override {
    Log("InputExternalEncodedAudio");
    return static_cast<int32_t>(result_);
  }

  int32_t LoopbackRecordingIsAvailable(bool& available) override {
    Log("LoopbackRecordingIsAvailable");
    if (result_ != -1) {
      available = true;
    }
    return static_cast<int32_t>(result_);
  }

  int32_t InitLoopbackRecording() override {
    Log("InitLoopbackRecording");
    return static_cast<int32_t>(result_);
  }

  bool LoopbackRecordingIsInitialized() const override {
    Log("LoopbackRecordingIsInitialized");
    return bool_result_;
  }

  int32_t StartLoopbackRecording() override {
    Log("StartLoopbackRecording");
    return static_cast<int32_t>(result_);
  }

  int32_t StopLoopbackRecording() override {
    Log("StopLoopbackRecording");
    return static_cast<int32_t>(result_);
  }

  bool LoopbackRecording() const override {
    Log("LoopbackRecording");
    return bool_result_;
  }

  bool MixSpeakerWithMicrophone(bool /*enable*/,
                                bool /*include_microphone*/) override {
    Log("MixSpeakerWithMicrophone");
    return bool_result_;
  }

  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override {
    attached_buffer_ = audio_buffer;
  }

 private:
  void Log(const char* name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(name);
  }

  mutable std::mutex mutex_;
  mutable std::vector<std::string> calls_;
};

}  // namespace testing
}  // namespace webrtc
