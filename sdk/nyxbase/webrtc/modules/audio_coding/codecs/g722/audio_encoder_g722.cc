#include "webrtc/modules/audio_coding/codecs/g722/audio_encoder_g722.h"

#include "webrtc/base/checks.h"

namespace webrtc {

namespace {
const int kSampleRateHz = 16000;
const size_t kSamplesPer10Ms = 160;
}  // namespace

bool AudioEncoderG722::Config::IsOk() const {
  return frame_size_ms > 0 && frame_size_ms % 10 == 0 && num_channels >= 1;
}

AudioEncoderG722::AudioEncoderG722(const Config& config)
    : num_channels_(config.num_channels),
      payload_type_(config.payload_type),
      num_10ms_frames_per_packet_(static_cast<size_t>(config.frame_size_ms / 10)),
      num_10ms_frames_buffered_(0),
      first_timestamp_in_buffer_(0),
      encoders_(config.num_channels > 0 ? config.num_channels : 0) {
  for (EncoderState& e : encoders_) {
    RTC_CHECK(0 == WebRtcG722_CreateEncoder(&e.encoder));
    RTC_CHECK(0 == WebRtcG722_EncoderInit(e.encoder));
  }
  interleave_buffer_.resize(2 * encoders_.size());
  RTC_CHECK(config.IsOk());
  const size_t samples_per_channel = SamplesPerChannel();
  for (EncoderState& e : encoders_) {
    e.speech_buffer.resize(samples_per_channel);
    e.encoded_buffer.resize(samples_per_channel / 2);
  }
}

AudioEncoderG722::~AudioEncoderG722() {
  for (EncoderState& e : encoders_)
    RTC_CHECK(0 == WebRtcG722_FreeEncoder(e.encoder));
}

size_t AudioEncoderG722::SamplesPerChannel() const {
  return kSamplesPer10Ms * num_10ms_frames_per_packet_;
}

int AudioEncoderG722::SampleRateHz() const {
  return kSampleRateHz;
}

int AudioEncoderG722::NumChannels() const {
  return num_channels_;
}

size_t AudioEncoderG722::MaxEncodedBytes() const {
  return SamplesPerChannel() / 2 * num_channels_;
}

int AudioEncoderG722::RtpTimestampRateHz() const {
  // The RTP clock of G.722 runs at half the sample rate.
  return 8000;
}

size_t AudioEncoderG722::Num10MsFramesInNextPacket() const {
  return num_10ms_frames_per_packet_;
}

size_t AudioEncoderG722::Max10MsFramesInAPacket() const {
  return num_10ms_frames_per_packet_;
}

int AudioEncoderG722::GetTargetBitrate() const {
  return 64000 * num_channels_;
}

AudioEncoder::EncodedInfo AudioEncoderG722::EncodeInternal(
    uint32_t rtp_timestamp,
    const int16_t* audio,
    size_t max_encoded_bytes,
    uint8_t* encoded) {
  RTC_CHECK_GE(max_encoded_bytes, MaxEncodedBytes());
  if (num_10ms_frames_buffered_ == 0)
    first_timestamp_in_buffer_ = rtp_timestamp;

  const size_t channels = encoders_.size();
  const size_t start = num_10ms_frames_buffered_ * kSamplesPer10Ms;
  for (size_t i = 0; i < kSamplesPer10Ms; ++i) {
    for (size_t j = 0; j < channels; ++j)
      encoders_[j].speech_buffer[start + i] = audio[i * channels + j];
  }
  if (++num_10ms_frames_buffered_ < num_10ms_frames_per_packet_)
    return EncodedInfo();
  RTC_CHECK_EQ(num_10ms_frames_buffered_, num_10ms_frames_per_packet_);
  num_10ms_frames_buffered_ = 0;

  const size_t samples_per_channel = SamplesPerChannel();
  for (EncoderState& e : encoders_) {
    const int encoded_bytes = WebRtcG722_Encode(
        e.encoder, e.speech_buffer.data(),
        static_cast<int16_t>(samples_per_channel), e.encoded_buffer.data());
    RTC_CHECK_GE(encoded_bytes, 0);
    RTC_CHECK_EQ(static_cast<size_t>(encoded_bytes), samples_per_channel / 2);
  }

  // Interleave: for stereo each pair of bytes holds the two high nibbles
  // (left, right), then the two low nibbles.
  for (size_t i = 0; i < samples_per_channel / 2; ++i) {
    for (size_t j = 0; j < channels; ++j) {
      const uint8_t byte = encoders_[j].encoded_buffer[i];
      interleave_buffer_[j] = byte >> 4;
      interleave_buffer_[channels + j] = byte & 0x0F;
    }
    for (size_t j = 0; j < channels; ++j) {
      encoded[i * channels + j] = static_cast<uint8_t>(
          (interleave_buffer_[2 * j] << 4) | interleave_buffer_[2 * j + 1]);
    }
  }
  EncodedInfo info;
  info.encoded_bytes = samples_per_channel / 2 * channels;
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  return info;
}

AudioEncoderG722::Config AudioEncoderMutableG722::CreateConfig(
    const CodecInst& codec_inst) {
  AudioEncoderG722::Config config;
  config.frame_size_ms = codec_inst.pacsize / 16;
  config.num_channels = codec_inst.channels;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace webrtc
