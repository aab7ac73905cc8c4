#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// iSAC as audio encoder and audio decoder at once, over one codec instance:
// the jitter buffer decodes with it and feeds the peer's packets to the
// bandwidth estimator that the encoder then follows in adaptive mode.
// Encoder and decoder faces may run on different threads.
class AudioCodecIsac : public AudioEncoder, public AudioDecoder {
 public:
  struct Config {
    bool IsOk() const;

    int payload_type = 103;
    int sample_rate_hz = 16000;
    int frame_size_ms = 30;
    int bit_rate = 32000;  // 0 means 32000
    int max_payload_size_bytes = -1;
    int max_bit_rate = -1;
    bool adaptive_mode = false;
    bool enforce_frame_size = false;
  };

  // A configuration that is not OK gives an object whose every codec call
  // fails (-1, or an empty encoder result), as nothing else may follow from
  // settings that came from outside.
  explicit AudioCodecIsac(const Config& config);
  ~AudioCodecIsac() override;

  // The largest packet the codec writes: a 32 kHz packet at its payload
  // cap. What MaxEncodedBytes answers at every rate.
  static const size_t kMaxEncodedBytes;

  // Whether the codec instance exists.
  bool valid() const { return isac_state_ != nullptr; }

  // Encoder face.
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

  // Decoder face.
  bool HasDecodePlc() const override;
  int DecodePlc(int num_frames, int16_t* decoded) override;
  int Init() override;
  int IncomingPacket(const uint8_t* payload,
                     size_t payload_len,
                     uint16_t rtp_sequence_number,
                     uint32_t rtp_timestamp,
                     uint32_t arrival_timestamp) override;
  int ErrorCode() override;
  size_t Channels() const override;

 protected:
  int DecodeInternal(const uint8_t* encoded,
                     size_t encoded_len,
                     int sample_rate_hz,
                     int16_t* decoded,
                     SpeechType* speech_type) override;

 private:
  typedef isac::IsacFloat T;

  const int payload_type_;
  const std::unique_ptr<CriticalSectionWrapper> state_lock_;
  isac::IsacInstance* isac_state_ = nullptr;
  int decoder_sample_rate_hz_ = 0;
  const std::unique_ptr<CriticalSectionWrapper> lock_;
  bool packet_in_progress_ = false;
  uint32_t packet_timestamp_ = 0;
  const int target_bitrate_bps_;
};

}  // namespace webrtc
