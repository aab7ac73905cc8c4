#include "webrtc/voice/voe_rtp_rtcp_impl.h"

#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoERTP_RTCP* VoERTP_RTCP::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoERTP_RTCPImpl::VoERTP_RTCPImpl(voe::SharedData* shared) : shared_(shared) {}

VoERTP_RTCPImpl::~VoERTP_RTCPImpl() = default;

}  // namespace webrtc
