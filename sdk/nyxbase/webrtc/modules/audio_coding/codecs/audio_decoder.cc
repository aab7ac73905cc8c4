/*
 * Holds the shared front of the audio decoders and the defaults for what a codec may leave out.
 * Decode and DecodeRedundant ask the codec for the payload's duration, compare it with the output
 * buffer and then hand over to the codec's internal method. A codec overrides the internal and
 * duration methods, while the size check stays in one place. Two free functions at the end map
 * decoder types to sample rates and test whether a type is in range.
 */
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

#include "webrtc/base/checks.h"

namespace webrtc {

std::atomic<bool> g_audio_decoding_enabled(true);

namespace {

// Whether |duration| samples per channel fit |max_decoded_bytes|. The sum is
// taken in 32 bits as the interface always has; a duration so large that it
// wraps is refused as well.
bool FitsOutput(int duration, size_t channels, size_t max_decoded_bytes) {
  // A negative duration means the codec cannot tell, so there is nothing to compare and the
  // decision is left to its decode method.
  if (duration < 0)
    return true;
  // Widening before the multiplication keeps large durations exact. For 5760 samples in two
  // channels the need is 5760 * 2 * 2 = 23040 bytes, and a buffer of exactly that size passes.
  const uint64_t needed =
      static_cast<uint64_t>(duration) * channels * sizeof(int16_t);
  return needed <= max_decoded_bytes;
}

}  // namespace

int AudioDecoder::Decode(const uint8_t* encoded,
                         size_t encoded_len,
                         int sample_rate_hz,
                         size_t max_decoded_bytes,
                         int16_t* decoded,
                         SpeechType* speech_type) {
  // Relaxed order is enough because the flag guards no other data; a change made on another thread
  // simply takes effect on a later call.
  if (!g_audio_decoding_enabled.load(std::memory_order_relaxed))
    return -1;
  const int duration = PacketDuration(encoded, encoded_len);
  if (!FitsOutput(duration, Channels(), max_decoded_bytes))
    return -1;
  return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded,
                        speech_type);
}

int AudioDecoder::DecodeRedundant(const uint8_t* encoded,
                                  size_t encoded_len,
                                  int sample_rate_hz,
                                  size_t max_decoded_bytes,
                                  int16_t* decoded,
                                  SpeechType* speech_type) {
  // The redundant data may cover a different span from the main payload, so its own duration is
  // used for the check.
  const int duration = PacketDurationRedundant(encoded, encoded_len);
  if (!FitsOutput(duration, Channels(), max_decoded_bytes))
    return -1;
  return DecodeRedundantInternal(encoded, encoded_len, sample_rate_hz, decoded,
                                 speech_type);
}

int AudioDecoder::DecodeInternal(const uint8_t*,
                                 size_t,
                                 int,
                                 int16_t*,
                                 SpeechType*) {
  return kNotImplemented;
}

// A codec without a redundant decoder of its own treats the data as an ordinary payload.
int AudioDecoder::DecodeRedundantInternal(const uint8_t* encoded,
                                          size_t encoded_len,
                                          int sample_rate_hz,
                                          int16_t* decoded,
                                          SpeechType* speech_type) {
  return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded,
                        speech_type);
}

// Goes together with DecodePlc: a codec that overrides one should override the other, as the
// default conceals nothing and answers 0 samples.
bool AudioDecoder::HasDecodePlc() const {
  return false;
}

int AudioDecoder::DecodePlc(int, int16_t*) {
  return 0;
}

int AudioDecoder::IncomingPacket(const uint8_t*,
                                 size_t,
                                 uint16_t,
                                 uint32_t,
                                 uint32_t) {
  return 0;
}

int AudioDecoder::ErrorCode() {
  return 0;
}

int AudioDecoder::PacketDuration(const uint8_t*, size_t) const {
  return kNotImplemented;
}

int AudioDecoder::PacketDurationRedundant(const uint8_t*, size_t) const {
  return kNotImplemented;
}

bool AudioDecoder::PacketHasFec(const uint8_t*, size_t) const {
  return false;
}

// Asking a decoder that is not a comfort-noise decoder is a programming error and ends the
// process; the return merely satisfies the signature.
void* AudioDecoder::CngDecoderInstance() {
  FATAL() << "Not a CNG decoder";
  return nullptr;
}

// The value 2 alone means comfort noise; other values, 0 included, are reported as speech.
AudioDecoder::SpeechType AudioDecoder::ConvertSpeechType(int16_t type) {
  return type == 2 ? kComfortNoise : kSpeech;
}

// Gives the rate of the decoded audio, so G.722 is 16000 although its RTP clock runs at 8000. The
// channel count plays no part: mono and multichannel variants share a case.
int CodecSampleRateHz(NetEqDecoder codec_type) {
  switch (codec_type) {
    case kDecoderPCMu:
    case kDecoderPCMa:
    case kDecoderPCMu_2ch:
    case kDecoderPCMa_2ch:
    case kDecoderILBC:
    case kDecoderPCM16B:
    case kDecoderPCM16B_2ch:
    case kDecoderPCM16B_5ch:
    case kDecoderCNGnb:
      return 8000;
    case kDecoderISAC:
    case kDecoderPCM16Bwb:
    case kDecoderPCM16Bwb_2ch:
    case kDecoderG722:
    case kDecoderG722_2ch:
    case kDecoderCNGwb:
    case kDecoderAAC16kHz:
    case kDecoderAAC16kHz_2ch:
      return 16000;
    case kDecoderISACswb:
    case kDecoderISACfb:
    case kDecoderPCM16Bswb32kHz:
    case kDecoderPCM16Bswb32kHz_2ch:
    case kDecoderCNGswb32kHz:
    case kDecoderCNGswb48kHz:  // comfort noise is generated at 32 kHz
    case kDecoderAAC32kHz:
    case kDecoderAAC32kHz_2ch:
      return 32000;
    case kDecoderPCM16Bswb48kHz:
    case kDecoderPCM16Bswb48kHz_2ch:
    case kDecoderOpus:
    case kDecoderOpus_2ch:
    case kDecoderAAC48kHz:
    case kDecoderAAC48kHz_2ch:
      return 48000;
    case kDecoderAAC44kHz:
    case kDecoderAAC44kHz_2ch:
      return 44100;
    default:
      return -1;
  }
}

// Relies on the enum being contiguous, so a type added after the last one needs this bound moved.
// True does not imply a sample rate: RED, AVT and the arbitrary type pass here but get -1 from
// CodecSampleRateHz.
bool CodecSupported(NetEqDecoder codec_type) {
  return codec_type >= kDecoderPCMu && codec_type <= kDecoderAAC44kHz_2ch;
}

}  // namespace webrtc
