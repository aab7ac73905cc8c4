/*
 * Carries the volume, mute, level and pan calls of an engine to its audio device, its two mixers
 * or one of its channels. Public calls other than GetInterface test voe::EngineInitialized first
 * and answer -1 when it fails, so the device and mixers are not touched before that. Speaker and
 * microphone volumes run on a 0..255 scale here and are converted to the device's own range on the
 * way down and back on the way up. For mute, output level and pan, channel -1 selects a mixer and
 * other values go through voe::LookUpChannel. Results come back through reference arguments, with
 * 0 or -1 as the return value.
 */
#include "webrtc/voice/voe_volume_control_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

// A level of the engine's 0..255 scale on a device scale of 0..|maximum|,
// rounded; and back.
uint32_t ToDeviceLevel(uint32_t volume, uint32_t maximum) {
  // The product is taken in 64 bits because 255 times a large device maximum does not fit in 32.
  // Adding 127 before the division rounds to nearest: volume 127 on a device maximum of 10 gives
  // (1270 + 127) / 255 = 5, where plain truncation would give 4.
  return static_cast<uint32_t>((static_cast<uint64_t>(volume) * maximum +
                                VoEVolumeControlImpl::kMaxVolumeLevel / 2) /
                               VoEVolumeControlImpl::kMaxVolumeLevel);
}
uint32_t ToEngineLevel(uint32_t level, uint32_t maximum) {
  // |maximum| must not be 0, which both callers rule out beforehand. Level 5 of 10 gives (1275 +
  // 5) / 10 = 128, so a volume of 127 set on such a coarse device reads back as 128.
  return static_cast<uint32_t>(
      (static_cast<uint64_t>(level) * VoEVolumeControlImpl::kMaxVolumeLevel +
       maximum / 2) /
      maximum);
}

}  // namespace

// The interface is the engine object itself, seen through one of its base classes. Each non-null
// result adds one reference, which the caller gives back with Release.
VoEVolumeControl* VoEVolumeControl::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

// |shared| is kept as a plain pointer and not owned; VoiceEngineImpl passes itself here.
VoEVolumeControlImpl::VoEVolumeControlImpl(voe::SharedData* shared)
    : shared_(shared) {}

VoEVolumeControlImpl::~VoEVolumeControlImpl() = default;

int VoEVolumeControlImpl::SetSpeakerVolume(unsigned int volume) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  // Out-of-range values are refused, not clamped, and before the device is asked anything.
  if (volume > kMaxVolumeLevel) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  AudioDeviceModule* adm = shared_->audio_device();
  uint32_t maximum = 0;
  // The maximum has to be known before the level can be scaled. If that query fails the device
  // volume is left alone, and both failures report the same error.
  if (adm->MaxSpeakerVolume(&maximum) != 0 ||
      adm->SetSpeakerVolume(ToDeviceLevel(volume, maximum)) != 0) {
    shared_->SetLastError(VE_VOLUME_SETTING_FAILED, kTraceError);
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetSpeakerVolume(unsigned int& volume) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  AudioDeviceModule* adm = shared_->audio_device();
  uint32_t level = 0, maximum = 0;
  // A device without a volume range (maximum 0) has no level to scale.
  if (adm->SpeakerVolume(&level) != 0 || adm->MaxSpeakerVolume(&maximum) != 0 ||
      maximum == 0) {
    shared_->SetLastError(VE_VOLUME_QUERY_FAILED, kTraceError);
    return -1;
  }
  // |volume| is written only on success, so after a -1 the caller's variable keeps its old value.
  volume = ToEngineLevel(level, maximum);
  return 0;
}

int VoEVolumeControlImpl::SetMicVolume(unsigned int volume) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (volume > kMaxVolumeLevel) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  AudioDeviceModule* adm = shared_->audio_device();
  uint32_t maximum = 0;
  if (adm->MaxMicrophoneVolume(&maximum) != 0) {
    shared_->SetLastError(VE_VOLUME_SETTING_FAILED, kTraceError);
    return -1;
  }
  // Only 255 gets this treatment. With a maximum of 100 and the device at 120, a volume of 255
  // leaves it at 120, while 254 sets (25400 + 127) / 255 = 100.
  if (volume == kMaxVolumeLevel) {
    // The device may sit above its nominal maximum (a boost): full scale
    // must not pull it down.
    uint32_t level = 0;
    // A failed read is reported as a query error, and the device level is not changed.
    if (adm->MicrophoneVolume(&level) != 0) {
      shared_->SetLastError(VE_VOLUME_QUERY_FAILED, kTraceError);
      return -1;
    }
    if (level >= maximum)
      return 0;
  }
  if (adm->SetMicrophoneVolume(ToDeviceLevel(volume, maximum)) != 0) {
    shared_->SetLastError(VE_VOLUME_SETTING_FAILED, kTraceError);
    return -1;
  }
  return 0;
}

int VoEVolumeControlImpl::GetMicVolume(unsigned int& volume) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  AudioDeviceModule* adm = shared_->audio_device();
  uint32_t level = 0, maximum = 0;
  if (adm->MicrophoneVolume(&level) != 0 ||
      adm->MaxMicrophoneVolume(&maximum) != 0) {
    shared_->SetLastError(VE_VOLUME_QUERY_FAILED, kTraceError);
    return -1;
  }
  // A boosted device reads as 255 rather than more. The comparison also catches a maximum of 0,
  // which keeps the division in ToEngineLevel away from zero; the speaker getter reports an error
  // in that case instead.
  volume = level >= maximum ? kMaxVolumeLevel : ToEngineLevel(level, maximum);
  return 0;
}

int VoEVolumeControlImpl::SetInputMute(int channel, bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  // The mixer's mute and a channel's mute are set separately: this branch touches no channel, and
  // the one below leaves the mixer as it is.
  if (channel == -1) {
    shared_->transmit_mixer()->SetMute(enable);
    return 0;
  }
  // The owner stays in a local variable so that it outlives the call made on its channel.
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetMute(enable) : -1;
}

int VoEVolumeControlImpl::GetInputMute(int channel, bool& enabled) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  // The answer is for the mixer or for the one channel asked about; the two are not combined here.
  if (channel == -1) {
    enabled = shared_->transmit_mixer()->Mute();
    return 0;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  enabled = owner.channel()->Mute();
  return 0;
}

int VoEVolumeControlImpl::GetSpeechInputLevel(unsigned int& level) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  level = static_cast<unsigned int>(shared_->transmit_mixer()->AudioLevel());
  return 0;
}

int VoEVolumeControlImpl::GetSpeechOutputLevel(int channel,
                                               unsigned int& level) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  uint32_t value = 0;
  if (channel == -1) {
    // |level| is written even when the mixer reports a failure, and |value| starts at 0 so that it
    // is defined in that case.
    const int result = shared_->output_mixer()->GetSpeechOutputLevel(value);
    level = value;
    return result;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  owner.channel()->GetSpeechOutputLevel(value);
  level = value;
  return 0;
}

int VoEVolumeControlImpl::GetSpeechInputLevelFullRange(unsigned int& level) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  level = static_cast<unsigned int>(
      shared_->transmit_mixer()->AudioLevelFullRange());
  return 0;
}

// Takes the same route as GetSpeechOutputLevel, with -1 for the output mixer, but reads the
// full-range getters.
int VoEVolumeControlImpl::GetSpeechOutputLevelFullRange(int channel,
                                                        unsigned int& level) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  uint32_t value = 0;
  if (channel == -1) {
    const int result =
        shared_->output_mixer()->GetSpeechOutputLevelFullRange(value);
    level = value;
    return result;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  owner.channel()->GetSpeechOutputLevelFullRange(value);
  level = value;
  return 0;
}

int VoEVolumeControlImpl::SetChannelOutputVolumeScaling(int channel,
                                                        float scaling) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  // The negated form also refuses NaN.
  if (!(scaling >= 0.0f && scaling <= 10.0f)) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  // Channel -1 has no mixer branch for scaling and goes to the lookup like other ids. The range is
  // checked first, so a bad factor is reported as an invalid argument even if the channel does not
  // exist.
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetChannelOutputVolumeScaling(scaling)
             : -1;
}

int VoEVolumeControlImpl::GetChannelOutputVolumeScaling(int channel,
                                                        float& scaling) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->GetChannelOutputVolumeScaling(scaling)
             : -1;
}

bool VoEVolumeControlImpl::StereoPlayoutAvailable() {
  // Starts false so that a query which leaves it unwritten counts as no stereo.
  bool available = false;
  shared_->audio_device()->StereoPlayoutIsAvailable(&available);
  if (!available)
    shared_->SetLastError(VE_STEREO_PLAYOUT_NOT_SUPPORTED, kTraceError);
  return available;
}

int VoEVolumeControlImpl::SetOutputVolumePan(int channel,
                                             float left,
                                             float right) {
  // The order matters: the device is asked about stereo only once the engine is initialized, and a
  // device without stereo is reported ahead of a bad pan value.
  if (!voe::EngineInitialized(shared_) || !StereoPlayoutAvailable())
    return -1;
  // One bad side refuses the pair, so neither side is applied alone. NaN fails the comparisons and
  // is refused too.
  if (!(left >= 0.0f && left <= 1.0f && right >= 0.0f && right <= 1.0f)) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  if (channel == -1)
    return shared_->output_mixer()->SetOutputVolumePan(left, right);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetOutputVolumePan(left, right)
                         : -1;
}

int VoEVolumeControlImpl::GetOutputVolumePan(int channel,
                                             float& left,
                                             float& right) {
  // Reading the pan needs stereo playout just as setting it does.
  if (!voe::EngineInitialized(shared_) || !StereoPlayoutAvailable())
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->GetOutputVolumePan(left, right);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetOutputVolumePan(left, right)
                         : -1;
}

}  // namespace webrtc
