#pragma once

#include "webrtc/voice/include/voe_codec.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoECodecImpl : public VoECodec {
 protected:
  explicit VoECodecImpl(voe::SharedData* shared);
  ~VoECodecImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
