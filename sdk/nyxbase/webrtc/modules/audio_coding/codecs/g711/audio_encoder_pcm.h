#pragma once

#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"

namespace webrtc {

// The sample-by-sample codecs: G.711 A-law and μ-law at 8000 Hz, and
// PCM16B. 10 ms blocks are collected until a packet is full, then the whole
// packet is converted at once.
class AudioEncoderPcm : public AudioEncoder {
 public:
  struct Config {
   public:
    bool IsOk() const;

    int frame_size_ms;
    int num_channels;
    int payload_type;

   protected:
    explicit Config(int pt)
        : frame_size_ms(20), num_channels(1), payload_type(pt) {}
  };

  ~AudioEncoderPcm() override;

  int SampleRateHz() const override;
  int NumChannels() const override;
  size_t MaxEncodedBytes() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override;

 protected:
  AudioEncoderPcm(const Config& config, int sample_rate_hz);

  virtual int16_t EncodeCall(const int16_t* audio,
                             size_t input_len,
                             uint8_t* encoded) = 0;
  virtual int BytesPerSample() const = 0;

 private:
  const int sample_rate_hz_;
  const int num_channels_;
  const int payload_type_;
  const size_t num_10ms_frames_per_packet_;
  const size_t full_frame_samples_;
  std::vector<int16_t> speech_buffer_;
  uint32_t first_timestamp_in_buffer_;
};

class AudioEncoderPcmA : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(8) {}
  };
  explicit AudioEncoderPcmA(const Config& config)
      : AudioEncoderPcm(config, 8000) {}

 protected:
  int16_t EncodeCall(const int16_t* audio,
                     size_t input_len,
                     uint8_t* encoded) override;
  int BytesPerSample() const override;
};

class AudioEncoderPcmU : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(0) {}
  };
  explicit AudioEncoderPcmU(const Config& config)
      : AudioEncoderPcm(config, 8000) {}

 protected:
  int16_t EncodeCall(const int16_t* audio,
                     size_t input_len,
                     uint8_t* encoded) override;
  int BytesPerSample() const override;
};

class AudioEncoderPcm16B : public AudioEncoderPcm {
 public:
  struct Config : public AudioEncoderPcm::Config {
    Config() : AudioEncoderPcm::Config(107), sample_rate_hz(8000) {}
    // Also requires one of the four rates.
    bool IsOk() const;

    int sample_rate_hz;
  };
  explicit AudioEncoderPcm16B(const Config& config)
      : AudioEncoderPcm(config, config.sample_rate_hz) {}

 protected:
  int16_t EncodeCall(const int16_t* audio,
                     size_t input_len,
                     uint8_t* encoded) override;
  int BytesPerSample() const override;
};

// The reconfigurable wrappers; none supports a reconfiguration operation.
// Each is also built from a codec record, whose packet size in samples
// becomes the packet length in ms.
class AudioEncoderMutablePcmA : public AudioEncoderMutableImpl<AudioEncoderPcmA> {
 public:
  explicit AudioEncoderMutablePcmA(const AudioEncoderPcmA::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderPcmA>(config) {}
  explicit AudioEncoderMutablePcmA(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderPcmA>(CreateConfig(codec_inst)) {}
  // 8000 Hz: |pacsize| / 8 ms, truncated.
  static AudioEncoderPcmA::Config CreateConfig(const CodecInst& codec_inst);
  using AudioEncoderMutableImpl<AudioEncoderPcmA>::Reconstruct;
};

class AudioEncoderMutablePcmU : public AudioEncoderMutableImpl<AudioEncoderPcmU> {
 public:
  explicit AudioEncoderMutablePcmU(const AudioEncoderPcmU::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderPcmU>(config) {}
  explicit AudioEncoderMutablePcmU(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderPcmU>(CreateConfig(codec_inst)) {}
  // 8000 Hz: |pacsize| / 8 ms, truncated.
  static AudioEncoderPcmU::Config CreateConfig(const CodecInst& codec_inst);
  using AudioEncoderMutableImpl<AudioEncoderPcmU>::Reconstruct;
};

class AudioEncoderMutablePcm16B
    : public AudioEncoderMutableImpl<AudioEncoderPcm16B> {
 public:
  explicit AudioEncoderMutablePcm16B(const AudioEncoderPcm16B::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderPcm16B>(config) {}
  explicit AudioEncoderMutablePcm16B(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderPcm16B>(CreateConfig(codec_inst)) {}
  // The rate is |plfreq|; a rate that is not whole kHz, or a packet that is
  // not whole ms, ends the process.
  static AudioEncoderPcm16B::Config CreateConfig(const CodecInst& codec_inst);
  using AudioEncoderMutableImpl<AudioEncoderPcm16B>::Reconstruct;
};

}  // namespace webrtc
