#include "src/nyxbase/screenrecorder/nyxaudiocodecimp.h"

#include <new>

#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"

namespace rtcimp {
namespace {

constexpr int32_t kLogicFailed = 1001;
constexpr int32_t kIllegalArgument = 1008;

}  // namespace

NYXAudioDecoderImp::NYXAudioDecoderImp() = default;
NYXAudioDecoderImp::~NYXAudioDecoderImp() = default;

std::unique_ptr<webrtc::AudioDecoder> NYXAudioDecoderImp::MakeDecoder(
    int32_t codec,
    int sampleRate,
    int channels) {
  switch (codec) {
    case vexo::nyx::audio_codec_aac:
      return std::unique_ptr<webrtc::AudioDecoder>(
          new webrtc::AudioDecoderACC(channels));
    case vexo::nyx::audio_codec_opus:
      return std::unique_ptr<webrtc::AudioDecoder>(
          new webrtc::AudioDecoderOpus(static_cast<size_t>(channels)));
    case vexo::nyx::audio_codec_isac: {
      webrtc::AudioCodecIsac::Config config;
      config.payload_type = 103;
      config.sample_rate_hz = sampleRate;
      config.frame_size_ms = 30;
      config.bit_rate = 32000;
      return std::unique_ptr<webrtc::AudioDecoder>(
          new webrtc::AudioCodecIsac(config));
    }
    case vexo::nyx::audio_codec_pcma:
      return std::unique_ptr<webrtc::AudioDecoder>(new webrtc::AudioDecoderPcmA());
    case vexo::nyx::audio_codec_pcmu:
      return std::unique_ptr<webrtc::AudioDecoder>(new webrtc::AudioDecoderPcmU());
    default:
      return nullptr;
  }
}

int32_t NYXAudioDecoderImp::decode(int32_t codec,
                                   uint64_t,
                                   int sampleRate,
                                   int channels,
                                   const uint8_t* data,
                                   uint32_t length,
                                   uint32_t capacity,
                                   int16_t* output,
                                   int* decoded) {
  if (decoded)
    *decoded = 0;
  if (!decoded || !data || length == 0 || !output || capacity == 0 ||
      channels < 1 || channels > 2 || sampleRate <= 0) {
    return kIllegalArgument;
  }
  // Each codec has its own decoder state: packets of another codec than the
  // last go to a new decoder.
  if (codec != codec_) {
    decoder_ = MakeDecoder(codec, sampleRate, channels);
    codec_ = codec;
  }
  if (!decoder_)
    return kLogicFailed;
  webrtc::AudioDecoder::SpeechType speechType;
  const int samples = decoder_->Decode(data, length, sampleRate, capacity,
                                       output, &speechType);
  *decoded = samples > 0 ? samples : 0;
  return *decoded >= 1 ? 0 : kLogicFailed;
}

}  // namespace rtcimp

vexo::nyx::INYXAudioDecoder* vexo::nyx::INYXAudioDecoder::create() {
  return new (std::nothrow) rtcimp::NYXAudioDecoderImp();
}

void vexo::nyx::INYXAudioDecoder::destroy(INYXAudioDecoder* decoder) {
  delete decoder;
}

vexo::nyx::INYXAudioEncoder* vexo::nyx::INYXAudioEncoder::create() {
  return new (std::nothrow) rtcimp::NYXAudioEncoderImp();
}

void vexo::nyx::INYXAudioEncoder::destroy(INYXAudioEncoder* encoder) {
  delete encoder;
}
