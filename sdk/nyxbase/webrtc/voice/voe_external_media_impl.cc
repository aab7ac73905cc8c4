#include "webrtc/voice/voe_external_media_impl.h"

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEExternalMedia* VoEExternalMedia::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEExternalMediaImpl::VoEExternalMediaImpl(voe::SharedData* shared)
    : shared_(shared) {}

VoEExternalMediaImpl::~VoEExternalMediaImpl() = default;

int VoEExternalMediaImpl::RegisterExternalMediaProcessing(
    int channel,
    ProcessingTypes type,
    ExternalMediaProcessor& processor) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  switch (type) {
    case kPlaybackPerChannel:
    case kRecordingPerChannel: {
      voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
      return owner.IsValid() ? owner.channel()->RegisterExternalMediaProcessing(
                                   type, processor)
                             : -1;
    }
    case kPlaybackAllChannelsMixed:
      return shared_->output_mixer()->RegisterExternalMediaProcessing(
          processor);
    case kRecordingAllChannelsMixed:
    case kRecordingPreprocessing:
      return shared_->transmit_mixer()->RegisterExternalMediaProcessing(
          &processor, type);
  }
  return -1;
}

int VoEExternalMediaImpl::DeRegisterExternalMediaProcessing(
    int channel,
    ProcessingTypes type) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  switch (type) {
    case kPlaybackPerChannel:
    case kRecordingPerChannel: {
      voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
      return owner.IsValid()
                 ? owner.channel()->DeRegisterExternalMediaProcessing(type)
                 : -1;
    }
    case kPlaybackAllChannelsMixed:
      return shared_->output_mixer()->DeRegisterExternalMediaProcessing();
    case kRecordingAllChannelsMixed:
    case kRecordingPreprocessing:
      return shared_->transmit_mixer()->DeRegisterExternalMediaProcessing(type);
  }
  return -1;
}

int VoEExternalMediaImpl::GetAudioFrame(int channel,
                                        int desired_sample_rate_hz,
                                        AudioFrame* frame) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  voe::Channel* ch = owner.channel();
  if (!ch->ExternalMixing() || !ch->Playing()) {
    shared_->SetLastError(VE_INVALID_OPERATION, kTraceError);
    return -1;
  }
  if (desired_sample_rate_hz == -1 || frame == nullptr) {
    shared_->SetLastError(
        desired_sample_rate_hz == -1 ? VE_BAD_SAMPLE_RATE : VE_INVALID_ARGUMENT,
        kTraceError);
    return -1;
  }
  // -1 asks the channel for its own rate.
  frame->sample_rate_hz_ =
      desired_sample_rate_hz == 0 ? -1 : desired_sample_rate_hz;
  return ch->GetAudioFrame(channel, frame);
}

int VoEExternalMediaImpl::SetExternalMixing(int channel, bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetExternalMixing(enable) : -1;
}

}  // namespace webrtc
