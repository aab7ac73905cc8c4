#pragma once

#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"

namespace webrtc {

// AAC-LC through the FAAC calls: 10 ms blocks are collected and handed to
// the library one AAC frame's worth at a time; each frame it produces is one
// payload. The payload time stamps count the frames produced (1024 samples
// each), whatever time stamp the caller passes.
class AudioEncoderSoftwareAac : public AudioEncoder {
 public:
  struct Config {
    // Any record is taken: a rate or channel count the library refuses
    // gives an encoder that produces nothing.
    bool IsOk() const { return true; }

    int num_channels = 1;
    int payload_type = 0;
    int bit_rate = 0;     // total, bit/s
    int sample_rate = 0;  // Hz, a multiple of 100
    bool raw_format = false;  // false: ADTS headers
  };

  explicit AudioEncoderSoftwareAac(const Config& config);
  ~AudioEncoderSoftwareAac() override;

  int SampleRateHz() const override;
  int NumChannels() const override;
  size_t MaxEncodedBytes() const override;
  // An AAC frame is not a whole number of 10 ms blocks: all bits set.
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override;

  static constexpr size_t kFramesUnknown = 4294967295u;

 private:
  void* encoder_;  // FAAC handle, may be null
  const int sample_rate_hz_;
  const int num_channels_;
  const int payload_type_;
  const int bit_rate_;
  const size_t samples_per_10ms_;
  size_t max_encoded_bytes_;
  size_t input_samples_;
  std::vector<int16_t> input_buffer_;
  uint32_t timestamp_;
  const bool raw_format_;
};

class AudioEncoderMutableAac
    : public AudioEncoderMutableImpl<AudioEncoderSoftwareAac> {
 public:
  explicit AudioEncoderMutableAac(const AudioEncoderSoftwareAac::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderSoftwareAac>(config) {}
  // Rate, channels, bit rate and payload type from the record; |pacsize| is
  // not used (the library fixes the frame). |raw_format| false gives ADTS.
  static AudioEncoderSoftwareAac::Config CreateConfig(const CodecInst& codec_inst,
                                                      bool raw_format);
  using AudioEncoderMutableImpl<AudioEncoderSoftwareAac>::Reconstruct;
};

// The AAC send encoder for a codec record, owned by the caller.
std::unique_ptr<AudioEncoderMutableAac> CreateAacEncoder(
    const CodecInst& codec_inst,
    bool raw_format);

}  // namespace webrtc
