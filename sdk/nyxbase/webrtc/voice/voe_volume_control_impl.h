#pragma once

#include "webrtc/voice/include/voe_volume_control.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEVolumeControlImpl : public VoEVolumeControl {
 protected:
  explicit VoEVolumeControlImpl(voe::SharedData* shared);
  ~VoEVolumeControlImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
