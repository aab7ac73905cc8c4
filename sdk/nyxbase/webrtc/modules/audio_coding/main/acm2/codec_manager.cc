#include "webrtc/modules/audio_coding/main/acm2/codec_manager.h"

#include <string.h>
#include <strings.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"
#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"

namespace webrtc {
namespace acm2 {
namespace {

bool Is(const char* a, const char* b) {
  return strncasecmp(a, b, kPayloadNameSize) == 0;
}

}  // namespace

CodecManager::CodecManager()
    : cng_nb_pltype_(255),
      cng_wb_pltype_(255),
      cng_swb_pltype_(255),
      cng_fb_pltype_(255),
      red_nb_pltype_(255),
      stereo_send_(false),
      dtx_enabled_(false),
      vad_mode_(0),
      red_enabled_(false),
      codec_fec_enabled_(false) {
  memset(&send_codec_inst_, 0, sizeof(send_codec_inst_));
  send_codec_inst_.pltype = -1;
  strncpy(send_codec_inst_.plname, "noCodecRegistered",
          sizeof(send_codec_inst_.plname) - 1);
  // The table's comfort-noise and RED rows give the initial payload types;
  // there is no comfort-noise row at 48 kHz, so that one stays unset (255).
  for (int id = ACMCodecDB::kNumCodecs - 1; id >= 0; --id) {
    CodecInst row;
    ACMCodecDB::Codec(id, &row);
    const uint8_t pt = static_cast<uint8_t>(row.pltype);
    if (Is(row.plname, "CN")) {
      if (row.plfreq == 8000)
        cng_nb_pltype_ = pt;
      else if (row.plfreq == 16000)
        cng_wb_pltype_ = pt;
      else if (row.plfreq == 32000)
        cng_swb_pltype_ = pt;
      else if (row.plfreq == 48000)
        cng_fb_pltype_ = pt;
    } else if (Is(row.plname, "red") && row.plfreq == 8000) {
      red_nb_pltype_ = pt;
    }
  }
}

CodecManager::~CodecManager() {}

int CodecManager::CngPayloadTypeIfDtx(int sample_rate_hz) const {
  return dtx_enabled_ ? CngPayloadType(sample_rate_hz) : -1;
}

int CodecManager::RedPayloadTypeIfRed(int sample_rate_hz) const {
  return red_enabled_ ? RedPayloadType(sample_rate_hz) : -1;
}

int CodecManager::RegisterEncoder(const CodecInst& send_codec) {
  if (send_codec.channels != 1 && send_codec.channels != 2)
    return -1;
  const int codec_id = ACMCodecDB::CodecNumber(send_codec);
  if (codec_id < 0 || !ACMCodecDB::ValidPayloadType(send_codec.pltype))
    return -1;
  if (Is(send_codec.plname, "telephone-event") ||
      send_codec.channels > ACMCodecDB::Settings(codec_id).channel_support) {
    return -1;
  }
  if (Is(send_codec.plname, "RED")) {
    if (send_codec.plfreq != 8000)
      return -1;
    red_nb_pltype_ = static_cast<uint8_t>(send_codec.pltype);
    return 0;
  }
  if (Is(send_codec.plname, "CN")) {
    switch (send_codec.plfreq) {
      case 8000:
        cng_nb_pltype_ = static_cast<uint8_t>(send_codec.pltype);
        return 0;
      case 16000:
        cng_wb_pltype_ = static_cast<uint8_t>(send_codec.pltype);
        return 0;
      case 32000:
        cng_swb_pltype_ = static_cast<uint8_t>(send_codec.pltype);
        return 0;
      case 48000:
        cng_fb_pltype_ = static_cast<uint8_t>(send_codec.pltype);
        return 0;
      default:
        return -1;
    }
  }
  // Refused before any setting moves: the stack could not be built.
  if (!CodecOwner::CanBuild(send_codec.plname)) {
    LOG(LS_ERROR) << "Cannot send with " << send_codec.plname
                  << ": not available";
    return -1;
  }

  stereo_send_ = send_codec.channels == 2;
  if (stereo_send_)
    dtx_enabled_ = false;

  const bool new_codec =
      !HasStack() || ACMCodecDB::CodecNumber(send_codec_inst_) != codec_id;
  if (RedPayloadType(send_codec.plfreq) == -1)
    red_enabled_ = false;

  if (new_codec) {
    // Opus brings its own DTX; comfort noise cannot wrap AAC's long frames.
    if (Is(send_codec.plname, "opus") || Is(send_codec.plname, "aac"))
      dtx_enabled_ = false;
    // iSAC refuses records the table lets through (a 16 kHz rate above
    // 32000 bit/s): the stack stays as it was.
    if (!codec_owner_.SetEncoders(send_codec,
                                  CngPayloadTypeIfDtx(send_codec.plfreq),
                                  vad_mode_,
                                  RedPayloadTypeIfRed(send_codec.plfreq))) {
      LOG(LS_ERROR) << "Cannot send with " << send_codec.plname << " at "
                    << send_codec.rate << " bit/s";
      return -1;
    }
    codec_fec_enabled_ =
        codec_fec_enabled_ && codec_owner_.SpeechEncoder()->SetFec(true);
    send_codec_inst_ = send_codec;
    return 0;
  }

  if (send_codec.plfreq != send_codec_inst_.plfreq ||
      send_codec.pacsize != send_codec_inst_.pacsize ||
      send_codec.channels != send_codec_inst_.channels) {
    if (!codec_owner_.SetEncoders(send_codec,
                                  CngPayloadTypeIfDtx(send_codec.plfreq),
                                  vad_mode_,
                                  RedPayloadTypeIfRed(send_codec.plfreq)))
      return -1;
  }
  send_codec_inst_.plfreq = send_codec.plfreq;
  send_codec_inst_.pacsize = send_codec.pacsize;
  send_codec_inst_.channels = send_codec.channels;
  send_codec_inst_.pltype = send_codec.pltype;
  if (send_codec.rate != send_codec_inst_.rate) {
    codec_owner_.SpeechEncoder()->SetTargetBitrate(send_codec.rate);
    send_codec_inst_.rate = send_codec.rate;
  }
  codec_fec_enabled_ =
      codec_fec_enabled_ && codec_owner_.SpeechEncoder()->SetFec(true);
  return 0;
}

void CodecManager::RegisterEncoder(AudioEncoderMutable* external_speech_encoder) {
  memset(&send_codec_inst_, 0, sizeof(send_codec_inst_));
  send_codec_inst_.channels = external_speech_encoder->NumChannels();
  send_codec_inst_.plfreq = external_speech_encoder->SampleRateHz();
  send_codec_inst_.pacsize = CheckedDivExact(
      static_cast<int>(external_speech_encoder->Max10MsFramesInAPacket() *
                       send_codec_inst_.plfreq),
      100);
  send_codec_inst_.pltype = -1;
  send_codec_inst_.rate = -1;
  strncpy(send_codec_inst_.plname, "external",
          sizeof(send_codec_inst_.plname) - 1);

  if (stereo_send_)
    dtx_enabled_ = false;
  AudioEncoderMutable* current = codec_owner_.SpeechEncoder();
  codec_fec_enabled_ =
      codec_fec_enabled_ && current && current->SetFec(codec_fec_enabled_);
  codec_owner_.SetEncoders(
      external_speech_encoder,
      CngPayloadTypeIfDtx(external_speech_encoder->SampleRateHz()), vad_mode_,
      RedPayloadTypeIfRed(send_codec_inst_.plfreq));
}

int CodecManager::GetCodecInst(CodecInst* current_codec) const {
  if (!HasStack())
    return -1;
  *current_codec = send_codec_inst_;
  return 0;
}

void CodecManager::RebuildWrappers() {
  if (!HasStack())
    return;
  codec_owner_.ChangeCngAndRed(CngPayloadTypeIfDtx(send_codec_inst_.plfreq),
                               vad_mode_,
                               RedPayloadTypeIfRed(send_codec_inst_.plfreq));
}

bool CodecManager::SetCopyRed(bool enable) {
  if (enable && codec_fec_enabled_)
    return false;
  // Before any send codec there is no rate to find RED for: refused.
  if (enable && RedPayloadType(send_codec_inst_.plfreq) == -1)
    return false;
  if (red_enabled_ != enable) {
    red_enabled_ = enable;
    RebuildWrappers();
  }
  return true;
}

int CodecManager::SetCodecFEC(bool enable_codec_fec) {
  if (enable_codec_fec && red_enabled_)
    return -1;
  AudioEncoderMutable* speech = codec_owner_.SpeechEncoder();
  if (!speech)
    return -1;
  codec_fec_enabled_ = speech->SetFec(enable_codec_fec) && enable_codec_fec;
  return codec_fec_enabled_ == enable_codec_fec ? 0 : -1;
}

int CodecManager::SetVAD(bool enable, int mode) {
  if (mode < 0 || mode > 3)
    return -1;
  if (enable && stereo_send_) {
    dtx_enabled_ = false;
    return -1;
  }
  if (Is(send_codec_inst_.plname, "opus")) {
    dtx_enabled_ = false;
    return 0;
  }
  // The comfort-noise wrapper over AAC would never complete a packet.
  if (enable && Is(send_codec_inst_.plname, "aac")) {
    dtx_enabled_ = false;
    return -1;
  }
  if (dtx_enabled_ != enable || vad_mode_ != mode) {
    dtx_enabled_ = enable;
    vad_mode_ = mode;
    RebuildWrappers();
  }
  return 0;
}

void CodecManager::VAD(bool* dtx_enabled, bool* vad_enabled, int* mode) const {
  *dtx_enabled = dtx_enabled_;
  *vad_enabled = dtx_enabled_;
  *mode = vad_mode_;
}

int CodecManager::CngPayloadType(int sample_rate_hz) const {
  switch (sample_rate_hz) {
    case 8000:
      return cng_nb_pltype_;
    case 16000:
      return cng_wb_pltype_;
    case 32000:
      return cng_swb_pltype_;
    case 48000:
      return cng_fb_pltype_;
    default:
      // 22050 and 44100 have no comfort noise; other rates none either,
      // rather than ending the process over a setting.
      if (sample_rate_hz != 22050 && sample_rate_hz != 44100)
        LOG(LS_WARNING) << sample_rate_hz << " Hz is not supported";
      return -1;
  }
}

int CodecManager::RedPayloadType(int sample_rate_hz) const {
  if (sample_rate_hz == 8000)
    return red_nb_pltype_;
  if (sample_rate_hz != 16000 && sample_rate_hz != 22050 &&
      sample_rate_hz != 32000 && sample_rate_hz != 44100 &&
      sample_rate_hz != 48000) {
    LOG(LS_WARNING) << sample_rate_hz << " Hz is not supported";
  }
  return -1;
}

AudioDecoder* CodecManager::GetAudioDecoder(const CodecInst& codec) {
  return Is(codec.plname, "isac") ? codec_owner_.GetIsacDecoder() : nullptr;
}

}  // namespace acm2
}  // namespace webrtc
