/*
 * Answers per-channel statistics queries by checking the engine, then finding the channel, then
 * forwarding to it. When one of these checks refuses, the method returns -1 and the reason is left
 * as the engine's last error.
 */
#include "webrtc/voice/voe_neteq_stats_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoENetEqStats* VoENetEqStats::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  // Each successful call takes one engine reference, which the caller must give back with Release.
  engine->AddRef();
  return engine;
}

VoENetEqStatsImpl::VoENetEqStatsImpl(voe::SharedData* shared)
    : shared_(shared) {}

VoENetEqStatsImpl::~VoENetEqStatsImpl() = default;

int VoENetEqStatsImpl::GetNetworkStatistics(int channel,
                                            NetworkStatistics& stats) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetNetworkStatistics(stats) : -1;
}

int VoENetEqStatsImpl::GetDecodingCallStatistics(
    int channel,
    AudioDecodingCallStats* stats) const {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  // Tested after the lookup, so a null |stats| with an unknown channel reports
  // VE_CHANNEL_NOT_FOUND, not VE_INVALID_ARGUMENT.
  if (stats == nullptr) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  owner.channel()->GetDecodingCallStatistics(stats);
  return 0;
}

}  // namespace webrtc
