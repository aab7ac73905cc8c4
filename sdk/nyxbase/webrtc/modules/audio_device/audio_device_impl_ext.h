#pragma once

#include "webrtc/modules/audio_device/audio_device_impl.h"

namespace webrtc {

class AudioDeviceGenericExt;
class Clock;

// The module the SDK runs on: the platform device chosen as usual, wrapped
// so that the application can stand in for the microphone
// ("fake_audio_device" in the recording device list).
class AudioDeviceModuleImplExt : public AudioDeviceModuleImpl {
 public:
  static AudioDeviceModule* Create(int32_t id);
  // The same module over |platform_device| (owned), for tests.
  // |clock| paces the application's PCM (null: the real-time clock).
  static AudioDeviceModule* CreateForTesting(
      int32_t id,
      AudioDeviceGeneric* platform_device,
      Clock* clock = nullptr);

  explicit AudioDeviceModuleImplExt(int32_t id);
  ~AudioDeviceModuleImplExt() override;

  int32_t CreatePlatformSpecificObjects() override;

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

  // The wrapper, for tests.
  AudioDeviceGenericExt* ExtDeviceForTesting();
};

}  // namespace webrtc
