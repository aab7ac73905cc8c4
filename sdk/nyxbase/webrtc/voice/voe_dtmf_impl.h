#pragma once

#include "webrtc/voice/include/voe_dtmf.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEDtmfImpl : public VoEDtmf {
 protected:
  explicit VoEDtmfImpl(voe::SharedData* shared);
  ~VoEDtmfImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
