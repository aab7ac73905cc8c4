#pragma once

#include "webrtc/voice/include/voe_hardware.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEHardwareImpl : public VoEHardware {
 protected:
  explicit VoEHardwareImpl(voe::SharedData* shared);
  ~VoEHardwareImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
