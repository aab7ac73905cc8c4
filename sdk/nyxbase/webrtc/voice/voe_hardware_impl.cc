#include "webrtc/voice/voe_hardware_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEHardware* VoEHardware::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEHardwareImpl::VoEHardwareImpl(voe::SharedData* shared) : shared_(shared) {}

VoEHardwareImpl::~VoEHardwareImpl() = default;

}  // namespace webrtc
