#include "webrtc/voice/voe_video_sync_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/voe_lookup.h"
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

int VoEVideoSyncImpl::GetPlayoutBufferSize(int& buffer_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  AudioDeviceModule::BufferType type = AudioDeviceModule::kFixedBufferSize;
  uint16_t size_ms = 0;
  if (shared_->audio_device()->PlayoutBuffer(&type, &size_ms) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError);
    return -1;
  }
  buffer_ms = size_ms;
  return 0;
}

int VoEVideoSyncImpl::SetMinimumPlayoutDelay(int channel, int delay_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetMinimumPlayoutDelay(delay_ms)
                         : -1;
}

int VoEVideoSyncImpl::SetInitialPlayoutDelay(int channel, int delay_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetInitialPlayoutDelay(delay_ms)
                         : -1;
}

int VoEVideoSyncImpl::GetDelayEstimate(int channel,
                                       int* jitter_buffer_delay_ms,
                                       int* playout_buffer_delay_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  return owner.channel()->GetDelayEstimate(jitter_buffer_delay_ms,
                                           playout_buffer_delay_ms)
             ? 0
             : -1;
}

int VoEVideoSyncImpl::GetLeastRequiredDelayMs(int channel) const {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->LeastRequiredDelayMs() : -1;
}

int VoEVideoSyncImpl::SetInitTimestamp(int channel, uint32_t timestamp) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetInitTimestamp(timestamp) : -1;
}

int VoEVideoSyncImpl::SetInitSequenceNumber(int channel,
                                            int16_t sequence_number) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetInitSequenceNumber(sequence_number)
             : -1;
}

int VoEVideoSyncImpl::GetPlayoutTimestamp(int channel, uint32_t& timestamp) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetPlayoutTimestamp(timestamp) : -1;
}

int VoEVideoSyncImpl::GetRtpRtcp(int channel,
                                 ModuleRtpRtcpImpl** rtp_rtcp,
                                 RtpReceiver** rtp_receiver) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRtpRtcp(rtp_rtcp, rtp_receiver)
                         : -1;
}

}  // namespace webrtc
