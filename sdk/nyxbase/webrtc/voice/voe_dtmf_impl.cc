#include "webrtc/voice/voe_dtmf_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

constexpr int kMinLengthMs = 100;
constexpr int kMaxLengthMs = 60000;
constexpr int kMaxAttenuationDb = 36;
constexpr int kMaxDtmfDigit = 15;
constexpr int kMaxOutOfBandEvent = 255;
// The local copy of a tone ends this much before the sent one, so that the
// microphone, muted for the event's length, is back before the tone stops.
constexpr int kLocalToneShorteningMs = 80;

}  // namespace

VoEDtmf* VoEDtmf::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEDtmfImpl::VoEDtmfImpl(voe::SharedData* shared) : shared_(shared) {}

VoEDtmfImpl::~VoEDtmfImpl() = default;

int VoEDtmfImpl::SendTelephoneEvent(int channel,
                                    int event_code,
                                    bool out_of_band,
                                    int length_ms,
                                    int attenuation_db) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  voe::Channel* ch = owner.channel();
  if (!ch->Sending()) {
    shared_->SetLastError(VE_SENDING_NOT_ACTIVE, kTraceError);
    return -1;
  }
  const int max_event = out_of_band ? kMaxOutOfBandEvent : kMaxDtmfDigit;
  if (event_code < 0 || event_code > max_event || length_ms < kMinLengthMs ||
      length_ms > kMaxLengthMs || attenuation_db < 0 ||
      attenuation_db > kMaxAttenuationDb) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  bool feedback = false, direct = false;
  {
    rtc::CritScope cs(shared_->crit_sec());
    feedback = dtmf_feedback_;
    direct = dtmf_direct_feedback_;
  }
  if (event_code <= kMaxDtmfDigit && feedback && direct) {
    shared_->transmit_mixer()->UpdateMuteMicrophoneTime(
        static_cast<uint32_t>(length_ms));
    shared_->output_mixer()->PlayDtmfTone(static_cast<uint8_t>(event_code),
                                          length_ms - kLocalToneShorteningMs,
                                          attenuation_db);
  }
  // Feedback without direct feedback: the channel plays what it sends.
  const bool play = feedback && !direct;
  if (out_of_band)
    return ch->SendTelephoneEventOutband(static_cast<unsigned char>(event_code),
                                         length_ms, attenuation_db, play);
  return ch->SendTelephoneEventInband(static_cast<unsigned char>(event_code),
                                      length_ms, attenuation_db,
                                      play && event_code <= kMaxDtmfDigit);
}

int VoEDtmfImpl::SetSendTelephoneEventPayloadType(int channel, uint8_t type) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->SetSendTelephoneEventPayloadType(type)
             : -1;
}

int VoEDtmfImpl::GetSendTelephoneEventPayloadType(int channel, uint8_t& type) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->GetSendTelephoneEventPayloadType(type)
             : -1;
}

int VoEDtmfImpl::SetDtmfFeedbackStatus(bool enable, bool direct_feedback) {
  rtc::CritScope cs(shared_->crit_sec());
  dtmf_feedback_ = enable;
  dtmf_direct_feedback_ = direct_feedback;
  return 0;
}

int VoEDtmfImpl::GetDtmfFeedbackStatus(bool& enabled, bool& direct_feedback) {
  rtc::CritScope cs(shared_->crit_sec());
  enabled = dtmf_feedback_;
  direct_feedback = dtmf_direct_feedback_;
  return 0;
}

int VoEDtmfImpl::PlayDtmfTone(int event_code,
                              int length_ms,
                              int attenuation_db) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (!shared_->audio_device()->Playing()) {
    shared_->SetLastError(VE_NO_PLAYING_CHANNEL, kTraceError);
    return -1;
  }
  if (event_code < 0 || event_code > kMaxDtmfDigit ||
      length_ms < kMinLengthMs || length_ms > kMaxLengthMs ||
      attenuation_db < 0 || attenuation_db > kMaxAttenuationDb) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  return shared_->output_mixer()->PlayDtmfTone(static_cast<uint8_t>(event_code),
                                               length_ms, attenuation_db);
}

}  // namespace webrtc
