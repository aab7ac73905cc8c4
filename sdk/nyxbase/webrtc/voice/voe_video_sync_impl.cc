#include "webrtc/voice/voe_video_sync_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEVideoSync* VoEVideoSync::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEVideoSyncImpl::VoEVideoSyncImpl(voe::SharedData* shared) : shared_(shared) {}

VoEVideoSyncImpl::~VoEVideoSyncImpl() = default;

}  // namespace webrtc
