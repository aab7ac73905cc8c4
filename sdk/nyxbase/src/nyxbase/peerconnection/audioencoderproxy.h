#pragma once

// The encoder behind AACCodecFactory: every operation goes to the audio
// coding layer's AAC encoder, made from the codec record the way the
// audio coding module makes its own (ADTS framing).

#include <memory>

#include "src/nyxbase/peerconnection/aaccodecfactory.h"

namespace webrtc {
class AudioEncoderSoftwareAac;
}  // namespace webrtc

namespace rtcimp {

class AudioEncoderProxy : public AudioEncoder {
 public:
  explicit AudioEncoderProxy(const vexo::nyx::AudioCodecInst& codec);
  ~AudioEncoderProxy() override;

  int sampleRate() override;
  int channels() override;
  int samplesPer10Ms() override;
  int maxEncodedBytes() override;
  // 0 without an inner encoder, or for a block that is not samplesPer10Ms
  // long (the inner encoder would end the process).
  int encode(uint32_t rtpTimestamp,
             const int16_t* audio,
             size_t samplesPerChannel,
             size_t maxEncodedBytes,
             uint8_t* encoded) override;

 private:
  std::unique_ptr<webrtc::AudioEncoderSoftwareAac> encoder_;
};

}  // namespace rtcimp
