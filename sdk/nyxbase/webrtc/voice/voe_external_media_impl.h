#pragma once

#include "webrtc/voice/include/voe_external_media.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEExternalMediaImpl : public VoEExternalMedia {
 public:
  int RegisterExternalMediaProcessing(
      int channel,
      ProcessingTypes type,
      ExternalMediaProcessor& processor) override;
  int DeRegisterExternalMediaProcessing(int channel,
                                        ProcessingTypes type) override;
  int GetAudioFrame(int channel,
                    int desired_sample_rate_hz,
                    AudioFrame* frame) override;
  int SetExternalMixing(int channel, bool enable) override;

 protected:
  explicit VoEExternalMediaImpl(voe::SharedData* shared);
  ~VoEExternalMediaImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
