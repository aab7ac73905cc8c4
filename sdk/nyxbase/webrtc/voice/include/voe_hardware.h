#pragma once

#include <stdint.h>

namespace webrtc {

class VoiceEngine;

// Any int: a value outside these records both channels.
enum StereoChannel : int { kStereoLeft = 0, kStereoRight, kStereoBoth };

// The device module's audio layers, same numbering.
enum AudioLayers {
  kAudioPlatformDefault = 0,
  kAudioWindowsWave = 1,
  kAudioWindowsCore = 2,
  kAudioLinuxAlsa = 3,
  kAudioLinuxPulse = 4
};

// Devices, the audio layer, sample rates and built-in echo cancellation.
// Operations answer 0 or -1 and record the engine's last error.
class VoEHardware {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEHardware* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int GetNumOfRecordingDevices(int& devices) = 0;
  virtual int GetNumOfPlayoutDevices(int& devices) = 0;
  // |name| is required; |guid| may be null. Both hold 128 characters.
  virtual int GetRecordingDeviceName(int index,
                                     char name[128],
                                     char guid[128]) = 0;
  // The device now used for recording.
  virtual int GetRecordingDeviceName(char name[128], char guid[128]) = 0;
  virtual int GetPlayoutDeviceName(int index,
                                   char name[128],
                                   char guid[128]) = 0;
  // Index -1 and -2: the default communication and default device. A
  // device that records or plays is stopped, switched and started again.
  virtual int SetRecordingDevice(
      int index,
      StereoChannel recording_channel = kStereoBoth) = 0;
  virtual int SetPlayoutDevice(int index) = 0;
  // Only before Init, which creates the device module for this layer.
  virtual int SetAudioDeviceLayer(AudioLayers audio_layer) = 0;
  virtual int GetAudioDeviceLayer(AudioLayers& audio_layer) = 0;
  virtual int SetRecordingSampleRate(unsigned int samples_per_sec) = 0;
  virtual int RecordingSampleRate(unsigned int* samples_per_sec) const = 0;
  virtual int SetPlayoutSampleRate(unsigned int samples_per_sec) = 0;
  virtual int PlayoutSampleRate(unsigned int* samples_per_sec) const = 0;
  virtual bool BuiltInAecIsAvailable() const = 0;
  virtual int EnableBuiltInAec(bool enable) = 0;

 protected:
  VoEHardware() {}
  virtual ~VoEHardware() {}
};

}  // namespace webrtc
