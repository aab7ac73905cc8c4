#include "webrtc/voice/voe_codec_impl.h"

#include <strings.h>

#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

struct SizeMap {
  int frequency;
  int acm;
  int external;
};
// The last 24 kHz row maps one way only: the module's 3840 is handed out
// as 1440, which comes back as 1920.
constexpr SizeMap kSilkSizes[] = {
    {12000, 320, 240},   {12000, 640, 480},  {12000, 960, 720},
    {24000, 640, 480},   {24000, 1280, 960}, {24000, 1920, 1440},
    {24000, 3840, 1440},
};

bool IsSilk(const CodecInst& codec) {
  return strncasecmp(codec.plname, "SILK", sizeof(codec.plname)) == 0;
}

bool NameIs(const CodecInst& codec, const char* name) {
  return strncasecmp(codec.plname, name, sizeof(codec.plname)) == 0;
}

}  // namespace

VoECodec* VoECodec::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoECodecImpl::VoECodecImpl(voe::SharedData* shared) : shared_(shared) {}

VoECodecImpl::~VoECodecImpl() = default;

void VoECodecImpl::ExternalToAcmCodecRepresentation(CodecInst& to,
                                                    const CodecInst& from) {
  to = from;
  if (!IsSilk(from))
    return;
  for (const SizeMap& m : kSilkSizes) {
    if (m.frequency == from.plfreq && m.external == from.pacsize) {
      to.pacsize = m.acm;
      return;
    }
  }
}

void VoECodecImpl::AcmToExternalCodecRepresentation(CodecInst& to,
                                                    const CodecInst& from) {
  to = from;
  if (!IsSilk(from))
    return;
  for (const SizeMap& m : kSilkSizes) {
    if (m.frequency == from.plfreq && m.acm == from.pacsize) {
      to.pacsize = m.external;
      return;
    }
  }
}

int VoECodecImpl::NumOfCodecs() {
  return static_cast<uint8_t>(AudioCodingModule::NumberOfCodecs());
}

int VoECodecImpl::GetCodec(int index, CodecInst& codec) {
  CodecInst acm_codec;
  if (AudioCodingModule::Codec(index, &acm_codec) == -1) {
    shared_->SetLastError(VE_CODEC_INDEX_OUT_OF_RANGE, kTraceError);
    return -1;
  }
  AcmToExternalCodecRepresentation(codec, acm_codec);
  return 0;
}

int VoECodecImpl::SetSendCodec(int channel, const CodecInst& codec) {
  CodecInst copy;
  ExternalToAcmCodecRepresentation(copy, codec);
  if (!voe::EngineInitialized(shared_))
    return -1;
  // Comfort noise, telephone events and RED ride beside a send codec and
  // are set through their own operations.
  if ((NameIs(copy, "L16") && copy.pacsize >= 960) || NameIs(copy, "CN") ||
      NameIs(copy, "TELEPHONE-EVENT") || NameIs(copy, "RED")) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  if (copy.channels != 1 && copy.channels != 2) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  if (!AudioCodingModule::IsCodecValid(copy)) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  if (owner.channel()->SetSendCodec(copy) != 0) {
    shared_->SetLastError(VE_SET_SEND_CODEC_FAILED, kTraceError);
    return -1;
  }
  return 0;
}

int VoECodecImpl::GetSendCodec(int channel, CodecInst& codec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  CodecInst acm_codec;
  if (owner.channel()->GetSendCodec(acm_codec) != 0) {
    shared_->SetLastError(VE_GET_SEND_CODEC_FAILED, kTraceError);
    return -1;
  }
  AcmToExternalCodecRepresentation(codec, acm_codec);
  return 0;
}

int VoECodecImpl::SetBitRate(int channel, int bitrate_bps) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  owner.channel()->SetBitRate(bitrate_bps);
  return 0;
}

int VoECodecImpl::GetRecCodec(int channel, CodecInst& codec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  CodecInst acm_codec;
  if (owner.channel()->GetRecCodec(acm_codec) != 0) {
    shared_->SetLastError(VE_GET_RECEIVE_CODEC_FAILED, kTraceError);
    return -1;
  }
  AcmToExternalCodecRepresentation(codec, acm_codec);
  return 0;
}

int VoECodecImpl::SetRecPayloadType(int channel, const CodecInst& codec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetRecPayloadType(codec) : -1;
}

int VoECodecImpl::GetRecPayloadType(int channel, CodecInst& codec) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->GetRecPayloadType(codec) : -1;
}

int VoECodecImpl::SetSendCNPayloadType(int channel, int type, int frequency) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (type < 96 || type > 127) {
    shared_->SetLastError(VE_INVALID_PAYLOAD_TYPE, kTraceError);
    return -1;
  }
  if (frequency != 16000 && frequency != 32000) {
    shared_->SetLastError(VE_INVALID_PAYLOAD_FREQUENCY, kTraceError);
    return -1;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetSendCNPayloadType(type, frequency)
             : -1;
}

int VoECodecImpl::SetFECStatus(int channel, bool enable) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetCodecFECStatus(enable) : -1;
}

int VoECodecImpl::GetFECStatus(int channel, bool& enabled) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  enabled = owner.channel()->GetCodecFECStatus();
  return 0;
}

int VoECodecImpl::SetVADStatus(int channel,
                               bool enable,
                               VadModes mode,
                               bool disable_dtx) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  const ACMVADMode vad_mode =
      mode >= kVadAggressiveLow && mode <= kVadAggressiveHigh
          ? static_cast<ACMVADMode>(mode)
          : VADNormal;
  return owner.channel()->SetVADStatus(enable, vad_mode, disable_dtx);
}

int VoECodecImpl::GetVADStatus(int channel,
                               bool& enabled,
                               VadModes& mode,
                               bool& disabled_dtx) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  ACMVADMode vad_mode = VADNormal;
  if (owner.channel()->GetVADStatus(enabled, vad_mode, disabled_dtx) != 0) {
    shared_->SetLastError(VE_INVALID_OPERATION, kTraceError);
    return -1;
  }
  mode = vad_mode >= VADLowBitrate && vad_mode <= VADVeryAggr
             ? static_cast<VadModes>(vad_mode)
             : kVadConventional;
  return 0;
}

int VoECodecImpl::SetOpusMaxPlaybackRate(int channel, int frequency_hz) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetOpusMaxPlaybackRate(frequency_hz)
                         : -1;
}

int VoECodecImpl::SetOpusDtx(int channel, bool enable_dtx) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->SetOpusDtx(enable_dtx) : -1;
}

}  // namespace webrtc
