#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/audio_device/audio_device_generic.h"
#include "webrtc/modules/audio_device/encoded_audio_frame_pool.h"
#include "webrtc/modules/audio_device/external_audio_ring_buffer.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;
class EventWrapper;
class ThreadWrapper;

// Wraps a platform device and adds one more recording device,
// "fake_audio_device", after the platform's own. While it is selected the
// microphone is replaced by what the application pushes: PCM, paced out as
// 10 ms blocks by a capture thread (silence when the application falls
// behind), or encoded frames handed one by one to the transport.
class AudioDeviceGenericExt : public AudioDeviceGeneric {
 public:
  static const char kDeviceName[];
  static const char kDeviceGuid[];
  // Newest encoded frames kept when the capture thread falls behind.
  static constexpr size_t kMaxQueuedFrames = 24;
  static constexpr size_t kRingBytes = 16384;

  // Takes |platform_device|. |clock| paces the PCM blocks (null: the
  // process-wide real-time clock).
  explicit AudioDeviceGenericExt(AudioDeviceGeneric* platform_device,
                                 Clock* clock = nullptr);
  ~AudioDeviceGenericExt() override;

  int32_t StartExternalRecording();
  int32_t StopExternalRecording();

  // The name the last capture thread was started with.
  std::string CaptureThreadNameForTesting() const;
  size_t QueuedFramesForTesting() const;

  // Operations with behaviour of their own.
  int32_t Terminate() override;
  int16_t RecordingDevices() override;
  int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) override;
  int32_t SetRecordingDevice(uint16_t index) override;
  int32_t RecordingIsAvailable(bool& available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;
  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;
  int32_t MicrophoneVolumeIsAvailable(bool& available) override;
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t& volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t& max_volume) const override;
  int32_t MinMicrophoneVolume(uint32_t& min_volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const override;
  int32_t MicrophoneMuteIsAvailable(bool& available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool& enabled) const override;
  int32_t SetMicrophoneBoost(bool enable) override;
  int32_t StereoRecordingIsAvailable(bool& available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool& enabled) const override;
  int32_t RecordingDelay(uint16_t& delay_ms) const override;
  int32_t SetRecordingSampleRate(const uint32_t samples_per_sec) override;
  int32_t ResetAudioDevice() override;
  int32_t CurrentRecordingDeviceName(char* name, char* guid) override;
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
  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override;

  // Forwarded unchanged to the platform device.
  int32_t ActiveAudioLayer(AudioLayer& audio_layer) const override;
  int32_t Init() override;
  bool Initialized() const override;
  int16_t PlayoutDevices() override;
  int32_t PlayoutDeviceName(uint16_t index, char* name, char* guid) override;
  int32_t SetPlayoutDevice(WindowsDeviceType device) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType device) override;
  int32_t PlayoutIsAvailable(bool& available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t SetWaveOutVolume(uint16_t volume_left,
                           uint16_t volume_right) override;
  int32_t WaveOutVolume(uint16_t& volume_left,
                        uint16_t& volume_right) const override;
  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t SpeakerVolumeIsAvailable(bool& available) override;
  int32_t SetSpeakerVolume(uint32_t volume) override;
  int32_t SpeakerVolume(uint32_t& volume) const override;
  int32_t MaxSpeakerVolume(uint32_t& max_volume) const override;
  int32_t MinSpeakerVolume(uint32_t& min_volume) const override;
  int32_t SpeakerVolumeStepSize(uint16_t& step_size) const override;
  int32_t SpeakerMuteIsAvailable(bool& available) override;
  int32_t SetSpeakerMute(bool enable) override;
  int32_t SpeakerMute(bool& enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool& available) override;
  int32_t MicrophoneBoost(bool& enabled) const override;
  int32_t StereoPlayoutIsAvailable(bool& available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool& enabled) const override;
  int32_t SetPlayoutBuffer(const BufferType type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override;
  int32_t PlayoutDelay(uint16_t& delay_ms) const override;
  int32_t CpuLoad(uint16_t& load) const override;
  int32_t SetPlayoutSampleRate(const uint32_t samples_per_sec) override;
  int32_t SetLoudspeakerStatus(bool enable) override;
  int32_t GetLoudspeakerStatus(bool& enable) const override;
  int32_t DeviceControl(uint32_t a0,
                        uint32_t a1,
                        uint32_t a2,
                        uint32_t a3) override;
  bool BuiltInAecIsAvailable() const override;
  bool BuiltInAgcIsAvailable() const override;
  bool BuiltInNsIsAvailable() const override;
  int32_t EnableBuiltInAec(bool enable) override;
  int32_t EnableBuiltInAgc(bool enable) override;
  int32_t EnableBuiltInNs(bool enable) override;
  bool BuiltInAecIsEnabled() const override;
  int32_t ReservedBuiltIn1() override;
  int32_t ReservedBuiltIn2() override;
  bool PlayoutWarning() const override;
  bool PlayoutError() const override;
  bool RecordingWarning() const override;
  bool RecordingError() const override;
  void ClearPlayoutWarning() override;
  void ClearPlayoutError() override;
  void ClearRecordingWarning() override;
  void ClearRecordingError() override;

 private:
  static bool CaptureThreadFunc(void* context);
  bool ExternalCaptureProcess();
  // Whether the extra device is the selected recording device, with the
  // cached device count or a fresh one.
  bool ExternalSelected() const;
  bool ExternalSelectedRefreshed();
  // Stores a new pushed format and sizes the block for it. Lock held.
  void SetFormatLocked(int32_t sample_rate, int32_t channels);
  void ClearQueueLocked();

  AudioDeviceBuffer* audio_buffer_;
  const std::unique_ptr<AudioDeviceGeneric> platform_;
  ExternalAudioRingBuffer ring_;
  std::vector<uint8_t> block_;
  std::unique_ptr<ThreadWrapper> capture_thread_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  const std::unique_ptr<EventWrapper> frame_queued_;
  Clock* const clock_;
  uint32_t block_bytes_;
  uint32_t block_samples_;
  int64_t next_due_ms_;
  std::atomic<int32_t> sample_rate_;
  std::atomic<int32_t> channels_;
  std::atomic<uint32_t> microphone_volume_;
  std::atomic<uint16_t> recording_index_;
  std::atomic<int16_t> recording_device_count_;
  std::atomic<bool> external_recording_;
  std::atomic<bool> external_recording_initialized_;
  std::atomic<bool> external_microphone_initialized_;
  std::atomic<bool> external_microphone_muted_;
  std::atomic<bool> encoded_mode_;
  EncodedAudioFramePool frame_pool_;
  std::deque<EncodedAudioFrame*> frame_queue_;
  std::string capture_thread_name_;
};

}  // namespace webrtc
