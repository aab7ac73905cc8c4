#pragma once

#include <memory>
#include <vector>

#include "webrtc/common_audio/vad/include/vad.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"

namespace webrtc {

// Discontinuous transmission in front of a speech encoder: collects 10 ms
// blocks until the speech encoder's next packet is complete, asks a voice
// activity detector about them, and passes them on (speech) or replaces them
// by comfort-noise descriptors (background noise).
class AudioEncoderCng : public AudioEncoder {
 public:
  struct Config {
    // Also refuses a speech encoder whose packets exceed 60 ms: its blocks
    // would be buffered without bound.
    bool IsOk() const;

    int num_channels = 1;
    int payload_type = 13;
    AudioEncoder* speech_encoder = nullptr;  // not owned
    Vad::Aggressiveness vad_mode = Vad::kVadNormal;
    int sid_frame_interval_ms = 100;
    int num_cng_coefficients = 8;
    // A ready detector to use instead of a new one; owned once given.
    Vad* vad = nullptr;
  };

  explicit AudioEncoderCng(const Config& config);
  ~AudioEncoderCng() override;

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

  static constexpr int kMaxFrameSizeMs = 60;

 private:
  struct CngDeleter {
    void operator()(CNG_enc_inst* p) const { WebRtcCng_FreeEnc(p); }
  };

  EncodedInfo EncodePassive(size_t frames_to_encode,
                            size_t max_encoded_bytes,
                            uint8_t* encoded);
  EncodedInfo EncodeActive(size_t frames_to_encode,
                           size_t max_encoded_bytes,
                           uint8_t* encoded);
  size_t SamplesPer10msFrame() const;

  AudioEncoder* speech_encoder_;
  const int cng_payload_type_;
  const int num_cng_coefficients_;
  std::vector<int16_t> speech_buffer_;
  std::vector<uint32_t> rtp_timestamps_;
  bool last_frame_active_;
  std::unique_ptr<Vad> vad_;
  std::unique_ptr<CNG_enc_inst, CngDeleter> cng_inst_;
};

}  // namespace webrtc
