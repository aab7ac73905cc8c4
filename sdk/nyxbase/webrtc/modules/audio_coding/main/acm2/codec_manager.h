#pragma once

#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/codec_owner.h"

namespace webrtc {
namespace acm2 {

// The send settings that shape the encoder stack (send codec, RED and
// comfort-noise payload types per rate, DTX, VAD mode, RED and codec FEC)
// and the rebuilding of the stack whenever one of them changes. Used only
// under the audio coding module's lock.
class CodecManager {
 public:
  CodecManager();
  ~CodecManager();

  // 0, or -1 with the settings as they were (except the flags the rules
  // clear on the way: DTX for stereo, Opus and AAC, RED at a rate without
  // RED).
  int RegisterEncoder(const CodecInst& send_codec);
  // The application's encoder (not owned) as the speech encoder.
  void RegisterEncoder(AudioEncoderMutable* external_speech_encoder);

  // -1 while no stack exists; else a copy of the send codec.
  int GetCodecInst(CodecInst* current_codec) const;

  // False when refused (with codec FEC on, or at a rate without RED).
  bool SetCopyRed(bool enable);
  int SetCodecFEC(bool enable_codec_fec);
  int SetVAD(bool enable, int mode);
  void VAD(bool* dtx_enabled, bool* vad_enabled, int* mode) const;

  // The comfort-noise and RED payload types of a rate; -1 for a rate
  // without one.
  int CngPayloadType(int sample_rate_hz) const;
  int RedPayloadType(int sample_rate_hz) const;

  // The decoder that shares its instance with the send side (iSAC), or none.
  AudioDecoder* GetAudioDecoder(const CodecInst& codec);

  bool red_enabled() const { return red_enabled_; }
  bool codec_fec_enabled() const { return codec_fec_enabled_; }
  bool stereo_send() const { return stereo_send_; }
  AudioEncoder* CurrentEncoder() { return codec_owner_.Encoder(); }
  const AudioEncoder* CurrentEncoder() const { return codec_owner_.Encoder(); }
  AudioEncoderMutable* CurrentSpeechEncoder() {
    return codec_owner_.SpeechEncoder();
  }

 private:
  bool HasStack() const { return codec_owner_.Encoder() != nullptr; }
  int CngPayloadTypeIfDtx(int sample_rate_hz) const;
  int RedPayloadTypeIfRed(int sample_rate_hz) const;
  void RebuildWrappers();

  uint8_t cng_nb_pltype_;
  uint8_t cng_wb_pltype_;
  uint8_t cng_swb_pltype_;
  uint8_t cng_fb_pltype_;
  uint8_t red_nb_pltype_;
  bool stereo_send_;
  bool dtx_enabled_;
  int vad_mode_;
  CodecInst send_codec_inst_;
  bool red_enabled_;
  bool codec_fec_enabled_;
  CodecOwner codec_owner_;
};

}  // namespace acm2
}  // namespace webrtc
