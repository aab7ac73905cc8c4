#include "webrtc/modules/audio_device/audio_device_platform.h"

namespace webrtc {

bool CoreAudioIsSupported() {
  return false;
}

AudioDeviceGeneric* CreateCoreAudioDevice(int32_t /*id*/) {
  return nullptr;
}

AudioDeviceGeneric* CreateWaveAudioDevice(int32_t /*id*/) {
  return nullptr;
}

}  // namespace webrtc
