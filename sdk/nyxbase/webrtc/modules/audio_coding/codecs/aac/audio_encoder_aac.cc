/*
 * Collects 10 ms blocks of interleaved 16-bit samples and encodes them with FAAC as AAC-LC. The
 * constructor opens the library encoder and learns from it how many samples a frame takes and how
 * large its output can be. EncodeInternal then appends blocks to a buffer, encodes once a full
 * frame is there and keeps the remainder for the next call. If the library could not be opened,
 * the object still exists but yields empty results. CreateAacEncoder builds the mutable wrapper
 * from a codec record by way of CreateConfig.
 */
#include "webrtc/modules/audio_coding/codecs/aac/audio_encoder_aac.h"

#include "faac/faac.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"

namespace webrtc {

AudioEncoderSoftwareAac::AudioEncoderSoftwareAac(const Config& config)
    : encoder_(nullptr),
      sample_rate_hz_(config.sample_rate),
      num_channels_(config.num_channels),
      payload_type_(config.payload_type),
      bit_rate_(config.bit_rate),
      samples_per_10ms_(static_cast<size_t>(
          config.num_channels * CheckedDivExact(config.sample_rate, 100))),
      max_encoded_bytes_(0),
      input_samples_(0),
      timestamp_(0),
      raw_format_(config.raw_format) {
  unsigned long input_samples = 0;
  unsigned long max_output_bytes = 0;
  // The casts below would turn a negative rate or channel count into a huge unsigned one, so such
  // values skip the open and end in the failure branch.
  if (config.sample_rate > 0 && config.num_channels > 0) {
    encoder_ = faacEncOpen(static_cast<unsigned long>(config.sample_rate),
                           static_cast<unsigned int>(config.num_channels),
                           &input_samples, &max_output_bytes);
  }
  if (!encoder_) {
    LOG(LS_ERROR) << this << ": "
                  << "webrtc::AudioEncoderSoftwareAac::AudioEncoderSoftwareAac"
                  << ": "
                  << "faacEncOpen failed. config: sample_rate = "
                  << config.sample_rate << " channels=" << config.num_channels
                  << " bitrate=" << config.bit_rate;
    // Leaves encoder_ null and both sizes at 0; EncodeInternal and the destructor test for the
    // null handle.
    return;
  }
  // This count covers all channels: 2048 for stereo, 1024 for mono.
  input_samples_ = input_samples;
  max_encoded_bytes_ = max_output_bytes;
  // The configuration is read, changed and written back, so fields not named here keep the
  // library's defaults. It must be applied before the first encode.
  faacEncConfigurationPtr faac_config = faacEncGetCurrentConfiguration(encoder_);
  faac_config->inputFormat = FAAC_INPUT_16BIT;
  faac_config->aacObjectType = FAAC_OBJECT_LOW;
  faac_config->allowMidside = 0;
  faac_config->outputFormat = raw_format_ ? FAAC_RAW_STREAM : FAAC_ADTS_STREAM;
  faac_config->useLfe = 0;
  // FAAC takes its bit rate per channel, while the config holds the total: 64000 for stereo
  // becomes 32000. The division is sound because an encoder with zero channels has already
  // returned above.
  const int per_channel = config.bit_rate / config.num_channels;
  faac_config->bitRate = static_cast<unsigned long>(per_channel > 0 ? per_channel : 0);
  faac_config->bandWidth = static_cast<unsigned int>(per_channel > 0 ? per_channel : 0);
  faacEncSetConfiguration(encoder_, faac_config);
  LOG(LS_INFO) << this << ": "
               << "webrtc::AudioEncoderSoftwareAac::AudioEncoderSoftwareAac"
               << ": "
               << "aac encoder inited. input_samples_=" << input_samples_
               << " max_encoded_bytes_=" << max_encoded_bytes_
               << " config: sample_rate=" << config.sample_rate
               << " channels=" << config.num_channels
               << " bitrate=" << config.bit_rate;
}

AudioEncoderSoftwareAac::~AudioEncoderSoftwareAac() {
  if (encoder_)
    faacEncClose(encoder_);
}

int AudioEncoderSoftwareAac::SampleRateHz() const {
  return sample_rate_hz_;
}

int AudioEncoderSoftwareAac::NumChannels() const {
  return num_channels_;
}

// Stays 0 if the library encoder did not open.
size_t AudioEncoderSoftwareAac::MaxEncodedBytes() const {
  return max_encoded_bytes_;
}

size_t AudioEncoderSoftwareAac::Num10MsFramesInNextPacket() const {
  return kFramesUnknown;
}

size_t AudioEncoderSoftwareAac::Max10MsFramesInAPacket() const {
  return kFramesUnknown;
}

// The configured total for all channels, not the per-channel share given to the library.
int AudioEncoderSoftwareAac::GetTargetBitrate() const {
  return bit_rate_;
}

AudioEncoder::EncodedInfo AudioEncoderSoftwareAac::EncodeInternal(
    uint32_t,
    const int16_t* audio,
    size_t max_encoded_bytes,
    uint8_t* encoded) {
  if (!encoder_)
    return EncodedInfo();
  // At 48 kHz stereo a call adds 960 samples and a frame takes 2048. The third call reaches 2880,
  // encodes one frame and leaves 832 behind. One frame per call keeps up as long as a 10 ms block
  // is smaller than a frame.
  input_buffer_.insert(input_buffer_.end(), audio, audio + samples_per_10ms_);
  if (input_buffer_.size() < input_samples_)
    return EncodedInfo();
  const size_t max_encode_input_samples_ = input_samples_;
  RTC_CHECK(input_buffer_.size() >= static_cast<size_t>(max_encode_input_samples_));
  // 16-bit samples travel in the buffer FAAC types as 32-bit words.
  const int status = faacEncEncode(
      encoder_, reinterpret_cast<int32_t*>(input_buffer_.data()),
      static_cast<unsigned int>(input_samples_), encoded,
      static_cast<unsigned int>(max_encoded_bytes));
  // A negative status is a library error and ends the process here; otherwise it is the number of
  // bytes written.
  RTC_CHECK(status >= 0);
  // The samples go before the status is tested for 0, because the library has taken them in even
  // when it returns no bytes yet.
  input_buffer_.erase(input_buffer_.begin(), input_buffer_.begin() + input_samples_);
  if (status == 0)
    return EncodedInfo();  // the library is still filling its delay line
  // Advances by samples per channel, 2048 / 2 = 1024 for stereo, and before use, so the first
  // payload carries 1024. Frames that gave no output do not count, and the value wraps at 32 bits.
  timestamp_ += static_cast<uint32_t>(input_samples_ / num_channels_);
  EncodedInfo info;
  info.encoded_bytes = static_cast<size_t>(status);
  info.encoded_timestamp = timestamp_;
  info.payload_type = payload_type_;
  info.send_even_if_empty = false;
  info.speech = true;
  return info;
}

// Copies the values unchecked; a rate or channel count that cannot work shows up when the encoder
// is constructed.
AudioEncoderSoftwareAac::Config AudioEncoderMutableAac::CreateConfig(
    const CodecInst& codec_inst,
    bool raw_format) {
  AudioEncoderSoftwareAac::Config config;
  config.sample_rate = codec_inst.plfreq;
  config.num_channels = codec_inst.channels;
  config.bit_rate = codec_inst.rate;
  config.payload_type = codec_inst.pltype;
  config.raw_format = raw_format;
  return config;
}

std::unique_ptr<AudioEncoderMutableAac> CreateAacEncoder(
    const CodecInst& codec_inst,
    bool raw_format) {
  return std::unique_ptr<AudioEncoderMutableAac>(new AudioEncoderMutableAac(
      AudioEncoderMutableAac::CreateConfig(codec_inst, raw_format)));
}

}  // namespace webrtc
