/*
 * Builds and holds the chain of encoders that outgoing audio runs through: speech encoder at the
 * bottom, RED around it, comfort noise outermost. SetEncoders picks the speech encoder and hands
 * over to ChangeCngAndRed, which puts fresh wrappers around whatever SpeechEncoder() then answers;
 * Encoder() returns the outermost layer present. The wrappers hold plain pointers to the layer
 * below, so replacing the speech encoder must be followed by rebuilding them before anything
 * encodes. The iSAC instance stands apart, as the receive side may be using it as its decoder too.
 */
#include "webrtc/modules/audio_coding/main/acm2/codec_owner.h"

#include <strings.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/g722/audio_encoder_g722.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

namespace webrtc {
namespace acm2 {
namespace {

bool Is(const char* a, const char* b) {
  return strncasecmp(a, b, kPayloadNameSize) == 0;
}

// Has no case for iSAC, which SetEncoders handles itself. An unknown name ends the process, and
// CanBuild does not filter such names, so callers must have checked the name beforehand.
std::unique_ptr<AudioEncoderMutable> CreateSpeechEncoder(const CodecInst& c) {
  if (Is(c.plname, "opus"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutableOpus(c));
  if (Is(c.plname, "pcmu"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutablePcmU(c));
  if (Is(c.plname, "pcma"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutablePcmA(c));
  if (Is(c.plname, "l16"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutablePcm16B(c));
  if (Is(c.plname, "ilbc"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutableIlbc(c));
  if (Is(c.plname, "g722"))
    return std::unique_ptr<AudioEncoderMutable>(new AudioEncoderMutableG722(c));
  if (Is(c.plname, "aac"))
    return CreateAacEncoder(c, false);
  FATAL() << "Could not create encoder of type " << c.plname;
  return nullptr;
}

}  // namespace

CodecOwner::CodecOwner() {}

CodecOwner::~CodecOwner() {
  // The wrappers go before the speech encoders they point at. An external encoder is left alone,
  // since it is not owned.
  red_encoder_.reset();
  cng_encoder_.reset();
  isac_codec_.reset();
  speech_encoder_.reset();
}

bool CodecOwner::CanBuild(const char* name) {
  // iLBC has no library on this platform: a stack over it would never
  // encode.
  if (Is(name, "ilbc"))
    return WebRtcIlbcfix_Available();
  return true;
}

bool CodecOwner::SetEncoders(const CodecInst& speech_inst,
                             int cng_payload_type,
                             int vad_mode,
                             int red_payload_type) {
  // The refusals come before any member of the stack is changed; that is what keeps the old stack
  // usable after false.
  if (!CanBuild(speech_inst.plname))
    return false;
  if (Is(speech_inst.plname, "isac")) {
    if (isac_codec_) {
      // An existing instance is updated in place, because a decoder pointer from GetIsacDecoder
      // may be in use and must stay valid.
      if (!isac_codec_->UpdateSettings(speech_inst))
        return false;
    } else {
      // The record is checked as a config first, so a bad one is answered with false before an
      // instance is constructed from it.
      if (!AudioEncoderIsacSwitchable::CreateConfig(speech_inst).IsOk())
        return false;
      isac_codec_.reset(new AudioEncoderIsacSwitchable(speech_inst));
    }
    isac_is_encoder_ = true;
    speech_encoder_.reset();
  } else {
    isac_is_encoder_ = false;
    speech_encoder_ = CreateSpeechEncoder(speech_inst);
  }
  // Has to be cleared before the wrappers are built: SpeechEncoder() prefers the external encoder,
  // and they would otherwise wrap the old one.
  external_speech_encoder_ = nullptr;
  ChangeCngAndRed(cng_payload_type, vad_mode, red_payload_type);
  return true;
}

void CodecOwner::SetEncoders(AudioEncoderMutable* external_speech_encoder,
                             int cng_payload_type,
                             int vad_mode,
                             int red_payload_type) {
  external_speech_encoder_ = external_speech_encoder;
  speech_encoder_.reset();
  isac_is_encoder_ = false;
  ChangeCngAndRed(cng_payload_type, vad_mode, red_payload_type);
}

void CodecOwner::ChangeCngAndRed(int cng_payload_type,
                                 int vad_mode,
                                 int red_payload_type) {
  AudioEncoderMutable* speech = SpeechEncoder();
  // Old coding state must not leak into a newly wrapped stream. A speech encoder has to exist
  // whenever a payload type other than -1 is passed, as the pointer is not checked.
  if (cng_payload_type != -1 || red_payload_type != -1)
    speech->Reset();

  // Tracks the top of the chain so far. With RED wanted it moves to the RED encoder, so comfort
  // noise wraps RED and not the speech encoder directly.
  AudioEncoder* inner = speech;
  // The wrappers point at what they wrap: out with the old ones first.
  cng_encoder_.reset();
  if (red_payload_type == -1) {
    red_encoder_.reset();
  } else {
    AudioEncoderCopyRed::Config config;
    config.payload_type = red_payload_type;
    config.speech_encoder = speech;
    red_encoder_.reset(new AudioEncoderCopyRed(config));
    inner = red_encoder_.get();
  }

  if (cng_payload_type == -1)
    return;
  // Reached only when comfort noise is wanted; without it any mode passes unchecked. A mode
  // outside 0 to 3 ends the process.
  RTC_CHECK(vad_mode >= 0 && vad_mode <= 3) << "Invalid VAD mode " << vad_mode;
  AudioEncoderCng::Config config;
  config.num_channels = inner->NumChannels();
  config.payload_type = cng_payload_type;
  config.speech_encoder = inner;
  config.vad_mode = static_cast<Vad::Aggressiveness>(vad_mode);
  // A payload type RTP cannot carry (the unset 48 kHz one), or a speech
  // encoder whose packets the wrapper cannot judge (AAC), would make a
  // wrapper that ends the process or sends what no receiver reads: no
  // comfort noise then.
  if (cng_payload_type < 0 || cng_payload_type > 127 || !config.IsOk()) {
    LOG(LS_WARNING) << "No comfort noise for payload type " << cng_payload_type
                    << " over this encoder";
    // RED, if it was wanted, is already in place and stays as the top of the stack.
    return;
  }
  cng_encoder_.reset(new AudioEncoderCng(config));
}

AudioEncoder* CodecOwner::Encoder() {
  const CodecOwner& self = *this;
  return const_cast<AudioEncoder*>(self.Encoder());
}

const AudioEncoder* CodecOwner::Encoder() const {
  // Asked from the outside in: with comfort noise and RED both present, the answer is the
  // comfort-noise encoder, which reaches RED through its own pointer.
  if (cng_encoder_)
    return cng_encoder_.get();
  if (red_encoder_)
    return red_encoder_.get();
  return SpeechEncoder();
}

AudioEncoderMutable* CodecOwner::SpeechEncoder() {
  const CodecOwner& self = *this;
  return const_cast<AudioEncoderMutable*>(self.SpeechEncoder());
}

const AudioEncoderMutable* CodecOwner::SpeechEncoder() const {
  if (external_speech_encoder_)
    return external_speech_encoder_;
  if (speech_encoder_)
    return speech_encoder_.get();
  // The flag is needed because the instance may exist for decoding alone; its mere presence does
  // not make it the send encoder.
  return isac_is_encoder_ ? isac_codec_.get() : nullptr;
}

AudioDecoder* CodecOwner::GetIsacDecoder() {
  if (!isac_codec_) {
    // 480 samples at 16000 Hz are the 30 ms, and the rate of -1 selects adaptive mode. The send
    // flag stays untouched, so creating the decoder does not alter the send stack.
    CodecInst inst = {0, "", 16000, 480, 0, -1};
    isac_codec_.reset(new AudioEncoderIsacSwitchable(inst));
  }
  return isac_codec_.get();
}

}  // namespace acm2
}  // namespace webrtc
