#pragma once

#include <stdint.h>

namespace webrtc {

class AudioDeviceGeneric;

// The platform devices the module chooses among, created through these so
// that the module's choice does not depend on their headers.
bool CoreAudioIsSupported();
AudioDeviceGeneric* CreateCoreAudioDevice(int32_t id);
AudioDeviceGeneric* CreateWaveAudioDevice(int32_t id);

}  // namespace webrtc
