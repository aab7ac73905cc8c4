#pragma once

#include "webrtc/voice/include/voe_network.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoENetworkImpl : public VoENetwork {
 protected:
  explicit VoENetworkImpl(voe::SharedData* shared);
  ~VoENetworkImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
