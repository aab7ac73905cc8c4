/*
 * Adapts the codec libraries to the AudioDecoder interface the jitter buffer works with, and picks
 * the adapter for a decoder type. A caller gets an object from CreateAudioDecoder(), calls Init()
 * on it and then passes payloads to Decode(), which reaches the DecodeInternal() of the class.
 * PacketDuration() counts samples per channel, while DecodeInternal() returns samples over all
 * channels. The codecs with state create it in the constructor, reset it in Init() and free it in
 * the destructor. Comfort noise is the exception: its class only carries the state and refuses to
 * decode.
 */
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"

#include <new>
#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"

namespace webrtc {

namespace {

// G.711 and PCM16B count in 16 bits; longer payloads are refused rather
// than read with a negative count.
const size_t kMaxSampleCodecPayload = 32767;

}  // namespace

// G.711.

int AudioDecoderPcmU::PacketDuration(const uint8_t*, size_t encoded_len) const {
  // One byte is one sample, so 160 bytes last 160 samples in mono and 80 with two channels.
  // Channels() is virtual, which lets the multichannel subclass use this unchanged.
  return static_cast<int>(encoded_len / Channels());
}

int AudioDecoderPcmU::DecodeInternal(const uint8_t* encoded,
                                     size_t encoded_len,
                                     int,
                                     int16_t* decoded,
                                     SpeechType* speech_type) {
  // The cast to int16_t below would turn 32768 into a negative count.
  if (encoded_len > kMaxSampleCodecPayload)
    return -1;
  // Preset so that the conversion below reads a defined value even if the codec leaves it alone.
  int16_t temp_type = 1;
  const int16_t ret = WebRtcG711_DecodeU(encoded, static_cast<int16_t>(encoded_len),
                                         decoded, &temp_type);
  *speech_type = ConvertSpeechType(temp_type);
  // Samples over all channels: the payload is decoded as one run, so interleaved channels stay
  // interleaved.
  return ret;
}

int AudioDecoderPcmA::PacketDuration(const uint8_t*, size_t encoded_len) const {
  return static_cast<int>(encoded_len / Channels());
}

int AudioDecoderPcmA::DecodeInternal(const uint8_t* encoded,
                                     size_t encoded_len,
                                     int,
                                     int16_t* decoded,
                                     SpeechType* speech_type) {
  // Same 16-bit limit as for mu-law, since the length is narrowed in the same way.
  if (encoded_len > kMaxSampleCodecPayload)
    return -1;
  int16_t temp_type = 1;
  const int16_t ret = WebRtcG711_DecodeA(encoded, static_cast<int16_t>(encoded_len),
                                         decoded, &temp_type);
  *speech_type = ConvertSpeechType(temp_type);
  return ret;
}

// PCM16B.

int AudioDecoderPcm16B::PacketDuration(const uint8_t*, size_t encoded_len) const {
  // Two bytes a sample: 20 bytes with five channels are 20 / 10 = 2 samples per channel. A partial
  // sample at the end is dropped by the division.
  return static_cast<int>(encoded_len / (2 * Channels()));
}

int AudioDecoderPcm16B::DecodeInternal(const uint8_t* encoded,
                                       size_t encoded_len,
                                       int,
                                       int16_t* decoded,
                                       SpeechType* speech_type) {
  if (encoded_len > kMaxSampleCodecPayload)
    return -1;
  // The codec reports no speech type, so the result is marked as speech outright.
  const int16_t ret =
      WebRtcPcm16b_Decode(encoded, static_cast<int16_t>(encoded_len), decoded);
  *speech_type = kSpeech;
  return ret;
}

// G.722.

AudioDecoderG722::AudioDecoderG722() : dec_state_(nullptr) {
  // Only allocates the state; Init() must run before the first payload is decoded.
  WebRtcG722_CreateDecoder(&dec_state_);
}

AudioDecoderG722::~AudioDecoderG722() {
  WebRtcG722_FreeDecoder(dec_state_);
}

int AudioDecoderG722::Init() {
  return static_cast<int16_t>(WebRtcG722_DecoderInit(dec_state_));
}

int AudioDecoderG722::PacketDuration(const uint8_t*, size_t encoded_len) const {
  // Two samples per byte.
  return static_cast<int>(2 * encoded_len / Channels());
}

int AudioDecoderG722::DecodeInternal(const uint8_t* encoded,
                                     size_t encoded_len,
                                     int,
                                     int16_t* decoded,
                                     SpeechType* speech_type) {
  // A byte gives two samples, so 16383 bytes make 32766, the most that still fits the 16-bit
  // return value.
  if (!dec_state_ || encoded_len > 16383)
    return -1;
  int16_t temp_type = 1;
  const int16_t ret = WebRtcG722_Decode(dec_state_, encoded,
                                        static_cast<int16_t>(encoded_len), decoded,
                                        &temp_type);
  *speech_type = ConvertSpeechType(temp_type);
  return ret;
}

AudioDecoderG722Stereo::AudioDecoderG722Stereo()
    : dec_state_left_(nullptr), dec_state_right_(nullptr) {
  // Each channel needs a decoder of its own, because G.722 prediction carries over from one packet
  // to the next and must not mix left with right.
  WebRtcG722_CreateDecoder(&dec_state_left_);
  WebRtcG722_CreateDecoder(&dec_state_right_);
}

AudioDecoderG722Stereo::~AudioDecoderG722Stereo() {
  WebRtcG722_FreeDecoder(dec_state_left_);
  WebRtcG722_FreeDecoder(dec_state_right_);
}

int AudioDecoderG722Stereo::Init() {
  int r = WebRtcG722_DecoderInit(dec_state_left_);
  // A failure on the left is returned before the right state is touched.
  if (r != 0)
    return static_cast<int16_t>(r);
  return static_cast<int16_t>(WebRtcG722_DecoderInit(dec_state_right_));
}

int AudioDecoderG722Stereo::PacketDuration(const uint8_t*, size_t encoded_len) const {
  // Each whole pair of bytes holds one code word a channel: two samples each.
  return static_cast<int>(encoded_len / 2 * 2);
}

void AudioDecoderG722Stereo::SplitStereoPacket(const uint8_t* encoded,
                                               size_t encoded_len,
                                               uint8_t* encoded_deinterleaved) {
  // Each channel's code words are cut into nibbles that alternate left and right. For the bytes
  // 0x12 0x34 the left channel gets 1 and 3, stored as 0x13, and the right gets 2 and 4, stored as
  // 0x24. The output needs room for 2 * pairs bytes and must not overlap the input, since both
  // halves are written while the input is still being read.
  const size_t pairs = encoded_len / 2;
  for (size_t i = 0; i < pairs; ++i) {
    const uint8_t a = encoded[2 * i];
    const uint8_t b = encoded[2 * i + 1];
    // High nibbles (left, right), then low nibbles (left, right).
    encoded_deinterleaved[i] = static_cast<uint8_t>((a & 0xF0) | (b >> 4));
    encoded_deinterleaved[pairs + i] = static_cast<uint8_t>(((a & 0x0F) << 4) | (b & 0x0F));
  }
}

// Splits the payload into two mono streams, decodes them one after the other into the output and
// then interleaves the samples. At the limit of 16383 bytes there are 8191 pairs, giving 4 * 8191
// = 32764 samples, which the cast at the end keeps intact.
int AudioDecoderG722Stereo::DecodeInternal(const uint8_t* encoded,
                                           size_t encoded_len,
                                           int,
                                           int16_t* decoded,
                                           SpeechType* speech_type) {
  // Both channels together must stay countable in 16 bits.
  if (!dec_state_left_ || !dec_state_right_ || encoded_len > 16383)
    return -1;
  const size_t pairs = encoded_len / 2;
  // An empty payload or a single stray byte holds no complete code word; returning here keeps the
  // codec from being called with a zero length.
  if (pairs == 0) {
    *speech_type = kSpeech;
    return 0;
  }
  std::vector<uint8_t> work(2 * pairs);
  SplitStereoPacket(encoded, encoded_len, work.data());
  int16_t temp_type = 1;
  int ret = WebRtcG722_Decode(dec_state_left_, work.data(), static_cast<int16_t>(pairs),
                              decoded, &temp_type);
  // If the left channel fails, the right one is not decoded and the negative code is returned as
  // it is.
  if (ret >= 0) {
    const int left = ret;
    // The right samples go straight behind the left ones, so the output must already have room for
    // both channels.
    int right = WebRtcG722_Decode(dec_state_right_, &work[pairs],
                                  static_cast<int16_t>(pairs), &decoded[left], &temp_type);
    // Pairs can be formed only when both channels gave the same number of samples.
    if (left == right) {
      // Interleave in place: the left samples then the right become pairs.
      std::vector<int16_t> both(decoded, decoded + left + right);
      // Works from the copy because writing pairs over the source would destroy left samples not
      // yet moved: L0 L1 R0 R1 becomes L0 R0 L1 R1, and the second write lands where L1 was.
      for (int k = 0; k < left; ++k) {
        decoded[2 * k] = both[k];
        decoded[2 * k + 1] = both[left + k];
      }
      ret = left + right;
    } else {
      ret = right;
    }
  }
  *speech_type = ConvertSpeechType(temp_type);
  return static_cast<int16_t>(ret);
}

// iLBC.

AudioDecoderIlbc::AudioDecoderIlbc() : dec_state_(nullptr) {
  WebRtcIlbcfix_DecoderCreate(&dec_state_);
}

AudioDecoderIlbc::~AudioDecoderIlbc() {
  WebRtcIlbcfix_DecoderFree(dec_state_);
}

int AudioDecoderIlbc::Init() {
  // Starts the decoder in its 30 ms frame mode.
  return static_cast<int16_t>(WebRtcIlbcfix_DecoderInit30Ms(dec_state_));
}

int AudioDecoderIlbc::DecodePlc(int num_frames, int16_t* decoded) {
  // A negative frame count becomes 0, since a direct cast to size_t would make it huge.
  return static_cast<int>(WebRtcIlbcfix_NetEqPlc(
      dec_state_, decoded, num_frames > 0 ? static_cast<size_t>(num_frames) : 0));
}

int AudioDecoderIlbc::DecodeInternal(const uint8_t* encoded,
                                     size_t encoded_len,
                                     int,
                                     int16_t* decoded,
                                     SpeechType* speech_type) {
  int16_t temp_type = 1;
  // The length is passed on at full width, so no 16-bit limit is needed here.
  const int ret = WebRtcIlbcfix_Decode(dec_state_, encoded, encoded_len, decoded, &temp_type);
  *speech_type = ConvertSpeechType(temp_type);
  return ret;
}

// Opus.

AudioDecoderOpus::AudioDecoderOpus(size_t num_channels)
    : dec_state_(nullptr), channels_(num_channels), capacity_samples_(0) {
  // The codec state is fixed to this channel count, the same one that scales the returned sample
  // counts below.
  WebRtcOpus_DecoderCreate(&dec_state_, static_cast<int>(channels_));
}

AudioDecoderOpus::~AudioDecoderOpus() {
  WebRtcOpus_DecoderFree(dec_state_);
}

int AudioDecoderOpus::Decode(const uint8_t* encoded,
                             size_t encoded_len,
                             int sample_rate_hz,
                             size_t max_decoded_bytes,
                             int16_t* decoded,
                             SpeechType* speech_type) {
  // DecodeInternal() has no parameter for the output size, so it is kept in a member and must be
  // set before the base class call leads there. It counts samples over all channels: 11520 bytes
  // are 5760 samples, or 2880 per channel in stereo.
  capacity_samples_ = max_decoded_bytes / sizeof(int16_t);
  return AudioDecoder::Decode(encoded, encoded_len, sample_rate_hz,
                              max_decoded_bytes, decoded, speech_type);
}

int AudioDecoderOpus::DecodeRedundant(const uint8_t* encoded,
                                      size_t encoded_len,
                                      int sample_rate_hz,
                                      size_t max_decoded_bytes,
                                      int16_t* decoded,
                                      SpeechType* speech_type) {
  // Set again here, because redundant data may be decoded into a buffer of another size than the
  // last one.
  capacity_samples_ = max_decoded_bytes / sizeof(int16_t);
  return AudioDecoder::DecodeRedundant(encoded, encoded_len, sample_rate_hz,
                                       max_decoded_bytes, decoded, speech_type);
}

int AudioDecoderOpus::Init() {
  return static_cast<int16_t>(WebRtcOpus_DecoderInit(dec_state_));
}

int AudioDecoderOpus::DecodeInternal(const uint8_t* encoded,
                                     size_t encoded_len,
                                     int,
                                     int16_t* decoded,
                                     SpeechType* speech_type) {
  int16_t temp_type = 1;
  int ret = WebRtcOpus_Decode(dec_state_, encoded, encoded_len, decoded,
                              capacity_samples_, &temp_type);
  // The codec counts samples per channel, the caller wants the total: 2880 in stereo becomes 5760.
  // Zero and error codes are left alone, as scaling would turn -1 into -2.
  if (ret > 0)
    ret *= static_cast<int>(channels_);
  *speech_type = ConvertSpeechType(temp_type);
  return ret;
}

int AudioDecoderOpus::DecodeRedundantInternal(const uint8_t* encoded,
                                              size_t encoded_len,
                                              int sample_rate_hz,
                                              int16_t* decoded,
                                              SpeechType* speech_type) {
  // A payload without forward error correction is decoded as an ordinary packet.
  // PacketDurationRedundant() makes the same choice, and the two must stay in step so that the
  // announced duration matches what is decoded.
  if (!PacketHasFec(encoded, encoded_len))
    return DecodeInternal(encoded, encoded_len, sample_rate_hz, decoded, speech_type);
  int16_t temp_type = 1;
  // Decodes the copy of earlier audio carried in this packet, not the packet's own frame.
  int ret = WebRtcOpus_DecodeFec(dec_state_, encoded, encoded_len, decoded,
                                 capacity_samples_, &temp_type);
  if (ret > 0)
    ret *= static_cast<int>(channels_);
  *speech_type = ConvertSpeechType(temp_type);
  return ret;
}

int AudioDecoderOpus::PacketDuration(const uint8_t* encoded, size_t encoded_len) const {
  // Samples per channel, whatever the channel count: a 60 ms packet gives 2880.
  return WebRtcOpus_DurationEst(dec_state_, encoded, encoded_len);
}

int AudioDecoderOpus::PacketDurationRedundant(const uint8_t* encoded,
                                              size_t encoded_len) const {
  if (!PacketHasFec(encoded, encoded_len))
    return PacketDuration(encoded, encoded_len);
  return WebRtcOpus_FecDurationEst(encoded, encoded_len);
}

bool AudioDecoderOpus::PacketHasFec(const uint8_t* encoded, size_t encoded_len) const {
  // Any answer but 1, an error included, counts as no forward error correction.
  return WebRtcOpus_PacketHasFec(encoded, encoded_len) == 1;
}

// Comfort noise.

AudioDecoderCng::AudioDecoderCng() : dec_state_(nullptr) {
  // Without its state this object would be useless to the jitter buffer, so a failed creation ends
  // the process.
  RTC_CHECK(0 == WebRtcCng_CreateDec(&dec_state_));
}

AudioDecoderCng::~AudioDecoderCng() {
  WebRtcCng_FreeDec(dec_state_);
}

int AudioDecoderCng::Init() {
  return static_cast<int16_t>(WebRtcCng_InitDec(dec_state_));
}

// Comfort-noise payloads are not taken in here; the SID update goes through the state from
// CngDecoderInstance().
int AudioDecoderCng::IncomingPacket(const uint8_t*, size_t, uint16_t, uint32_t, uint32_t) {
  return -1;
}

int AudioDecoderCng::DecodeInternal(const uint8_t*, size_t, int, int16_t*, SpeechType*) {
  // Noise is generated through that same state, so decoding through the common path always fails.
  return -1;
}

// The caller owns the result and must call Init() on it. A null return means either a type without
// a decoder or, through std::nothrow, that there was no memory for the object.
AudioDecoder* CreateAudioDecoder(NetEqDecoder codec_type) {
  switch (codec_type) {
    case kDecoderPCMu:
      return new (std::nothrow) AudioDecoderPcmU;
    case kDecoderPCMa:
      return new (std::nothrow) AudioDecoderPcmA;
    case kDecoderPCMu_2ch:
      return new (std::nothrow) AudioDecoderPcmUMultiCh(2);
    case kDecoderPCMa_2ch:
      return new (std::nothrow) AudioDecoderPcmAMultiCh(2);
    case kDecoderILBC:
      return new (std::nothrow) AudioDecoderIlbc;
    case kDecoderPCM16B:
    case kDecoderPCM16Bwb:
    case kDecoderPCM16Bswb32kHz:
    case kDecoderPCM16Bswb48kHz:
      // The four sampling rates share one class, as raw samples decode the same way at any rate.
      return new (std::nothrow) AudioDecoderPcm16B;
    case kDecoderPCM16B_2ch:
    case kDecoderPCM16Bwb_2ch:
    case kDecoderPCM16Bswb32kHz_2ch:
    case kDecoderPCM16Bswb48kHz_2ch:
      return new (std::nothrow) AudioDecoderPcm16BMultiCh(2);
    case kDecoderPCM16B_5ch:
      return new (std::nothrow) AudioDecoderPcm16BMultiCh(5);
    case kDecoderG722:
      return new (std::nothrow) AudioDecoderG722;
    case kDecoderG722_2ch:
      return new (std::nothrow) AudioDecoderG722Stereo;
    case kDecoderCNGnb:
    case kDecoderCNGwb:
    case kDecoderCNGswb32kHz:
    case kDecoderCNGswb48kHz:
      return new (std::nothrow) AudioDecoderCng;
    case kDecoderOpus:
      return new (std::nothrow) AudioDecoderOpus(1);
    case kDecoderOpus_2ch:
      return new (std::nothrow) AudioDecoderOpus(2);
    case kDecoderAAC16kHz:
    case kDecoderAAC32kHz:
    case kDecoderAAC48kHz:
    case kDecoderAAC44kHz:
      return new (std::nothrow) AudioDecoderACC(1);
    case kDecoderAAC16kHz_2ch:
    case kDecoderAAC32kHz_2ch:
    case kDecoderAAC48kHz_2ch:
    case kDecoderAAC44kHz_2ch:
      return new (std::nothrow) AudioDecoderACC(2);
    case kDecoderISAC:
    case kDecoderISACswb:
    case kDecoderISACfb: {
      AudioCodecIsac::Config config;
      // Only kDecoderISAC runs at 16 kHz; the other two types both get 32 kHz.
      config.sample_rate_hz = codec_type == kDecoderISAC ? 16000 : 32000;
      return new (std::nothrow) AudioCodecIsac(config);
    }
    case kDecoderRED:
    case kDecoderAVT:
    case kDecoderArbitrary:
    default:
      // Types without a decoder of their own and values outside the enumeration both end here, so
      // callers have to test for null.
      return nullptr;
  }
}

}  // namespace webrtc
