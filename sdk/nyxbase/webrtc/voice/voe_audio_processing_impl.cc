#include "webrtc/voice/voe_audio_processing_impl.h"

#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

// The library's levels and modes (nyx_apm numbering).
constexpr int kNsLevelLow = 0;
constexpr int kNsLevelModerate = 1;
constexpr int kNsLevelHigh = 2;
constexpr int kNsLevelVeryHigh = 3;
constexpr int kAgcModeAdaptiveAnalog = 0;
constexpr int kAgcModeAdaptiveDigital = 1;
constexpr int kAgcModeFixedDigital = 2;
constexpr int kEchoSuppressionModerate = 1;
constexpr int kEchoSuppressionHigh = 2;
constexpr int kLikelihoodVeryLow = 0;

nyx_apm::AudioProcessor* Processing(voe::SharedData* shared) {
  return shared->audio_processing();
}

}  // namespace

VoEAudioProcessing* VoEAudioProcessing::GetInterface(
    VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEAudioProcessingImpl::VoEAudioProcessingImpl(voe::SharedData* shared)
    : shared_(shared) {}

VoEAudioProcessingImpl::~VoEAudioProcessingImpl() = default;

int VoEAudioProcessingImpl::SetNsStatus(bool enable, NsModes mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  int level = kNsLevelModerate;
  switch (mode) {
    case kNsUnchanged:
      level = apm->NoiseSuppressionLevel();
      break;
    case kNsConference:
    case kNsHighSuppression:
      level = kNsLevelHigh;
      break;
    case kNsLowSuppression:
      level = kNsLevelLow;
      break;
    case kNsVeryHighSuppression:
      level = kNsLevelVeryHigh;
      break;
    default:
      level = kNsLevelModerate;
      break;
  }
  if (apm->SetNoiseSuppressionLevel(level) != 0 ||
      apm->EnableNoiseSuppression(enable) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetNsStatus(bool& enabled, NsModes& mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  enabled = apm->NoiseSuppressionEnabled();
  switch (apm->NoiseSuppressionLevel()) {
    case kNsLevelLow:
      mode = kNsLowSuppression;
      break;
    case kNsLevelHigh:
      mode = kNsHighSuppression;
      break;
    case kNsLevelVeryHigh:
      mode = kNsVeryHighSuppression;
      break;
    default:
      mode = kNsModerateSuppression;
      break;
  }
  return 0;
}

int VoEAudioProcessingImpl::SetAgcStatus(bool enable, AgcModes mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  int agc_mode = kAgcModeAdaptiveAnalog;
  switch (mode) {
    case kAgcUnchanged:
      agc_mode = apm->GainControlMode();
      break;
    case kAgcAdaptiveDigital:
      agc_mode = kAgcModeAdaptiveDigital;
      break;
    case kAgcFixedDigital:
      agc_mode = kAgcModeFixedDigital;
      break;
    default:
      agc_mode = kAgcModeAdaptiveAnalog;
      break;
  }
  if (apm->SetGainControlMode(agc_mode) != 0 ||
      apm->EnableGainControl(enable) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  // The device's own gain control follows, except for the fixed digital
  // gain, which leaves the microphone level alone. Its failure does not
  // undo the processor's setting.
  if (agc_mode != kAgcModeFixedDigital &&
      shared_->audio_device()->SetAGC(enable) != 0)
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning);
  return 0;
}

int VoEAudioProcessingImpl::GetAgcStatus(bool& enabled, AgcModes& mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  enabled = apm->GainControlEnabled();
  switch (apm->GainControlMode()) {
    case kAgcModeAdaptiveDigital:
      mode = kAgcAdaptiveDigital;
      break;
    case kAgcModeFixedDigital:
      mode = kAgcFixedDigital;
      break;
    default:
      mode = kAgcAdaptiveAnalog;
      break;
  }
  return 0;
}

int VoEAudioProcessingImpl::SetAgcConfig(AgcConfig config) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (apm->SetTargetLevelDbfs(config.targetLeveldBOv) != 0 ||
      apm->SetCompressionGainDb(config.digitalCompressionGaindB) != 0 ||
      apm->EnableLimiter(config.limiterEnable) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetAgcConfig(AgcConfig& config) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  config.targetLeveldBOv = static_cast<uint16_t>(apm->TargetLevelDbfs());
  config.digitalCompressionGaindB =
      static_cast<uint16_t>(apm->CompressionGainDb());
  config.limiterEnable = apm->LimiterEnabled();
  return 0;
}

int VoEAudioProcessingImpl::SetEcStatus(bool enable, EcModes mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  bool aec = true;
  switch (mode) {
    case kEcUnchanged:
      aec = is_aec_mode_;
      break;
    case kEcDefault:
    case kEcConference:
    case kEcAec:
      aec = true;
      break;
    case kEcAecm:
      aec = false;
      break;
    default:
      shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
      return -1;
  }
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (aec) {
    // The library runs one echo control at a time.
    if (enable && apm->MobileEchoControlEnabled()) {
      shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceWarning);
      if (apm->EnableMobileEchoControl(false) != 0) {
        shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
        return -1;
      }
    }
    if (apm->EnableEchoCancellation(enable) != 0 ||
        apm->SetEchoSuppressionLevel(mode == kEcConference
                                         ? kEchoSuppressionHigh
                                         : kEchoSuppressionModerate) != 0) {
      shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
      return -1;
    }
    is_aec_mode_ = true;
  } else {
    if (enable && apm->EchoCancellationEnabled()) {
      shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceWarning);
      if (apm->EnableEchoCancellation(false) != 0) {
        shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
        return -1;
      }
    }
    if (apm->EnableMobileEchoControl(enable) != 0) {
      shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
      return -1;
    }
    is_aec_mode_ = false;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetEcStatus(bool& enabled, EcModes& mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (is_aec_mode_) {
    mode = kEcAec;
    enabled = apm->EchoCancellationEnabled();
  } else {
    mode = kEcAecm;
    enabled = apm->MobileEchoControlEnabled();
  }
  return 0;
}

int VoEAudioProcessingImpl::EnableDriftCompensation(bool /* enable */) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  // The devices here report no clock drift to compensate.
  shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
  return -1;
}

bool VoEAudioProcessingImpl::DriftCompensationEnabled() {
  if (!voe::EngineInitialized(shared_))
    return false;
  return Processing(shared_)->DriftCompensationEnabled();
}

// The next four have no initialisation check, but the processor exists only
// between Init and Terminate; without it they do nothing (and read 0 or
// false) rather than touch a missing object.
void VoEAudioProcessingImpl::SetDelayOffsetMs(int offset) {
  if (nyx_apm::AudioProcessor* apm = Processing(shared_))
    apm->SetDelayOffsetMs(offset);
}

int VoEAudioProcessingImpl::DelayOffsetMs() {
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  return apm ? apm->DelayOffsetMs() : 0;
}

int VoEAudioProcessingImpl::SetAecmMode(AecmModes mode, bool enable_cng) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  const int routing =
      mode >= kAecmEarpiece && mode <= kAecmLoudSpeakerphone ? mode : 0;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (apm->SetRoutingMode(routing) != 0 ||
      apm->EnableComfortNoise(enable_cng) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetAecmMode(AecmModes& mode, bool& enabled_cng) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  const int routing = apm->RoutingMode();
  mode = routing >= 0 && routing <= kAecmLoudSpeakerphone
             ? static_cast<AecmModes>(routing)
             : kAecmQuietEarpieceOrHeadset;
  enabled_cng = apm->ComfortNoiseEnabled();
  return 0;
}

int VoEAudioProcessingImpl::EnableHighPassFilter(bool enable) {
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (!apm || apm->EnableHighPassFilter(enable) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

bool VoEAudioProcessingImpl::IsHighPassFilterEnabled() {
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  return apm && apm->HighPassFilterEnabled();
}

int VoEAudioProcessingImpl::SetRxNsStatus(int channel,
                                          bool enable,
                                          NsModes mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetRxNsStatus(enable, mode) : -1;
}

int VoEAudioProcessingImpl::GetRxNsStatus(int channel,
                                          bool& enabled,
                                          NsModes& mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  int channel_mode = 0;
  const int result = owner.channel()->GetRxNsStatus(enabled, channel_mode);
  mode = static_cast<NsModes>(channel_mode);
  return result;
}

int VoEAudioProcessingImpl::SetRxAgcStatus(int channel,
                                           bool enable,
                                           AgcModes mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetRxAgcStatus(enable, mode) : -1;
}

int VoEAudioProcessingImpl::GetRxAgcStatus(int channel,
                                           bool& enabled,
                                           AgcModes& mode) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  int channel_mode = 0;
  const int result = owner.channel()->GetRxAgcStatus(enabled, channel_mode);
  mode = static_cast<AgcModes>(channel_mode);
  return result;
}

int VoEAudioProcessingImpl::SetRxAgcConfig(int channel, AgcConfig config) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetRxAgcConfig(config.targetLeveldBOv,
                                               config.digitalCompressionGaindB,
                                               config.limiterEnable)
             : -1;
}

int VoEAudioProcessingImpl::GetRxAgcConfig(int channel, AgcConfig& config) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  int target = 0, gain = 0;
  bool limiter = false;
  const int result = owner.channel()->GetRxAgcConfig(target, gain, limiter);
  if (result == 0) {
    config.targetLeveldBOv = static_cast<uint16_t>(target);
    config.digitalCompressionGaindB = static_cast<uint16_t>(gain);
    config.limiterEnable = limiter;
  }
  return result;
}

int VoEAudioProcessingImpl::RegisterRxVadObserver(int channel,
                                                  RxVadObserver& observer) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->RegisterRxVadObserver(observer)
                         : -1;
}

int VoEAudioProcessingImpl::DeRegisterRxVadObserver(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->DeRegisterRxVadObserver() : -1;
}

int VoEAudioProcessingImpl::VoiceActivityIndicator(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  int activity = -1;
  owner.channel()->VoiceActivityIndicator(activity);
  return activity;
}

int VoEAudioProcessingImpl::SetEcMetricsStatus(bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (apm->EnableEchoMetrics(enable) != 0 ||
      apm->EnableEchoDelayLogging(enable) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetEcMetricsStatus(bool& enabled) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  const bool metrics = apm->EchoMetricsEnabled();
  if (metrics != apm->EchoDelayLoggingEnabled()) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  enabled = metrics;
  return 0;
}

int VoEAudioProcessingImpl::GetEchoMetrics(int& ERL,
                                           int& ERLE,
                                           int& RERL,
                                           int& A_NLP) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (!apm->EchoCancellationEnabled()) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceWarning);
    return -1;
  }
  nyx_apm::EchoMetrics metrics;
  if (apm->GetEchoMetrics(&metrics) != 0)
    return -1;
  ERL = metrics.echo_return_loss;
  ERLE = metrics.echo_return_loss_enhancement;
  RERL = metrics.residual_echo_return_loss;
  A_NLP = metrics.a_nlp;
  return 0;
}

int VoEAudioProcessingImpl::GetEcDelayMetrics(int& delay_median,
                                              int& delay_std,
                                              float& fraction_poor_delays) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (!apm->EchoCancellationEnabled()) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceWarning);
    return -1;
  }
  int median = 0, std = 0;
  float poor = 0;
  if (apm->GetEchoDelayMetrics(&median, &std, &poor) != 0)
    return -1;
  delay_median = median;
  delay_std = std;
  fraction_poor_delays = poor;
  return 0;
}

int VoEAudioProcessingImpl::StartDebugRecording(const char* file_name_utf8) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return Processing(shared_)->StartDebugRecording(file_name_utf8);
}

int VoEAudioProcessingImpl::StartDebugRecording(FILE* file_handle) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return Processing(shared_)->StartDebugRecording(file_handle);
}

int VoEAudioProcessingImpl::StopDebugRecording() {
  if (!voe::EngineInitialized(shared_))
    return -1;
  return Processing(shared_)->StopDebugRecording();
}

int VoEAudioProcessingImpl::SetTypingDetectionStatus(bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  nyx_apm::AudioProcessor* apm = Processing(shared_);
  if (apm->EnableVoiceDetection(enable) != 0 ||
      apm->SetVoiceDetectionLikelihood(kLikelihoodVeryLow) != 0) {
    shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR, kTraceError);
    return -1;
  }
  return 0;
}

int VoEAudioProcessingImpl::GetTypingDetectionStatus(bool& enabled) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  enabled = Processing(shared_)->VoiceDetectionEnabled();
  return 0;
}

int VoEAudioProcessingImpl::TimeSinceLastTyping(int& seconds) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (!Processing(shared_)->VoiceDetectionEnabled()) {
    shared_->SetLastError(VE_FEATURE_NOT_ENABLED, kTraceError);
    return -1;
  }
  return shared_->transmit_mixer()->TimeSinceLastTyping(seconds) == 0 ? 0 : -1;
}

int VoEAudioProcessingImpl::SetTypingDetectionParameters(
    int time_window,
    int cost_per_typing,
    int reporting_threshold,
    int penalty_decay,
    int type_event_delay) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  shared_->transmit_mixer()->SetTypingDetectionParameters(
      time_window, cost_per_typing, reporting_threshold, penalty_decay,
      type_event_delay);
  return 0;
}

void VoEAudioProcessingImpl::EnableStereoChannelSwapping(bool enable) {
  shared_->transmit_mixer()->EnableStereoChannelSwapping(enable);
}

bool VoEAudioProcessingImpl::IsStereoChannelSwappingEnabled() {
  return shared_->transmit_mixer()->IsStereoChannelSwappingEnabled();
}

}  // namespace webrtc
