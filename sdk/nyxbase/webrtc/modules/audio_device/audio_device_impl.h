#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace webrtc {

class AudioDeviceGeneric;
class CriticalSectionWrapper;

// The module over one platform device: forwards nearly every operation to
// the device once initialised, owns the device buffer the device's threads
// talk to, and once a second turns the device's error and warning flags
// into observer calls. Reference counted; Create hands it out with a count
// of 0 and the caller takes the first reference.
class AudioDeviceModuleImpl : public AudioDeviceModule {
 public:
  enum PlatformType { kPlatformNotSupported = 0, kPlatformWin32 = 1 };

  static AudioDeviceModule* Create(
      int32_t id,
      AudioLayer audio_layer = kPlatformDefaultAudio);
  // A module over |device| (owned), for tests of the module and of callers
  // that need a device of their own making.
  static AudioDeviceModule* CreateForTesting(int32_t id,
                                             AudioDeviceGeneric* device);

  AudioDeviceModuleImpl(int32_t id, AudioLayer audio_layer);
  ~AudioDeviceModuleImpl() override;

  int32_t CheckPlatform();
  // Chooses and creates the device for the audio layer; -1 without one.
  virtual int32_t CreatePlatformSpecificObjects();
  int32_t AttachAudioBuffer();

  // ProcessModule
  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

  int32_t AddRef() override;
  int32_t Release() override;

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override;
  ErrorCode LastError() const override;
  int32_t RegisterEventObserver(AudioDeviceObserver* event_callback) override;
  int32_t RegisterAudioCallback(AudioTransport* audio_callback) override;

  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;

  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                     char guid[kAdmMaxGuidSize]) override;
  int32_t PlayoutDeviceName(uint16_t index,
                            char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index,
                              char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDevice(WindowsDeviceType device) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType device) override;
  int32_t SetRecordingDevice(uint16_t index) override;

  int32_t PlayoutIsAvailable(bool* available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool* available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;
  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  int32_t SetWaveOutVolume(uint16_t volume_left,
                           uint16_t volume_right) override;
  int32_t WaveOutVolume(uint16_t* volume_left,
                        uint16_t* volume_right) const override;
  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;
  int32_t SpeakerVolumeIsAvailable(bool* available) override;
  int32_t SetSpeakerVolume(uint32_t volume) override;
  int32_t SpeakerVolume(uint32_t* volume) const override;
  int32_t MaxSpeakerVolume(uint32_t* max_volume) const override;
  int32_t MinSpeakerVolume(uint32_t* min_volume) const override;
  int32_t SpeakerVolumeStepSize(uint16_t* step_size) const override;
  int32_t MicrophoneVolumeIsAvailable(bool* available) override;
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t* volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t* max_volume) const override;
  int32_t MinMicrophoneVolume(uint32_t* min_volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t* step_size) const override;
  int32_t SpeakerMuteIsAvailable(bool* available) override;
  int32_t SetSpeakerMute(bool enable) override;
  int32_t SpeakerMute(bool* enabled) const override;
  int32_t MicrophoneMuteIsAvailable(bool* available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool* enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool* available) override;
  int32_t SetMicrophoneBoost(bool enable) override;
  int32_t MicrophoneBoost(bool* enabled) const override;
  int32_t StereoPlayoutIsAvailable(bool* available) const override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool* enabled) const override;
  int32_t StereoRecordingIsAvailable(bool* available) const override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool* enabled) const override;
  int32_t SetRecordingChannel(const ChannelType channel) override;
  int32_t RecordingChannel(ChannelType* channel) const override;
  int32_t SetPlayoutBuffer(const BufferType type,
                           uint16_t size_ms = 0) override;
  int32_t PlayoutBuffer(BufferType* type, uint16_t* size_ms) const override;
  int32_t PlayoutDelay(uint16_t* delay_ms) const override;
  int32_t RecordingDelay(uint16_t* delay_ms) const override;
  int32_t CpuLoad(uint16_t* load) const override;
  int32_t StartRawOutputFileRecording(const char* file_name_utf8) override;
  int32_t StopRawOutputFileRecording() override;
  int32_t StartRawInputFileRecording(const char* file_name_utf8) override;
  int32_t StopRawInputFileRecording() override;
  int32_t SetRecordingSampleRate(const uint32_t samples_per_sec) override;
  int32_t RecordingSampleRate(uint32_t* samples_per_sec) const override;
  int32_t SetPlayoutSampleRate(const uint32_t samples_per_sec) override;
  int32_t PlayoutSampleRate(uint32_t* samples_per_sec) const override;
  int32_t ResetAudioDevice() override;
  int32_t SetLoudspeakerStatus(bool enable) override;
  int32_t GetLoudspeakerStatus(bool* enabled) const override;
  bool BuiltInAecIsAvailable() const override;
  bool BuiltInAgcIsAvailable() const override;
  bool BuiltInNsIsAvailable() const override;
  int32_t EnableBuiltInAec(bool enable) override;
  int32_t EnableBuiltInAgc(bool enable) override;
  int32_t EnableBuiltInNs(bool enable) override;
  bool BuiltInAecIsEnabled() const override;
  int32_t ReservedBuiltIn1() override;
  int32_t ReservedBuiltIn2() override;
  int32_t InputExternalAudio(int32_t sample_rate,
                             int32_t channels,
                             const uint8_t* data,
                             uint32_t size_in_bytes) override;
  int32_t InputExternalEncodedAudio(uint32_t timestamp,
                                    int32_t payload_type,
                                    int32_t sample_rate,
                                    int32_t samples_per_channel,
                                    int32_t channels,
                                    const uint8_t* data,
                                    uint32_t length) override;
  bool MixSpeakerWithMicrophone(bool enable, bool include_microphone) override;
  int32_t LoopbackRecordingIsAvailable(bool* available) override;
  int32_t InitLoopbackRecording() override;
  bool LoopbackRecordingIsInitialized() const override;
  int32_t StartLoopbackRecording() override;
  int32_t StopLoopbackRecording() override;
  bool LoopbackRecording() const override;

 protected:
  // The device chosen for |layer| (changed to the layer actually used), or
  // null.
  static AudioDeviceGeneric* CreateDeviceForLayer(int32_t id,
                                                  AudioLayer* layer);

  AudioDeviceGeneric* device() const { return ptr_audio_device_; }
  void set_device(AudioDeviceGeneric* device) { ptr_audio_device_ = device; }
  AudioDeviceBuffer* audio_device_buffer() { return &audio_device_buffer_; }
  int32_t id() const { return id_; }

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_event_cb_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_audio_cb_;
  AudioDeviceObserver* ptr_cb_audio_device_observer_;
  AudioDeviceGeneric* ptr_audio_device_;
  AudioDeviceBuffer audio_device_buffer_;
  const int32_t id_;
  AudioLayer platform_audio_layer_;
  int64_t last_process_time_;
  PlatformType platform_type_;
  bool initialized_;
  mutable ErrorCode last_error_;
  std::atomic<int32_t> ref_count_;
};

}  // namespace webrtc
