#pragma once

// The device of audio layer 1 over the wave-in/wave-out system: 48000 Hz,
// 16-bit PCM in 10 ms blocks. Playout is steered by WavePlayoutSteering;
// the audio pass is driven by the caller with the millisecond clock, so
// that the whole path runs on a virtual clock in tests. Speaker and
// microphone volume, mute and boost go through the wave mixers.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "webrtc/modules/audio_device/audio_device_generic.h"
#include "webrtc/modules/audio_device/win/wave_mixer_manager.h"
#include "webrtc/modules/audio_device/win/wave_playout_steering.h"
#include "webrtc/modules/audio_device/win/wave_recording_delay.h"
#include "webrtc/modules/audio_device/win/wave_recording_health.h"
#include "webrtc/modules/audio_device/win/wave_timer_watch.h"

namespace webrtc {

class AudioDeviceBuffer;
class EventTimerWrapper;
class EventWrapper;
class ThreadWrapper;

class WaveAudioDevice : public AudioDeviceGeneric {
 public:
  static constexpr int kBlockFrames = 480;

  // With |own_thread| false no audio thread and no volume threads run: the
  // caller drives Process() and the volume passes, and the start calls do
  // not wait for the audio thread.
  explicit WaveAudioDevice(int32_t id, bool own_thread = true);
  ~WaveAudioDevice() override;

  int32_t ActiveAudioLayer(AudioLayer& audio_layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  bool Initialized() const override;
  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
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
  int32_t PlayoutIsAvailable(bool& available) override;
  int32_t RecordingIsAvailable(bool& available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;
  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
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
  int32_t SetMicrophoneBoost(bool enable) override;
  int32_t MicrophoneBoost(bool& enabled) const override;
  int32_t CpuLoad(uint16_t& load) const override;
  int32_t StereoRecordingIsAvailable(bool& available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool& enabled) const override;
  int32_t RecordingDelay(uint16_t& delay_ms) const override;
  bool RecordingWarning() const override;
  bool RecordingError() const override;
  void ClearRecordingWarning() override;
  void ClearRecordingError() override;
  int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                     char guid[kAdmMaxGuidSize]) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t SetWaveOutVolume(uint16_t volume_left,
                           uint16_t volume_right) override;
  int32_t WaveOutVolume(uint16_t& volume_left,
                        uint16_t& volume_right) const override;
  int32_t StereoPlayoutIsAvailable(bool& available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool& enabled) const override;
  int32_t SetPlayoutBuffer(const BufferType type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override;
  int32_t PlayoutDelay(uint16_t& delay_ms) const override;
  bool PlayoutWarning() const override;
  bool PlayoutError() const override;
  void ClearPlayoutWarning() override;
  void ClearPlayoutError() override;
  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override;

  // One pass of the audio thread at |now_ms|: picks up a start request and
  // runs the playout and recording passes that are due.
  void Process(int64_t now_ms);
  // One turn of the audio thread: waits for the timer (restarting it when
  // the wait fails) and runs Process at the thread's own clock.
  bool ThreadPass();
  // One turn of each volume thread: under AGC the getter tells the buffer
  // the microphone's level; the setter applies a level the gain control
  // asked for since its last turn.
  void VolumeGetterPass();
  void VolumeSetterPass();

  // Tests: the timer the audio thread waits on, and the tick counter (with
  // its ticks per second) the CPU load is measured with.
  void SetTimerForTesting(std::unique_ptr<EventTimerWrapper> timer);
  void SetTicksForTesting(std::function<int64_t()> ticks, int64_t frequency);

 private:
  static bool ThreadFunc(void* context);
  static bool VolumeGetterFunc(void* context);
  static bool VolumeSetterFunc(void* context);
  // Under the lock.
  int32_t InitSpeakerLocked();
  int32_t InitMicrophoneLocked();
  // Opens the speaker (microphone) line for one query and closes it again.
  template <typename Query>
  int32_t QueryOpenedLine(bool speaker, bool& available, Query query);
  void StopVolumeThreads();
  int64_t Ticks() const { return ticks_(); }
  // Raises |request| and waits for the audio thread to act on it.
  int32_t WaitForStart(bool* request, EventWrapper* started, bool output);
  int32_t DeviceName(bool output, uint16_t index, char* name, char* guid);
  // Opens the selected device of that direction; the handle or -1.
  int OpenSelected(bool output, int channels) const;
  // Under the lock.
  bool PreparePlayout();
  bool PrepareRecording();
  // Takes one filled input header (or one left partly filled for five
  // passes); its frame count, 0 when none is ready, -1 when the input was
  // closed during delivery. |ticks| gets the ticks the delivery took.
  int RecordingPass(std::unique_lock<std::mutex>* lock, int64_t* ticks);
  void ProcessRecording(std::unique_lock<std::mutex>* lock, int64_t now_ms);
  // The ticks the pass spent, 0 when it wrote nothing.
  int64_t PlayoutPass(std::unique_lock<std::mutex>* lock);
  bool WriteBlock(const int16_t* samples);
  // The change of played minus the change of recorded samples since the
  // previous recording pass, each counter's wrap taken out.
  int MeasureClockDrift(uint32_t recorded);

  const bool own_thread_;
  std::unique_ptr<EventTimerWrapper> timer_;
  std::unique_ptr<EventWrapper> playout_started_;
  std::unique_ptr<EventWrapper> recording_started_;
  std::unique_ptr<ThreadWrapper> thread_;
  // The thread's millisecond clock, widened so that it never wraps.
  uint32_t last_tick_ms_ = 0;
  int64_t clock_ms_ = 0;
  mutable std::mutex lock_;
  AudioDeviceBuffer* audio_buffer_ = nullptr;
  bool initialized_ = false;
  WaveMixerManager mixer_;
  WaveTimerWatch timer_watch_;

  std::unique_ptr<ThreadWrapper> getter_thread_;
  std::unique_ptr<ThreadWrapper> setter_thread_;
  std::unique_ptr<EventWrapper> getter_wake_;
  std::unique_ptr<EventWrapper> set_volume_event_;
  std::atomic<bool> volume_threads_stop_{false};
  std::atomic<bool> volume_request_pending_{false};
  std::atomic<uint32_t> requested_mic_level_{0};
  uint32_t max_mic_volume_ = 0;
  uint32_t min_mic_volume_ = 0;

  bool timer_running_ = false;
  std::function<int64_t()> ticks_;
  int64_t tick_frequency_ = 0;
  int64_t tick_accumulator_ = 0;
  float cpu_load_ = 0.0f;

  // Positions of the previous recording pass, for the clock drift.
  uint32_t drift_played_ = 0;
  uint32_t drift_recorded_ = 0;
  bool drift_started_ = false;

  bool out_by_index_ = false;
  int out_type_ = -2;  // the default device
  uint16_t out_index_ = 0;
  bool out_selected_ = false;
  int out_handle_ = -1;
  int playout_channels_ = 2;

  bool playout_initialized_ = false;
  bool playing_ = false;
  bool start_playout_ = false;
  int64_t last_playout_pass_ms_ = 0;

  bool in_by_index_ = false;
  int in_type_ = -2;
  uint16_t in_index_ = 0;
  bool in_selected_ = false;
  int in_handle_ = -1;
  int recording_channels_ = 1;
  bool recording_initialized_ = false;
  bool recording_ = false;
  bool start_recording_ = false;
  bool agc_ = false;
  int64_t last_recording_pass_ms_ = 0;
  int partial_waits_ = 0;
  int recording_delay_ms_ = 0;
  WaveRecordingDelay recording_delay_;
  WaveRecordingHealth recording_health_;
  bool recording_warning_ = false;
  bool recording_error_ = false;

  bool fixed_buffer_ = false;
  uint16_t fixed_delay_ms_ = 80;
  WavePlayoutSteering steering_;
  int write_errors_ = 0;
  bool playout_warning_ = false;
  bool playout_error_ = false;
};

}  // namespace webrtc
