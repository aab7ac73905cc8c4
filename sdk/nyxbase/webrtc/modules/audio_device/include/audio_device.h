/*
 * Declares the abstract interface for choosing, starting, tuning and querying audio devices, and
 * for feeding in audio that comes from the application instead. Results come back through
 * pointers, while the int32_t return value carries the status, so a caller has to look at both.
 * Playout, recording and loopback capture each have their own init, start, stop and state query.
 * Audio itself does not pass through the device controls: it flows through the registered
 * AudioTransport, and device trouble is told to the registered AudioDeviceObserver.
 */
#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_device/include/audio_device_defines.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

// The one object through which the voice engine and the SDK reach sound
// hardware. Reference counted: the creator takes the first reference.
class AudioDeviceModule : public ProcessModule {
 public:
  // Any int: a layer outside these yields no module.
  enum AudioLayer : int {
    kPlatformDefaultAudio = 0,
    kWindowsWaveAudio = 1,
    kWindowsCoreAudio = 2,
    kLinuxAlsaAudio = 3,
    kLinuxPulseAudio = 4,
    kAndroidJavaAudio = 5,
    kAndroidOpenSLESAudio = 6,
    // The layer whose device is NullAudioDevice.
    kDummyAudio = 7
  };

  // Negative, so these values cannot coincide with a uint16_t device index.
  enum WindowsDeviceType {
    kDefaultCommunicationDevice = -1,
    kDefaultDevice = -2
  };

  enum BufferType { kFixedBufferSize = 0, kAdaptiveBufferSize = 1 };

  // A plain choice, not bit flags: left | right gives 1, which is kChannelRight, not kChannelBoth.
  enum ChannelType { kChannelLeft = 0, kChannelRight = 1, kChannelBoth = 2 };

  // Distinct from AudioDeviceObserver::ErrorCode, which has the same short name but describes
  // device trouble; the two enums both use 0 and 1 with different meanings.
  enum ErrorCode { kAdmErrNone = 0, kAdmErrArgument = 1 };

  // Reference counting.
  virtual int32_t AddRef() = 0;
  // The destructor is protected, so holders outside the class hierarchy cannot delete the module
  // and give up their reference here instead.
  virtual int32_t Release() = 0;

  virtual int32_t ActiveAudioLayer(AudioLayer* audio_layer) const = 0;
  virtual ErrorCode LastError() const = 0;
  // The observer's destructor is protected, so the module cannot delete it through this pointer;
  // its lifetime stays with whoever registered it. The same holds for the AudioTransport below.
  virtual int32_t RegisterEventObserver(
      AudioDeviceObserver* event_callback) = 0;
  virtual int32_t RegisterAudioCallback(AudioTransport* audio_callback) = 0;

  virtual int32_t Init() = 0;
  virtual int32_t Terminate() = 0;
  virtual bool Initialized() const = 0;

  // The count is signed and may be negative, as NullAudioDevice's -1 shows. Check it before using
  // it as a loop bound or turning it into a uint16_t index, where -1 would become 65535.
  virtual int16_t PlayoutDevices() = 0;
  virtual int16_t RecordingDevices() = 0;
  // The array sizes in these parameters are not enforced, since the compiler treats them as char*.
  // The caller has to supply the full kAdmMaxDeviceNameSize and kAdmMaxGuidSize bytes.
  virtual int32_t CurrentRecordingDeviceName(char name[kAdmMaxDeviceNameSize],
                                             char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t PlayoutDeviceName(uint16_t index,
                                    char name[kAdmMaxDeviceNameSize],
                                    char guid[kAdmMaxGuidSize]) = 0;
  virtual int32_t RecordingDeviceName(uint16_t index,
                                      char name[kAdmMaxDeviceNameSize],
                                      char guid[kAdmMaxGuidSize]) = 0;

  // The argument's type picks the overload. A bare -1 is an int, which does not convert to the
  // enum, so it would go to the index version as 65535; pass the enumerator itself.
  virtual int32_t SetPlayoutDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetPlayoutDevice(uint16_t index) = 0;
  virtual int32_t SetRecordingDevice(WindowsDeviceType device) = 0;
  virtual int32_t SetRecordingDevice(uint16_t index) = 0;

  // Two answers in one call: the return value says whether the query worked, and the bool is
  // meaningful only if it did.
  virtual int32_t PlayoutIsAvailable(bool* available) = 0;
  virtual int32_t InitPlayout() = 0;
  virtual bool PlayoutIsInitialized() const = 0;
  virtual int32_t RecordingIsAvailable(bool* available) = 0;
  virtual int32_t InitRecording() = 0;
  virtual bool RecordingIsInitialized() const = 0;

  virtual int32_t StartPlayout() = 0;
  virtual int32_t StopPlayout() = 0;
  virtual bool Playing() const = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual bool Recording() const = 0;

  virtual int32_t SetAGC(bool enable) = 0;
  virtual bool AGC() const = 0;

  // Left and right are set separately in 16 bits, unlike the single 32-bit speaker volume further
  // down.
  virtual int32_t SetWaveOutVolume(uint16_t volume_left,
                                   uint16_t volume_right) = 0;
  virtual int32_t WaveOutVolume(uint16_t* volume_left,
                                uint16_t* volume_right) const = 0;

  virtual int32_t InitSpeaker() = 0;
  virtual bool SpeakerIsInitialized() const = 0;
  virtual int32_t InitMicrophone() = 0;
  virtual bool MicrophoneIsInitialized() const = 0;

  virtual int32_t SpeakerVolumeIsAvailable(bool* available) = 0;
  virtual int32_t SetSpeakerVolume(uint32_t volume) = 0;
  virtual int32_t SpeakerVolume(uint32_t* volume) const = 0;
  // The range and step are queried rather than fixed by this interface, so a volume number has to
  // be read against the minimum and maximum.
  virtual int32_t MaxSpeakerVolume(uint32_t* max_volume) const = 0;
  virtual int32_t MinSpeakerVolume(uint32_t* min_volume) const = 0;
  virtual int32_t SpeakerVolumeStepSize(uint16_t* step_size) const = 0;

  virtual int32_t MicrophoneVolumeIsAvailable(bool* available) = 0;
  virtual int32_t SetMicrophoneVolume(uint32_t volume) = 0;
  virtual int32_t MicrophoneVolume(uint32_t* volume) const = 0;
  virtual int32_t MaxMicrophoneVolume(uint32_t* max_volume) const = 0;
  virtual int32_t MinMicrophoneVolume(uint32_t* min_volume) const = 0;
  virtual int32_t MicrophoneVolumeStepSize(uint16_t* step_size) const = 0;

  virtual int32_t SpeakerMuteIsAvailable(bool* available) = 0;
  virtual int32_t SetSpeakerMute(bool enable) = 0;
  virtual int32_t SpeakerMute(bool* enabled) const = 0;

  virtual int32_t MicrophoneMuteIsAvailable(bool* available) = 0;
  virtual int32_t SetMicrophoneMute(bool enable) = 0;
  virtual int32_t MicrophoneMute(bool* enabled) const = 0;

  virtual int32_t MicrophoneBoostIsAvailable(bool* available) = 0;
  virtual int32_t SetMicrophoneBoost(bool enable) = 0;
  virtual int32_t MicrophoneBoost(bool* enabled) const = 0;

  virtual int32_t StereoPlayoutIsAvailable(bool* available) const = 0;
  virtual int32_t SetStereoPlayout(bool enable) = 0;
  virtual int32_t StereoPlayout(bool* enabled) const = 0;
  virtual int32_t StereoRecordingIsAvailable(bool* available) const = 0;
  virtual int32_t SetStereoRecording(bool enable) = 0;
  virtual int32_t StereoRecording(bool* enabled) const = 0;
  virtual int32_t SetRecordingChannel(const ChannelType channel) = 0;
  virtual int32_t RecordingChannel(ChannelType* channel) const = 0;

  // The default size belongs to this declaration: default arguments follow the static type of the
  // call, so an override does not inherit it when called through its own class.
  virtual int32_t SetPlayoutBuffer(const BufferType type,
                                   uint16_t size_ms = 0) = 0;
  virtual int32_t PlayoutBuffer(BufferType* type, uint16_t* size_ms) const = 0;
  virtual int32_t PlayoutDelay(uint16_t* delay_ms) const = 0;
  virtual int32_t RecordingDelay(uint16_t* delay_ms) const = 0;
  virtual int32_t CpuLoad(uint16_t* load) const = 0;

  virtual int32_t StartRawOutputFileRecording(const char* file_name_utf8) = 0;
  virtual int32_t StopRawOutputFileRecording() = 0;
  virtual int32_t StartRawInputFileRecording(const char* file_name_utf8) = 0;
  virtual int32_t StopRawInputFileRecording() = 0;

  virtual int32_t SetRecordingSampleRate(const uint32_t samples_per_sec) = 0;
  virtual int32_t RecordingSampleRate(uint32_t* samples_per_sec) const = 0;
  virtual int32_t SetPlayoutSampleRate(const uint32_t samples_per_sec) = 0;
  virtual int32_t PlayoutSampleRate(uint32_t* samples_per_sec) const = 0;

  virtual int32_t ResetAudioDevice() = 0;
  virtual int32_t SetLoudspeakerStatus(bool enable) = 0;
  virtual int32_t GetLoudspeakerStatus(bool* enabled) const = 0;

  // Availability and switching are separate calls. Only the AEC also has a query for whether it is
  // enabled; for AGC and NS the caller has to remember what it set.
  virtual bool BuiltInAecIsAvailable() const = 0;
  virtual bool BuiltInAgcIsAvailable() const = 0;
  virtual bool BuiltInNsIsAvailable() const = 0;
  virtual int32_t EnableBuiltInAec(bool enable) = 0;
  virtual int32_t EnableBuiltInAgc(bool enable) = 0;
  virtual int32_t EnableBuiltInNs(bool enable) = 0;
  virtual bool BuiltInAecIsEnabled() const = 0;
  // Being pure virtual, these two must still be defined by each concrete module. In the usual
  // vtable layouts, removing them would also shift the methods declared after them.
  virtual int32_t ReservedBuiltIn1() = 0;
  virtual int32_t ReservedBuiltIn2() = 0;

  // Audio pushed by the application in place of a microphone.
  virtual int32_t InputExternalAudio(int32_t sample_rate,
                                     int32_t channels,
                                     const uint8_t* data,
                                     uint32_t size_in_bytes) = 0;
  // The payload length does not tell how long the frame lasts, so samples_per_channel and
  // sample_rate are passed along: 960 samples at 48000 Hz are 20 ms.
  virtual int32_t InputExternalEncodedAudio(uint32_t timestamp,
                                            int32_t payload_type,
                                            int32_t sample_rate,
                                            int32_t samples_per_channel,
                                            int32_t channels,
                                            const uint8_t* data,
                                            uint32_t length) = 0;

  // Capture of the speaker output, mixed into or replacing the microphone.
  virtual bool MixSpeakerWithMicrophone(bool enable,
                                        bool include_microphone) = 0;
  virtual int32_t LoopbackRecordingIsAvailable(bool* available) = 0;
  virtual int32_t InitLoopbackRecording() = 0;
  virtual bool LoopbackRecordingIsInitialized() const = 0;
  virtual int32_t StartLoopbackRecording() = 0;
  virtual int32_t StopLoopbackRecording() = 0;
  virtual bool LoopbackRecording() const = 0;

 protected:
  // Protected to keep destruction behind Release.
  ~AudioDeviceModule() override {}
};

}  // namespace webrtc
