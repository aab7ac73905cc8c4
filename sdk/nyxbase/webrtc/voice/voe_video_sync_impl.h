#pragma once

#include "webrtc/voice/include/voe_video_sync.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEVideoSyncImpl : public VoEVideoSync {
 protected:
  explicit VoEVideoSyncImpl(voe::SharedData* shared);
  ~VoEVideoSyncImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
