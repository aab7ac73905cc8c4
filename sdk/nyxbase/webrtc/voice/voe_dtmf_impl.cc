#include "webrtc/voice/voe_dtmf_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEDtmf* VoEDtmf::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEDtmfImpl::VoEDtmfImpl(voe::SharedData* shared) : shared_(shared) {}

VoEDtmfImpl::~VoEDtmfImpl() = default;

}  // namespace webrtc
