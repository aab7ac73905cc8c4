#include "webrtc/voice/voe_codec_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoECodec* VoECodec::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoECodecImpl::VoECodecImpl(voe::SharedData* shared) : shared_(shared) {}

VoECodecImpl::~VoECodecImpl() = default;

}  // namespace webrtc
