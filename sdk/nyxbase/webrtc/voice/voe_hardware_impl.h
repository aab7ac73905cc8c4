#pragma once

#include "webrtc/voice/include/voe_hardware.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's. Device
// selection runs under the engine's API lock.
class VoEHardwareImpl : public VoEHardware {
 public:
  int GetNumOfRecordingDevices(int& devices) override;
  int GetNumOfPlayoutDevices(int& devices) override;
  int GetRecordingDeviceName(int index,
                             char name[128],
                             char guid[128]) override;
  int GetRecordingDeviceName(char name[128], char guid[128]) override;
  int GetPlayoutDeviceName(int index, char name[128], char guid[128]) override;
  int SetRecordingDevice(int index, StereoChannel recording_channel) override;
  int SetPlayoutDevice(int index) override;
  int SetAudioDeviceLayer(AudioLayers audio_layer) override;
  int GetAudioDeviceLayer(AudioLayers& audio_layer) override;
  int SetRecordingSampleRate(unsigned int samples_per_sec) override;
  int RecordingSampleRate(unsigned int* samples_per_sec) const override;
  int SetPlayoutSampleRate(unsigned int samples_per_sec) override;
  int PlayoutSampleRate(unsigned int* samples_per_sec) const override;
  bool BuiltInAecIsAvailable() const override;
  int EnableBuiltInAec(bool enable) override;

 protected:
  explicit VoEHardwareImpl(voe::SharedData* shared);
  ~VoEHardwareImpl() override;

  voe::SharedData* const shared_;

 private:
  // Index < 0: the name the device module gives for the recording device
  // in use; else the numbered recording or playout device.
  int DeviceName(bool playout, int index, char name[128], char guid[128]);
};

}  // namespace webrtc
