#pragma once

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"

namespace webrtc {

// iLBC at 8000 Hz in 20 or 30 ms frames, two to a packet for 40 and 60 ms.
// Without an iLBC library the encoder is built without a codec state: it
// logs one error and produces nothing, and the wrapper refuses every record.
class AudioEncoderIlbc : public AudioEncoder {
 public:
  struct Config {
    bool IsOk() const;

    int payload_type = 102;
    int frame_size_ms = 30;
  };

  explicit AudioEncoderIlbc(const Config& config);
  ~AudioEncoderIlbc() override;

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

  // Whether a codec state could be made.
  bool has_codec() const { return encoder_ != nullptr; }

 private:
  static constexpr size_t kMaxSamplesPerPacket = 480;

  const int payload_type_;
  const size_t num_10ms_frames_per_packet_;
  size_t num_10ms_frames_buffered_;
  uint32_t first_timestamp_in_buffer_;
  int16_t input_buffer_[kMaxSamplesPerPacket];
  IlbcEncoderInstance* encoder_;
};

class AudioEncoderMutableIlbc : public AudioEncoderMutableImpl<AudioEncoderIlbc> {
 public:
  explicit AudioEncoderMutableIlbc(const AudioEncoderIlbc::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderIlbc>(config) {}
  explicit AudioEncoderMutableIlbc(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderIlbc>(CreateConfig(codec_inst)) {}
  // 8000 Hz: |pacsize| / 8 ms, truncated.
  static AudioEncoderIlbc::Config CreateConfig(const CodecInst& codec_inst);
  // Refuses every record while no iLBC library is present.
  bool Reconstruct(const AudioEncoderIlbc::Config& config) override;
  int SampleRateHz() const override { return 8000; }
  int NumChannels() const override { return 1; }
};

}  // namespace webrtc
