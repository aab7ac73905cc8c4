#include "webrtc/voice/voe_neteq_stats_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoENetEqStats* VoENetEqStats::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoENetEqStatsImpl::VoENetEqStatsImpl(voe::SharedData* shared) : shared_(shared) {}

VoENetEqStatsImpl::~VoENetEqStatsImpl() = default;

}  // namespace webrtc
