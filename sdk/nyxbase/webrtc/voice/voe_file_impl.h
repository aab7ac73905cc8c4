#pragma once

#include "webrtc/voice/include/voe_file.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEFileImpl : public VoEFile {
 protected:
  explicit VoEFileImpl(voe::SharedData* shared);
  ~VoEFileImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
