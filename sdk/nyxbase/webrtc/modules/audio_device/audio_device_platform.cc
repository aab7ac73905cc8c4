/*
 * Binds the module's device factory functions to the Windows core audio and wave classes; each
 * create call returns a new device for the caller to own.
 */
#include "webrtc/modules/audio_device/audio_device_platform.h"

#include "webrtc/modules/audio_device/win/core_audio_device.h"
#include "webrtc/modules/audio_device/win/wave_audio_device.h"

namespace webrtc {

bool CoreAudioIsSupported() {
  return CoreAudioDevice::CoreAudioIsSupported();
}

AudioDeviceGeneric* CreateCoreAudioDevice(int32_t id) {
  return new CoreAudioDevice(id);
}

AudioDeviceGeneric* CreateWaveAudioDevice(int32_t id) {
  return new WaveAudioDevice(id);
}

}  // namespace webrtc
