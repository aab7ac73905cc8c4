/*
 * Declares a stand-alone device that satisfies the whole AudioDeviceGeneric interface without
 * hardware. It adds no data members, so its methods share no state and one call does not affect
 * another. A caller can create it, initialise it and query it like any other device, and learns
 * from the status codes that playout and recording cannot start. Since the methods are marked
 * override, a changed signature in the base stops the build here instead of quietly adding a new
 * method.
 */
#pragma once

#include "webrtc/modules/audio_device/audio_device_generic.h"

namespace webrtc {

// The device of audio layer 7: initialises, reports no errors, and refuses
// everything else.
class NullAudioDevice : public AudioDeviceGeneric {
 public:
  // Nothing to set up or release: the class owns no thread, handle or buffer.
  NullAudioDevice() {}
  ~NullAudioDevice() override {}

  int32_t ActiveAudioLayer(AudioLayer& audio_layer) const override;
  int32_t Init() override;
  int32_t Terminate() override;
  // Does not depend on Init having been called.
  bool Initialized() const override;
  // Gives a negative count, so check the sign before converting it to an index.
  int16_t PlayoutDevices() override;
  int16_t RecordingDevices() override;
  int32_t PlayoutDeviceName(uint16_t index,
                            char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index,
                              char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  // The enum and index overloads are separate virtual methods, and both need an override; leaving
  // one out would also hide the base's version from calls made through this class.
  int32_t SetPlayoutDevice(WindowsDeviceType device) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType device) override;
  int32_t SetRecordingDevice(uint16_t index) override;
  // Outputs are references here where AudioDeviceModule uses pointers, so there is no null case to
  // handle at this level.
  int32_t PlayoutIsAvailable(bool& available) override;
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override;
  int32_t RecordingIsAvailable(bool& available) override;
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartPlayout() override;
  // Returns -1 like StartPlayout, not success for having nothing to stop.
  int32_t StopPlayout() override;
  bool Playing() const override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override;
  int32_t SetAGC(bool enable) override;
  bool AGC() const override;
  int32_t SetWaveOutVolume(uint16_t volume_left,
                           uint16_t volume_right) override;
  int32_t WaveOutVolume(uint16_t& volume_left,
                        uint16_t& volume_right) const override;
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
  // Not const, although the AudioDeviceModule method of the same name is. The qualifier has to
  // match the base class for override to compile.
  int32_t StereoPlayoutIsAvailable(bool& available) override;
  int32_t SetStereoPlayout(bool enable) override;
  int32_t StereoPlayout(bool& enabled) const override;
  int32_t StereoRecordingIsAvailable(bool& available) override;
  int32_t SetStereoRecording(bool enable) override;
  int32_t StereoRecording(bool& enabled) const override;
  // Has no default for size_ms, unlike the module's method, so calls through this class must pass
  // it.
  int32_t SetPlayoutBuffer(const BufferType type, uint16_t size_ms) override;
  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override;
  int32_t PlayoutDelay(uint16_t& delay_ms) const override;
  int32_t RecordingDelay(uint16_t& delay_ms) const override;
  int32_t CpuLoad(uint16_t& load) const override;
  // These report trouble in a running device, not refused calls: they stay false after a failed
  // StartPlayout.
  bool PlayoutWarning() const override;
  bool PlayoutError() const override;
  bool RecordingWarning() const override;
  bool RecordingError() const override;
  void ClearPlayoutWarning() override;
  void ClearPlayoutError() override;
  void ClearRecordingWarning() override;
  void ClearRecordingError() override;
  // The one method here that writes to its outputs: it empties both buffers and still returns -1.
  int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                     char guid[kAdmMaxGuidSize]) override;
  // Takes no ownership and keeps no copy of the pointer, so the buffer's lifetime does not depend
  // on this device.
  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override;
};

}  // namespace webrtc
