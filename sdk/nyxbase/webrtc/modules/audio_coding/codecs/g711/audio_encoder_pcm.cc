/*
 * Packs 16-bit samples into audio packets whose length is fixed at construction. The base class
 * owns the buffering: each EncodeInternal call appends one 10 ms block to speech_buffer_, and the
 * call that fills the packet hands the whole buffer to the subclass's EncodeCall, then empties it.
 * Subclasses supply only the conversion and its bytes per sample, from which the base derives
 * sizes and bitrate. The mutable wrappers' CreateConfig functions turn a codec record into the
 * config that the constructor reads.
 */
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

#include <limits>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"

namespace webrtc {

namespace {

// Counts samples over all channels: stereo at 8000 Hz with 20 ms gives 2 * 20 * 8000 / 1000 = 320.
size_t FullFrameSamples(const AudioEncoderPcm::Config& config,
                        int sample_rate_hz) {
  const int samples_per_frame =
      config.num_channels * config.frame_size_ms * sample_rate_hz / 1000;
  // The encode functions take their length as int16_t, so a larger packet could not be passed on.
  RTC_CHECK(samples_per_frame <= std::numeric_limits<int16_t>::max())
      << "Frame size too large.";
  return static_cast<size_t>(samples_per_frame);
}

template <typename T>
typename T::Config CreateG711Config(const CodecInst& codec_inst) {
  typename T::Config config;
  // The channel count does not enter, so |pacsize| counts samples per channel: 160 gives 20 ms for
  // mono and stereo alike.
  config.frame_size_ms = codec_inst.pacsize / 8;
  config.num_channels = codec_inst.channels;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace

bool AudioEncoderPcm::Config::IsOk() const {
  // A packet of 0 ms (a record of fewer than 10 ms of samples) or less
  // would never complete; refuse it here rather than fail at the first
  // encode.
  return frame_size_ms > 0 && frame_size_ms % 10 == 0 && num_channels >= 1;
}

// Not virtual: a call through the base Config type runs only the base checks and skips the rate.
bool AudioEncoderPcm16B::Config::IsOk() const {
  if (sample_rate_hz != 8000 && sample_rate_hz != 16000 &&
      sample_rate_hz != 32000 && sample_rate_hz != 48000)
    return false;
  return AudioEncoderPcm::Config::IsOk();
}

AudioEncoderPcm::AudioEncoderPcm(const Config& config, int sample_rate_hz)
    : sample_rate_hz_(sample_rate_hz),
      num_channels_(config.num_channels),
      payload_type_(config.payload_type),
      num_10ms_frames_per_packet_(
          static_cast<size_t>(config.frame_size_ms / 10)),
      full_frame_samples_(FullFrameSamples(config, sample_rate_hz)),
      first_timestamp_in_buffer_(0) {
  RTC_CHECK(sample_rate_hz > 0) << "Sample rate must be larger than 0 Hz";
  // Whole blocks must add up to exactly one packet. With 25 ms at 8000 Hz mono the buffer would go
  // from 160 to 240 samples, past the 200 wanted, and trip the equality check in EncodeInternal.
  RTC_CHECK(config.frame_size_ms % 10 == 0)
      << "Frame size must be an integer multiple of 10 ms.";
  speech_buffer_.reserve(full_frame_samples_);
}

AudioEncoderPcm::~AudioEncoderPcm() = default;

int AudioEncoderPcm::SampleRateHz() const {
  return sample_rate_hz_;
}

int AudioEncoderPcm::NumChannels() const {
  return num_channels_;
}

size_t AudioEncoderPcm::MaxEncodedBytes() const {
  return full_frame_samples_ * BytesPerSample();
}

size_t AudioEncoderPcm::Num10MsFramesInNextPacket() const {
  return num_10ms_frames_per_packet_;
}

size_t AudioEncoderPcm::Max10MsFramesInAPacket() const {
  return num_10ms_frames_per_packet_;
}

// Payload bits per second, without packet headers: 8 * 1 * 8000 * 1 = 64000 for mono G.711, and
// 256000 for mono PCM16B at 16000 Hz.
int AudioEncoderPcm::GetTargetBitrate() const {
  return 8 * BytesPerSample() * SampleRateHz() * NumChannels();
}

AudioEncoder::EncodedInfo AudioEncoderPcm::EncodeInternal(
    uint32_t rtp_timestamp,
    const int16_t* audio,
    size_t max_encoded_bytes,
    uint8_t* encoded) {
  // Samples the caller must supply on each call, all channels together: 80 for mono at 8000 Hz.
  const size_t block = static_cast<size_t>(SampleRateHz() / 100) * NumChannels();
  // A packet carries the timestamp of its first block, so later blocks must not overwrite it.
  if (speech_buffer_.empty())
    first_timestamp_in_buffer_ = rtp_timestamp;
  speech_buffer_.insert(speech_buffer_.end(), audio, audio + block);
  // An incomplete packet returns a default EncodedInfo and leaves |encoded| untouched.
  if (speech_buffer_.size() < full_frame_samples_)
    return EncodedInfo();
  RTC_CHECK_EQ(speech_buffer_.size(), full_frame_samples_);
  RTC_CHECK_GE(max_encoded_bytes, full_frame_samples_);
  const int16_t ret =
      EncodeCall(speech_buffer_.data(), full_frame_samples_, encoded);
  RTC_CHECK_GE(ret, 0);
  // Emptying the buffer is also what makes the next call record a new timestamp; the reserved
  // capacity stays.
  speech_buffer_.clear();
  EncodedInfo info;
  info.encoded_bytes = static_cast<size_t>(ret);
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  return info;
}

int16_t AudioEncoderPcmA::EncodeCall(const int16_t* audio,
                                     size_t input_len,
                                     uint8_t* encoded) {
  return WebRtcG711_EncodeA(audio, static_cast<int16_t>(input_len), encoded);
}

int AudioEncoderPcmA::BytesPerSample() const {
  return 1;
}

int16_t AudioEncoderPcmU::EncodeCall(const int16_t* audio,
                                     size_t input_len,
                                     uint8_t* encoded) {
  return WebRtcG711_EncodeU(audio, static_cast<int16_t>(input_len), encoded);
}

int AudioEncoderPcmU::BytesPerSample() const {
  return 1;
}

int16_t AudioEncoderPcm16B::EncodeCall(const int16_t* audio,
                                       size_t input_len,
                                       uint8_t* encoded) {
  return WebRtcPcm16b_Encode(audio, static_cast<int16_t>(input_len), encoded);
}

int AudioEncoderPcm16B::BytesPerSample() const {
  return 2;
}

AudioEncoderPcmA::Config AudioEncoderMutablePcmA::CreateConfig(
    const CodecInst& codec_inst) {
  return CreateG711Config<AudioEncoderPcmA>(codec_inst);
}

AudioEncoderPcmU::Config AudioEncoderMutablePcmU::CreateConfig(
    const CodecInst& codec_inst) {
  return CreateG711Config<AudioEncoderPcmU>(codec_inst);
}

AudioEncoderPcm16B::Config AudioEncoderMutablePcm16B::CreateConfig(
    const CodecInst& codec_inst) {
  AudioEncoderPcm16B::Config config;
  config.sample_rate_hz = codec_inst.plfreq;
  // The inner division gives samples per ms, the outer one ms: at 16000 Hz, 320 / 16 = 20.
  config.frame_size_ms = CheckedDivExact(
      codec_inst.pacsize, CheckedDivExact(codec_inst.plfreq, 1000));
  config.num_channels = codec_inst.channels;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace webrtc
