#include "webrtc/voice/voe_audio_processing_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEAudioProcessing* VoEAudioProcessing::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEAudioProcessingImpl::VoEAudioProcessingImpl(voe::SharedData* shared) : shared_(shared) {}

VoEAudioProcessingImpl::~VoEAudioProcessingImpl() = default;

}  // namespace webrtc
