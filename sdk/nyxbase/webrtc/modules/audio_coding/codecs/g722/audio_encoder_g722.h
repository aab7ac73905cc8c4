#pragma once

#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"
#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"

namespace webrtc {

// G.722 at 16000 Hz, 64 kbit/s a channel; the RTP clock runs at 8000 Hz.
// Each channel has its own codec state; a stereo packet interleaves the
// channels' code words nibble by nibble.
class AudioEncoderG722 : public AudioEncoder {
 public:
  struct Config {
    bool IsOk() const;

    int payload_type = 9;
    int frame_size_ms = 20;
    int num_channels = 1;
  };

  explicit AudioEncoderG722(const Config& config);
  ~AudioEncoderG722() override;

  int SampleRateHz() const override;
  int NumChannels() const override;
  size_t MaxEncodedBytes() const override;
  int RtpTimestampRateHz() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override;

 private:
  struct EncoderState {
    G722EncInst* encoder = nullptr;
    std::vector<int16_t> speech_buffer;
    std::vector<uint8_t> encoded_buffer;
  };

  size_t SamplesPerChannel() const;

  const int num_channels_;
  const int payload_type_;
  const size_t num_10ms_frames_per_packet_;
  size_t num_10ms_frames_buffered_;
  uint32_t first_timestamp_in_buffer_;
  std::vector<EncoderState> encoders_;
  std::vector<uint8_t> interleave_buffer_;
};

class AudioEncoderMutableG722 : public AudioEncoderMutableImpl<AudioEncoderG722> {
 public:
  explicit AudioEncoderMutableG722(const AudioEncoderG722::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderG722>(config) {}
  explicit AudioEncoderMutableG722(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderG722>(CreateConfig(codec_inst)) {}
  // 16000 Hz: |pacsize| / 16 ms, truncated.
  static AudioEncoderG722::Config CreateConfig(const CodecInst& codec_inst);
  using AudioEncoderMutableImpl<AudioEncoderG722>::Reconstruct;
};

}  // namespace webrtc
