#pragma once

#include "webrtc/voice/include/voe_audio_processing.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEAudioProcessingImpl : public VoEAudioProcessing {
 protected:
  explicit VoEAudioProcessingImpl(voe::SharedData* shared);
  ~VoEAudioProcessingImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
