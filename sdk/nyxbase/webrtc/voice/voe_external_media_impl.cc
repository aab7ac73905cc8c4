#include "webrtc/voice/voe_external_media_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEExternalMedia* VoEExternalMedia::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEExternalMediaImpl::VoEExternalMediaImpl(voe::SharedData* shared) : shared_(shared) {}

VoEExternalMediaImpl::~VoEExternalMediaImpl() = default;

}  // namespace webrtc
