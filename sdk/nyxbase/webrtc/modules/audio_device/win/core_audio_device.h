#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nyx_os/audio_system.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/modules/audio_device/audio_device_generic.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;
class EventWrapper;
class ThreadWrapper;

// The platform device over the system's endpoints and shared-mode streams:
// one render and one capture thread waiting on their streams, delays from
// the streams' padding and positions, endpoint volume on a 0..255 scale,
// and capture of the speaker output mixed into or replacing the microphone.
class CoreAudioDevice : public AudioDeviceGeneric {
 public:
  static bool CoreAudioIsSupported();

  // |clock| paces playout on a device that does not pace itself (null:
  // the real-time clock); not owned.
  explicit CoreAudioDevice(int32_t id, Clock* clock = nullptr);
  ~CoreAudioDevice() override;

  int32_t ActiveAudioLayer(AudioLayer& audio_layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;
  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t PlayoutDeviceName(uint16_t index, char* name, char* guid) override;
  int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) override;
  int32_t SetPlayoutDevice(WindowsDeviceType device) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType device) override;
  int32_t SetRecordingDevice(uint16_t index) override;
  int32_t PlayoutIsAvailable(bool& available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool& available) override;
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
  int32_t SetWaveOutVolume(uint16_t, uint16_t) override { return -1; }
  int32_t WaveOutVolume(uint16_t&, uint16_t&) const override { return -1; }
  int32_t InitSpeaker() override;
  bool SpeakerIsInitialized() const override;
  int32_t InitMicrophone() override;
  bool MicrophoneIsInitialized() const override;
  int32_t SpeakerVolumeIsAvailable(bool& available) override;
  int32_t SetSpeakerVolume(uint32_t volume) override;
  int32_t SpeakerVolume(uint32_t& volume) const override;
  int32_t MaxSpeakerVolume(uint32_t& max_volume) const override;
  int32_t MinSpeakerVolume(uint32_t& min_volume) const override;
  int32_t SpeakerVolumeStepSize(uint16_t& step_size) const override;
  int32_t MicrophoneVolumeIsAvailable(bool& available) override;
  int32_t SetMicrophoneVolume(uint32_t volume) override;
  int32_t MicrophoneVolume(uint32_t& volume) const override;
  int32_t MaxMicrophoneVolume(uint32_t& max_volume) const override;
  int32_t MinMicrophoneVolume(uint32_t& min_volume) const override;
  int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const override;
  int32_t SpeakerMuteIsAvailable(bool& available) override;
  int32_t SetSpeakerMute(bool enable) override;
  int32_t SpeakerMute(bool& enabled) const override;
  int32_t MicrophoneMuteIsAvailable(bool& available) override;
  int32_t SetMicrophoneMute(bool enable) override;
  int32_t MicrophoneMute(bool& enabled) const override;
  int32_t MicrophoneBoostIsAvailable(bool& available) override;
  int32_t SetMicrophoneBoost(bool) override { return -1; }
  int32_t MicrophoneBoost(bool&) const override { return -1; }
  int32_t StereoPlayoutIsAvailable(bool& available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool& enabled) const override;
  int32_t StereoRecordingIsAvailable(bool& available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool& enabled) const override;
  int32_t SetPlayoutBuffer(const BufferType type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override;
  int32_t PlayoutDelay(uint16_t& delay_ms) const override;
  int32_t RecordingDelay(uint16_t& delay_ms) const override;
  int32_t CpuLoad(uint16_t& load) const override;
  int32_t EnableBuiltInAec(bool enable) override;
  bool BuiltInAecIsEnabled() const override { return false; }
  bool PlayoutWarning() const override;
  bool PlayoutError() const override;
  bool RecordingWarning() const override;
  bool RecordingError() const override;
  void ClearPlayoutWarning() override;
  void ClearPlayoutError() override;
  void ClearRecordingWarning() override;
  void ClearRecordingError() override;
  int32_t CurrentRecordingDeviceName(char* name, char* guid) override;
  int32_t LoopbackRecordingIsAvailable(bool& available) override;
  int32_t InitLoopbackRecording() override;
  bool LoopbackRecordingIsInitialized() const override;
  int32_t StartLoopbackRecording() override;
  int32_t StopLoopbackRecording() override;
  bool LoopbackRecording() const override;
  bool MixSpeakerWithMicrophone(bool enable, bool include_microphone) override;
  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override;

  // The block a capture pass delivers, built from one microphone block and
  // the staged speaker audio: exposed for tests of the mix arithmetic.
  // Returns false when nothing is to be delivered.
  static bool BuildMixedBlock(const int16_t* mic,
                              int mic_channels,
                              const int16_t* speaker,
                              int speaker_channels,
                              int frames,
                              bool include_microphone,
                              int16_t* out);
  // Scalar 0..1 to the 0..255 scale: the first decimal decides the rounding.
  static uint32_t ScalarToVolume(float scalar);

 private:
  struct Selection {
    bool by_index = false;
    WindowsDeviceType role = AudioDeviceModule::kDefaultDevice;
    uint16_t index = 0;
  };

  static bool RenderThreadFunc(void* context);
  static bool CaptureThreadFunc(void* context);
  static bool LoopbackThreadFunc(void* context);
  bool RenderLoop();
  bool CaptureLoop();
  // While the speaker is not mixed into the microphone, what is captured
  // back from it is drained every half period, so that mixing starts on
  // fresh audio.
  void LoopbackLoop();
  // The endpoint of a direction chosen by |selection|; false when none.
  bool ResolveEndpoint(nyx_os::AudioDirection direction,
                       const Selection& selection,
                       nyx_os::AudioEndpointInfo* info);
  int32_t DeviceName(nyx_os::AudioDirection direction,
                     int index,
                     char* name,
                     char* guid);
  // Walks rates and channel preferences; false when no format fits.
  bool NegotiateFormat(const std::string& id,
                       nyx_os::AudioDirection direction,
                       const uint16_t preference[2],
                       nyx_os::AudioFormat* format);
  // Wakes and joins a device thread; false when it took longer than the
  // stop bound.
  bool StopThread(std::unique_ptr<ThreadWrapper>* thread,
                  std::atomic<bool>* running_flag,
                  nyx_os::AudioStream* stream);

  nyx_os::AudioSystem* const system_;
  Clock* const clock_;
  AudioDeviceBuffer* audio_buffer_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  const std::unique_ptr<CriticalSectionWrapper> volume_crit_sect_;

  std::string render_endpoint_;
  std::string capture_endpoint_;
  std::unique_ptr<nyx_os::AudioStream> render_stream_;
  std::unique_ptr<nyx_os::AudioStream> capture_stream_;
  std::unique_ptr<nyx_os::AudioStream> loopback_stream_;

  std::unique_ptr<ThreadWrapper> render_thread_;
  std::unique_ptr<ThreadWrapper> capture_thread_;
  std::unique_ptr<ThreadWrapper> loopback_thread_;
  const std::unique_ptr<EventWrapper> render_started_;
  const std::unique_ptr<EventWrapper> loopback_started_;
  const std::unique_ptr<EventWrapper> loopback_wake_;
  std::atomic<bool> loopback_running_;
  std::atomic<bool> loopback_shutdown_;
  const std::unique_ptr<EventWrapper> capture_started_;
  std::atomic<bool> render_running_;
  std::atomic<bool> capture_running_;
  std::atomic<bool> render_shutdown_;
  std::atomic<bool> capture_shutdown_;

  nyx_os::AudioFormat play_format_;
  uint32_t play_block_size_;
  uint16_t play_channels_;
  std::atomic<int32_t> play_delay_ms_;
  nyx_os::AudioFormat rec_format_;
  uint32_t rec_block_size_;
  uint16_t rec_channels_;
  std::atomic<int32_t> rec_delay_ms_;
  nyx_os::AudioFormat loopback_format_;
  uint32_t loopback_block_size_;
  uint16_t rec_channels_prio_[2];
  uint16_t play_channels_prio_[2];

  std::atomic<bool> initialized_;
  std::atomic<bool> recording_;
  std::atomic<bool> mix_speaker_;
  std::atomic<bool> include_microphone_;
  std::atomic<bool> playing_;
  std::atomic<bool> loopback_recording_;
  std::atomic<bool> rec_is_initialized_;
  std::atomic<bool> play_is_initialized_;
  std::atomic<bool> speaker_is_initialized_;
  std::atomic<bool> microphone_is_initialized_;
  std::atomic<bool> loopback_is_initialized_;
  Selection capture_selection_;
  Selection render_selection_;
  std::atomic<bool> agc_;
  std::atomic<uint16_t> play_warning_;
  std::atomic<uint16_t> play_error_;
  std::atomic<uint16_t> rec_warning_;
  std::atomic<uint16_t> rec_error_;
  BufferType play_buf_type_;
  uint16_t play_buf_delay_fixed_;

  PushResampler<int16_t> loopback_resampler_;
};

}  // namespace webrtc
