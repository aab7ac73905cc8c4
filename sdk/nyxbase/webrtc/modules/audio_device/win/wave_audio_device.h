#pragma once

// The device of audio layer 1 over the wave-in/wave-out system: 48000 Hz,
// 16-bit PCM in 10 ms blocks. Playout is steered by WavePlayoutSteering;
// the audio pass is driven by the caller with the millisecond clock, so
// that the whole path runs on a virtual clock in tests. Operations this
// device does not serve yet keep the refusing answers of the null device.

#include <stdint.h>

#include <memory>
#include <mutex>

#include "webrtc/modules/audio_device/null_audio_device.h"
#include "webrtc/modules/audio_device/win/wave_playout_steering.h"
#include "webrtc/modules/audio_device/win/wave_recording_delay.h"
#include "webrtc/modules/audio_device/win/wave_recording_health.h"

namespace webrtc {

class AudioDeviceBuffer;
class EventTimerWrapper;
class EventWrapper;
class ThreadWrapper;

class WaveAudioDevice : public NullAudioDevice {
 public:
  static constexpr int kBlockFrames = 480;

  // With |own_thread| false no audio thread runs: the caller drives
  // Process() and the start calls do not wait for it.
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
  // runs the playout passes that are due.
  void Process(int64_t now_ms);

 private:
  static bool ThreadFunc(void* context);
  bool ThreadPass();
  // Raises |request| and waits for the audio thread to act on it.
  int32_t WaitForStart(bool* request, EventWrapper* started, bool output);
  int32_t DeviceName(bool output, uint16_t index, char* name, char* guid);
  // Opens the selected device of that direction; the handle or -1.
  int OpenSelected(bool output, int channels) const;
  // Under the lock.
  bool PreparePlayout();
  bool PrepareRecording();
  // Takes one filled input header; its frame count, 0 when none is ready.
  int RecordingPass(std::unique_lock<std::mutex>* lock);
  void ProcessRecording(std::unique_lock<std::mutex>* lock, int64_t now_ms);
  void PlayoutPass(std::unique_lock<std::mutex>* lock);
  bool WriteBlock(const int16_t* samples);

  const int32_t id_;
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
