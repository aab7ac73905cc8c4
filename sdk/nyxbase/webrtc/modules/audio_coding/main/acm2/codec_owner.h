#pragma once

#include <memory>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac_switchable.h"

namespace webrtc {
namespace acm2 {

// Owns the send encoder stack: a speech encoder (built from a codec record,
// or the application's own), optionally wrapped by RED, optionally wrapped by
// comfort noise. Used only under the audio coding module's lock.
class CodecOwner {
 public:
  CodecOwner();
  ~CodecOwner();

  // Builds the speech encoder from |speech_inst| and then the wrappers; a
  // payload type of -1 leaves its wrapper out. False, with the stack as it
  // was, when the codec cannot be built here (iLBC has no library on this
  // platform) or iSAC refuses the record.
  bool SetEncoders(const CodecInst& speech_inst, int cng_payload_type,
                   int vad_mode, int red_payload_type);
  // The application's encoder (not owned) as the speech encoder.
  void SetEncoders(AudioEncoderMutable* external_speech_encoder,
                   int cng_payload_type, int vad_mode, int red_payload_type);
  // Rebuilds only the wrappers around the speech encoder, which is reset
  // when any wrapper is wanted.
  void ChangeCngAndRed(int cng_payload_type, int vad_mode,
                       int red_payload_type);

  // The top of the stack, or none.
  AudioEncoder* Encoder();
  const AudioEncoder* Encoder() const;
  // The speech encoder at the bottom, or none.
  AudioEncoderMutable* SpeechEncoder();
  const AudioEncoderMutable* SpeechEncoder() const;
  // The decoder face of the iSAC instance shared with the send side,
  // created (adaptive, 16 kHz, 30 ms) on first need.
  AudioDecoder* GetIsacDecoder();

  // Whether the speech encoder of |name| can be built in this library.
  static bool CanBuild(const char* name);

 private:
  std::unique_ptr<AudioEncoderMutable> speech_encoder_;
  AudioEncoderMutable* external_speech_encoder_ = nullptr;
  // Serves as speech encoder while |isac_is_encoder_| and as the receive
  // side's iSAC decoder; kept once created.
  std::unique_ptr<AudioEncoderIsacSwitchable> isac_codec_;
  bool isac_is_encoder_ = false;
  std::unique_ptr<AudioEncoder> cng_encoder_;
  std::unique_ptr<AudioEncoder> red_encoder_;
};

}  // namespace acm2
}  // namespace webrtc
