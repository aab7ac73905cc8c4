#pragma once

#include "webrtc/voice/include/voe_external_media.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEExternalMediaImpl : public VoEExternalMedia {
 protected:
  explicit VoEExternalMediaImpl(voe::SharedData* shared);
  ~VoEExternalMediaImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
