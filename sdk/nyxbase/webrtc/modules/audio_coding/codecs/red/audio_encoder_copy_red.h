#pragma once

#include <vector>

#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"

namespace webrtc {

// Redundancy after RFC 2198: every packet carries its own payload and a copy
// of the previous one, placed one after the other and described in the
// result's |redundant| list (new first), from which the RTP sender writes
// the block headers.
class AudioEncoderCopyRed : public AudioEncoder {
 public:
  struct Config {
    int payload_type = 0;
    AudioEncoder* speech_encoder = nullptr;  // not owned
  };

  explicit AudioEncoderCopyRed(const Config& config);
  ~AudioEncoderCopyRed() override;

  int SampleRateHz() const override;
  int NumChannels() const override;
  size_t MaxEncodedBytes() const override;
  int RtpTimestampRateHz() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void SetTargetBitrate(int bits_per_second) override;
  void SetProjectedPacketLossRate(double fraction) override;
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override;

 private:
  AudioEncoder* speech_encoder_;
  const int red_payload_type_;
  std::vector<uint8_t> secondary_encoded_;
  EncodedInfoLeaf secondary_info_;
};

}  // namespace webrtc
