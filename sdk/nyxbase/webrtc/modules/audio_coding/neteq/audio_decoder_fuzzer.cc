// Every decoder of the jitter buffer over arbitrary payloads. The first
// byte picks the decoder type and the split of the rest into payloads; a
// comfort-noise payload goes through the SID reader and noise generation.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"

// The AAC decoder logs each bad frame; millions of them would drown the
// run's own report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const webrtc::NetEqDecoder type = static_cast<webrtc::NetEqDecoder>(data[0] % 36);
  const size_t parts = 1 + (data[1] % 4);
  data += 2;
  size -= 2;
  std::unique_ptr<webrtc::AudioDecoder> decoder(webrtc::CreateAudioDecoder(type));
  if (!decoder)
    return 0;
  decoder->Init();
  // The jitter buffer's output: 120 ms of stereo at 48 kHz.
  std::vector<int16_t> out(5760 * 2);
  const size_t step = size / parts;
  for (size_t p = 0; p < parts; ++p) {
    const uint8_t* payload = data + p * step;
    const size_t length = p + 1 == parts ? size - p * step : step;
    webrtc::AudioDecoder::SpeechType speech_type;
    decoder->Decode(payload, length, webrtc::CodecSampleRateHz(type),
                    out.size() * sizeof(int16_t), out.data(), &speech_type);
    decoder->DecodeRedundant(payload, length, webrtc::CodecSampleRateHz(type),
                             out.size() * sizeof(int16_t), out.data(), &speech_type);
    decoder->PacketDuration(payload, length);
    decoder->PacketHasFec(payload, length);
    // Concealment after each payload.
    decoder->Decode(nullptr, 0, webrtc::CodecSampleRateHz(type),
                    out.size() * sizeof(int16_t), out.data(), &speech_type);
    if (type >= webrtc::kDecoderCNGnb && type <= webrtc::kDecoderCNGswb48kHz) {
      CNG_dec_inst* cng = static_cast<CNG_dec_inst*>(decoder->CngDecoderInstance());
      WebRtcCng_UpdateSid(cng, payload, length);
      WebRtcCng_Generate(cng, out.data(), 640, 1);
    }
  }
  return 0;
}
