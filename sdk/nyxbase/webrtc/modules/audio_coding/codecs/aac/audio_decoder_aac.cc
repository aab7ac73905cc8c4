/*
 * Turns AAC payloads into interleaved 16-bit samples with FAAD2, keeping one library decoder alive
 * between payloads. A payload reaches DecodeInternal, has its header checked, opens the library
 * decoder if none is open, and then goes through DecodeFrame. A library error closes that decoder,
 * opens another from the same payload and decodes once more before giving up. The decoder handle
 * is the state that carries over from payload to payload, so payloads must arrive in stream order
 * and from one thread at a time.
 */
#include "webrtc/modules/audio_coding/codecs/aac/audio_decoder_aac.h"

#include <neaacdec.h>
#include <string.h>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

// PacketDuration, the scratch buffer size and the output limit in DecodeFrame are tied to this
// frame length and have to change together.
const int kFrameSamplesPerChannel = 1024;

// FAAD2 trusts an ADTS header's fields (a sampling-frequency index past
// its table crashes it), so a header is checked before the library sees it:
// layer 0, one of the twelve rates FAAD2 decodes, a frame length that covers
// the header and lies within the payload.
bool AdtsHeaderIsSane(const uint8_t* p, size_t length) {
  // The sync word is twelve set bits. A payload too short to hold it, or without it, is passed on
  // as a raw frame and none of the checks below apply.
  if (length < 2 || p[0] != 0xFF || (p[1] & 0xF0) != 0xF0)
    return true;  // not ADTS: a raw frame
  // Seven bytes is the shortest ADTS header, so this test also makes the reads up to p[5] below
  // stay in bounds.
  if (length < 7 || (p[1] & 0x06) != 0)
    return false;
  // The rate index is the four bits above the lowest two: p[2] = 0x50 gives 0x14 after the shift
  // and 4 after the mask, which is 44100 Hz.
  const int rate_index = (p[2] >> 2) & 0x0F;
  if (rate_index > 11)
    return false;
  // The 13-bit length is spread over three bytes and counts the header too. With p[3] = 0x80, p[4]
  // = 0x2E and p[5] = 0x7F it is 0 + 368 + 3 = 371 bytes.
  const size_t frame_length = ((p[3] & 3u) << 11) | (p[4] << 3) | (p[5] >> 5);
  // A set low bit means no checksum follows; when it is clear, a two-byte CRC lengthens the header
  // from 7 to 9 bytes.
  const size_t header = (p[1] & 0x01) ? 7 : 9;
  return frame_length >= header && frame_length <= length;
}

const char* ErrorMessage(long code) {
  // The library takes the code as an unsigned char, so a value outside this range would wrap to an
  // unrelated message; -1, for example, would become 255.
  if (code < 0 || code > 255)
    return "";
  const char* message = NeAACDecGetErrorMessage(static_cast<unsigned char>(code));
  return message ? message : "";
}

}  // namespace

AudioDecoderACC::AudioDecoderACC(int channels)
    : channels_(channels), decoder_(nullptr), scratch_(2 * kFrameSamplesPerChannel) {
  LOG(LS_INFO) << this << ": "
               << "webrtc::AudioDecoderACC::AudioDecoderACC"
               << ": "
               << "channels_ = " << channels_;
}

AudioDecoderACC::~AudioDecoderACC() {
  LOG(LS_INFO) << this << ": "
               << "webrtc::AudioDecoderACC::~AudioDecoderACC"
               << ": ";
  CloseDecoder();
}

// Clearing the handle makes a second call harmless and is also what tells DecodeInternal to open a
// new decoder.
void AudioDecoderACC::CloseDecoder() {
  if (decoder_) {
    NeAACDecClose(static_cast<NeAACDecHandle>(decoder_));
    decoder_ = nullptr;
  }
}

// Nothing can be set up yet, because the library needs a payload to start from; an already open
// decoder is left as it is.
int AudioDecoderACC::Init() {
  return 0;
}

// The answer does not depend on the payload's content. Decode sizes its output check from it:
// stereo needs 1024 * 2 * 2 = 4096 bytes. The -1 for an empty payload passes that check, and
// DecodeInternal then rejects the payload.
int AudioDecoderACC::PacketDuration(const uint8_t* encoded,
                                    size_t encoded_len) const {
  return encoded && encoded_len > 0 ? kFrameSamplesPerChannel : -1;
}

size_t AudioDecoderACC::Channels() const {
  return static_cast<size_t>(channels_);
}

int AudioDecoderACC::InitDecoderByEncodedData(int sample_rate_hz,
                                              size_t length,
                                              const uint8_t* payload) {
  // Releases the previous handle first, since the assignment below would otherwise lose it.
  CloseDecoder();
  NeAACDecHandle handle = NeAACDecOpen();
  decoder_ = handle;
  // The settings have to be in place before NeAACDecInit, which takes them into account when it
  // reads the payload.
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(handle);
  config->defObjectType = LC;
  // A raw frame carries no sample rate, so the library falls back on this one. A negative rate
  // becomes 0 instead of wrapping to a huge unsigned value.
  config->defSampleRate = static_cast<unsigned long>(sample_rate_hz > 0 ? sample_rate_hz : 0);
  config->outputFormat = FAAD_FMT_16BIT;
  config->downMatrix = 0;
  // Without this, a low-rate stream could come out at twice its rate, with 2048 samples per
  // channel instead of the 1024 that PacketDuration reports.
  config->dontUpSampleImplicitSBR = 1;
  NeAACDecSetConfiguration(handle, config);

  // The header parser reads from a copy.
  std::vector<uint8_t> copy(payload, payload + length);
  // The library overwrites both variables with what it found in the stream. They are logged and
  // then dropped; channels_ keeps the constructor's value.
  unsigned long rate = static_cast<unsigned long>(sample_rate_hz > 0 ? sample_rate_hz : 0);
  unsigned char channels = static_cast<unsigned char>(channels_);
  const long result =
      NeAACDecInit(handle, copy.data(), static_cast<unsigned long>(length), &rate, &channels);
  LOG(LS_INFO) << this << ": "
               << "webrtc::AudioDecoderACC::InitDecoderByEncodedData"
               << ": "
               << "faacDecInit faaDecodedSamplerate = " << rate
               << ", faaDecodedChannels = " << static_cast<int>(channels);
  return static_cast<int>(result);
}

int AudioDecoderACC::DecodeFrame(const uint8_t* encoded,
                                 size_t encoded_len,
                                 int16_t* decoded,
                                 unsigned char* error,
                                 void** pcm) {
  NeAACDecFrameInfo info;
  // Zeroed so that the error and sample count read below are defined even if the library returns
  // early.
  memset(&info, 0, sizeof(info));
  // Debian's FAAD2 turns a mono stream into two equal channels; a mono
  // decoder therefore decodes into room for two and keeps the first.
  const bool via_scratch = channels_ < 2;
  void* out = via_scratch ? static_cast<void*>(scratch_.data()) : static_cast<void*>(decoded);
  // The limit is in bytes: two channels give 2 * 2048 = 4096, which is 1024 samples of two bytes
  // for each channel.
  const unsigned long out_bytes =
      via_scratch ? scratch_.size() * sizeof(int16_t)
                  : static_cast<unsigned long>(channels_) * 2048;
  *pcm = NeAACDecDecode2(static_cast<NeAACDecHandle>(decoder_), &info,
                         const_cast<uint8_t*>(encoded),
                         static_cast<unsigned long>(encoded_len), &out, out_bytes);
  *error = info.error;
  if (info.error != 0 || info.samples == 0 || !*pcm)
    return static_cast<int>(info.samples);
  if (!via_scratch)
    return static_cast<int>(info.samples);
  // info.samples counts across channels: 2048 samples in 2 channels are 1024 frames, and sample i
  // of the mono output comes from scratch_[2 * i].
  const size_t in_channels = info.channels > 0 ? info.channels : 1;
  const size_t frames = info.samples / in_channels;
  for (size_t i = 0; i < frames && i < static_cast<size_t>(kFrameSamplesPerChannel); ++i)
    decoded[i] = scratch_[i * in_channels];
  return static_cast<int>(frames);
}

int AudioDecoderACC::DecodeInternal(const uint8_t* encoded,
                                    size_t encoded_len,
                                    int sample_rate_hz,
                                    int16_t* decoded,
                                    SpeechType* speech_type) {
  *speech_type = kSpeech;
  if (!encoded || encoded_len == 0)
    return -1;
  if (!AdtsHeaderIsSane(encoded, encoded_len)) {
    LOG(LS_WARNING) << this << ": "
                    << "webrtc::AudioDecoderACC::DecodeInternal"
                    << ": "
                    << "bad ADTS header, length = " << encoded_len;
    return -1;
  }
  // A failed open here is logged but not final. The decode below is still tried, and an error from
  // it leads to the reopen.
  if (!decoder_) {
    const int result = InitDecoderByEncodedData(sample_rate_hz, encoded_len, encoded);
    if (result != 0) {
      LOG(LS_INFO) << this << ": "
                   << "webrtc::AudioDecoderACC::DecodeInternal"
                   << ": "
                   << "faacDecInit, error = " << result
                   << ", errorMessage = " << ErrorMessage(result);
    }
  }
  unsigned char error = 0;
  void* pcm = nullptr;
  int samples = DecodeFrame(encoded, encoded_len, decoded, &error, &pcm);
  if (error != 0) {
    LOG(LS_INFO) << this << ": "
                 << "webrtc::AudioDecoderACC::DecodeInternal"
                 << ": "
                 << "faacDecDecode, error = " << static_cast<int>(error)
                 << ", errorMessage = " << ErrorMessage(error);
    CloseDecoder();
    // The failing payload itself starts the new decoder, so damaged state from earlier payloads
    // cannot make it fail again. If this attempt fails too, the handle stays open and the next
    // payload's own error triggers another reopen.
    const int result = InitDecoderByEncodedData(sample_rate_hz, encoded_len, encoded);
    if (result != 0) {
      LOG(LS_WARNING) << this << ": "
                      << "webrtc::AudioDecoderACC::DecodeInternal"
                      << ": "
                      << "faacDecInit failed again,, error = " << result
                      << ", errorMessage = " << ErrorMessage(result);
      return -1;
    }
    samples = DecodeFrame(encoded, encoded_len, decoded, &error, &pcm);
    if (error != 0) {
      LOG(LS_WARNING) << this << ": "
                      << "webrtc::AudioDecoderACC::DecodeInternal"
                      << ": "
                      << "faacDecDecode failed again, error = " << static_cast<int>(error)
                      << ", errorMessage = " << ErrorMessage(error);
      return -1;
    }
  }
  // A decode without an error can still yield no samples; that case is logged below and answered
  // with -1 as well.
  if (samples > 0 && pcm)
    return samples;
  LOG(LS_INFO) << this << ": "
               << "webrtc::AudioDecoderACC::DecodeInternal"
               << ": "
               << "faacDecDecode failed, frameInfo.samples = " << samples
               << " pcm_data = " << pcm;
  return -1;
}

}  // namespace webrtc
