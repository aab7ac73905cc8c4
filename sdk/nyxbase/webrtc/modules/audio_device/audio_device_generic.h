/*
 * Sets the contract between the audio device module and whatever produces or plays the sound below
 * it. The pure virtual operations have to be implemented by every concrete device; the others
 * answer -1 or false, so a device without the feature needs no code for it. Values come back
 * through reference parameters, and the return value tells only whether the call worked. Samples
 * do not pass through this interface on their normal way: the device exchanges them with the
 * AudioDeviceBuffer it is given in AttachAudioBuffer.
 */
#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace webrtc {

// A platform device under the module: Core Audio, wave audio, the null
// device, or the application-fed wrapper around one of them. Results are 0
// or -1 unless a bool; the operations past the core set have defaults that
// a device may keep.
class AudioDeviceGeneric {
 public:
  // Aliases of the module's own types, so values pass between module and device without
  // conversion.
  typedef AudioDeviceModule::AudioLayer AudioLayer;
  typedef AudioDeviceModule::WindowsDeviceType WindowsDeviceType;
  typedef AudioDeviceModule::BufferType BufferType;

  virtual int32_t ActiveAudioLayer(AudioLayer& audio_layer) const = 0;
  virtual int32_t Init() = 0;
  virtual int32_t Terminate() = 0;
  virtual bool Initialized() const = 0;

  // The counts bound the indexes used by the name and selection calls below. AudioDeviceGenericExt
  // treats a negative count as no devices.
  virtual int16_t PlayoutDevices() = 0;
  virtual int16_t RecordingDevices() = 0;
  // The array bounds in the parameters are not enforced, since arrays decay to pointers here. The
  // caller must supply buffers of the full stated sizes.
  virtual int32_t PlayoutDeviceName(uint16_t index,
                                    char name[kAdmMaxDeviceNameSize],
                                    char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t RecordingDeviceName(uint16_t index,
                                      char name[kAdmMaxDeviceNameSize],
                                      char guid[kAdmMaxGuidSize]) = 0;

  // A device is chosen by role or by index. A derived class that overrides only one overload hides
  // the other one for calls made through its own type.
  virtual int32_t SetPlayoutDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;

  // Two answers to check: the return value says whether the query worked, available says what it
  // found.
  virtual int32_t PlayoutIsAvailable(bool& available) = 0;
  virtual int32_t InitPlayout() = 0;
  virtual bool PlayoutIsInitialized() const = 0;
  virtual int32_t RecordingIsAvailable(bool& available) = 0;
  virtual int32_t InitRecording() = 0;
  virtual bool RecordingIsInitialized() const = 0;

  // Starting follows the matching Init call; AudioDeviceGenericExt, for one, calls InitRecording
  // and then StartRecording when it switches devices.
  virtual int32_t StartPlayout() = 0;
  virtual int32_t StopPlayout() = 0;
  virtual bool Playing() const = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool Recording() const = 0;

  virtual int32_t SetAGC(bool enable) = 0;
  virtual bool AGC() const = 0;

  virtual int32_t SetWaveOutVolume(uint16_t volume_left,
                                   uint16_t volume_right) = 0;
  virtual int32_t WaveOutVolume(uint16_t& volume_left,
                                uint16_t& volume_right) const = 0;

  virtual int32_t InitSpeaker() = 0;
  virtual bool SpeakerIsInitialized() const = 0;
  virtual int32_t InitMicrophone() = 0;
  virtual bool MicrophoneIsInitialized() const = 0;

  // Levels are in the device's own units, so a caller has to read the minimum, maximum and step
  // size before scaling a volume.
  virtual int32_t SpeakerVolumeIsAvailable(bool& available) = 0;
  virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
  virtual int32_t SpeakerVolume(uint32_t& volume) const = 0;
  virtual int32_t MaxSpeakerVolume(uint32_t& max_volume) const = 0;
  virtual int32_t MinSpeakerVolume(uint32_t& min_volume) const = 0;
  virtual int32_t SpeakerVolumeStepSize(uint16_t& step_size) const = 0;

  virtual int32_t MicrophoneVolumeIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
  virtual int32_t MicrophoneVolume(uint32_t& volume) const = 0;
  virtual int32_t MaxMicrophoneVolume(uint32_t& max_volume) const = 0;
  virtual int32_t MinMicrophoneVolume(uint32_t& min_volume) const = 0;
  virtual int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const = 0;

  virtual int32_t SpeakerMuteIsAvailable(bool& available) = 0;
  virtual int32_t SetSpeakerMute(bool enable) = 0;
  virtual int32_t SpeakerMute(bool& enabled) const = 0;
  virtual int32_t MicrophoneMuteIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneMute(bool enable) = 0;
  virtual int32_t MicrophoneMute(bool& enabled) const = 0;
  virtual int32_t MicrophoneBoostIsAvailable(bool& available) = 0;
  virtual int32_t SetMicrophoneBoost(bool enable) = 0;
  virtual int32_t MicrophoneBoost(bool& enabled) const = 0;

  virtual int32_t StereoPlayoutIsAvailable(bool& available) = 0;
  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool& enabled) const = 0;
  virtual int32_t StereoRecordingIsAvailable(bool& available) = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool& enabled) const = 0;

  virtual int32_t SetPlayoutBuffer(const BufferType type, uint16_t size_ms) = 0;
  virtual int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const = 0;
  virtual int32_t PlayoutDelay(uint16_t& delay_ms) const = 0;
  virtual int32_t RecordingDelay(uint16_t& delay_ms) const = 0;
  virtual int32_t CpuLoad(uint16_t& load) const = 0;

  // From here on come operations with defaults. A -1 from a default looks the same as a real
  // failure, so callers cannot tell the two apart.
  virtual int32_t SetRecordingSampleRate(const uint32_t /*samples_per_sec*/) {
    return -1;
  }
  virtual int32_t SetPlayoutSampleRate(const uint32_t /*samples_per_sec*/) {
    return -1;
  }
  virtual int32_t SetLoudspeakerStatus(bool /*enable*/) { return -1; }
  // The default leaves the reference untouched, so the caller should initialise the variable
  // first.
  virtual int32_t GetLoudspeakerStatus(bool& /*enable*/) const { return -1; }
  virtual int32_t ResetAudioDevice() { return -1; }
  virtual int32_t DeviceControl(uint32_t, uint32_t, uint32_t, uint32_t) {
    return -1;
  }
  // The defaults agree with each other: a device that reports no built-in processing also refuses
  // to enable it. One that overrides an availability query should override the matching Enable
  // call as well.
  virtual bool BuiltInAecIsAvailable() const { return false; }
  virtual bool BuiltInAgcIsAvailable() const { return false; }
  virtual bool BuiltInNsIsAvailable() const { return false; }
  virtual int32_t EnableBuiltInAec(bool /*enable*/) { return -1; }
  virtual int32_t EnableBuiltInAgc(bool /*enable*/) { return -1; }
  virtual int32_t EnableBuiltInNs(bool /*enable*/) { return -1; }
  virtual bool BuiltInAecIsEnabled() const { return false; }
  virtual int32_t ReservedBuiltIn1() { return -1; }
  virtual int32_t ReservedBuiltIn2() { return -1; }

  // Problems are polled through these flags. The queries are const, and resetting a flag takes the
  // separate Clear call.
  virtual bool PlayoutWarning() const = 0;
  virtual bool PlayoutError() const = 0;
  virtual bool RecordingWarning() const = 0;
  virtual bool RecordingError() const = 0;
  virtual void ClearPlayoutWarning() = 0;
  virtual void ClearPlayoutError() = 0;
  virtual void ClearRecordingWarning() = 0;
  virtual void ClearRecordingError() = 0;

  virtual int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                             char guid[kAdmMaxGuidSize]) = 0;

  // For sound pushed in by the application; a device that captures for itself keeps the refusal,
  // while AudioDeviceGenericExt overrides both calls.
  virtual int32_t InputExternalAudio(int32_t /*sample_rate*/,
                                     int32_t /*channels*/,
                                     const uint8_t* /*data*/,
                                     uint32_t /*size_in_bytes*/) {
    return -1;
  }
  virtual int32_t InputExternalEncodedAudio(uint32_t /*timestamp*/,
                                            int32_t /*payload_type*/,
                                            int32_t /*sample_rate*/,
                                            int32_t /*samples_per_channel*/,
                                            int32_t /*channels*/,
                                            const uint8_t* /*data*/,
                                            uint32_t /*length*/) {
    return -1;
  }

  // As with the loudspeaker status, available is not written when the default answers -1.
  virtual int32_t LoopbackRecordingIsAvailable(bool& /*available*/) {
    return -1;
  }
  virtual int32_t InitLoopbackRecording() { return -1; }
  virtual bool LoopbackRecordingIsInitialized() const { return false; }
  virtual int32_t StartLoopbackRecording() { return -1; }
  virtual int32_t StopLoopbackRecording() { return -1; }
  virtual bool LoopbackRecording() const { return false; }
  // Returns a bool, unlike the neighbouring calls: false means that no mixing takes place, so a
  // test against -1 would miss it.
  virtual bool MixSpeakerWithMicrophone(bool /*enable*/,
                                        bool /*include_microphone*/) {
    return false;
  }

  // The device gets a plain pointer, so the buffer has to stay alive for as long as the device may
  // use it.
  virtual void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) = 0;

  // Virtual, so that a device can be deleted through a pointer to this base.
  virtual ~AudioDeviceGeneric() {}
};

}  // namespace webrtc
