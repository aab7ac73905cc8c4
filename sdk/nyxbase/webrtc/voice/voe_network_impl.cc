#include "webrtc/voice/voe_network_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoENetwork* VoENetwork::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoENetworkImpl::VoENetworkImpl(voe::SharedData* shared) : shared_(shared) {}

VoENetworkImpl::~VoENetworkImpl() = default;

}  // namespace webrtc
