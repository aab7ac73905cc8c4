#include "webrtc/voice/voe_file_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEFile* VoEFile::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEFileImpl::VoEFileImpl(voe::SharedData* shared) : shared_(shared) {}

VoEFileImpl::~VoEFileImpl() = default;

}  // namespace webrtc
