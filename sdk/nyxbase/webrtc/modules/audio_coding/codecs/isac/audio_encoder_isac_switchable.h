#pragma once

#include <memory>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

// The locked front of iSAC that the audio coding module owns: it rebuilds
// the inner AudioCodecIsac whenever a setting changes, and lends its decoder
// face to the receive side, so that sending and receiving share one
// instance. Without a valid configuration there is no inner object and
// every call answers as a failed codec would.
class AudioEncoderIsacSwitchable : public AudioEncoderMutable, public AudioDecoder {
 public:
  typedef AudioCodecIsac::Config Config;

  explicit AudioEncoderIsacSwitchable(const CodecInst& codec_inst);
  explicit AudioEncoderIsacSwitchable(const Config& config);
  ~AudioEncoderIsacSwitchable() override;

  // A record's settings; frame_size_ms is -1 (not OK) when the packet size
  // is not a whole number of ms.
  static Config CreateConfig(const CodecInst& codec_inst);

  // Encoder face.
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

  // Reconfiguration.
  void Reset() override;
  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool SetApplication(Application application) override;
  void SetMaxPayloadSize(int max_payload_size_bytes) override;
  void SetMaxRate(int max_rate_bps) override;
  bool SetMaxPlaybackRate(int frequency_hz) override;
  bool UpdateSettings(const CodecInst& codec_inst);

  // Decoder face.
  int Decode(const uint8_t* encoded,
             size_t encoded_len,
             int sample_rate_hz,
             size_t max_decoded_bytes,
             int16_t* decoded,
             SpeechType* speech_type) override;
  int DecodeRedundant(const uint8_t* encoded,
                      size_t encoded_len,
                      int sample_rate_hz,
                      size_t max_decoded_bytes,
                      int16_t* decoded,
                      SpeechType* speech_type) override;
  bool HasDecodePlc() const override;
  int DecodePlc(int num_frames, int16_t* decoded) override;
  int Init() override;
  int IncomingPacket(const uint8_t* payload,
                     size_t payload_len,
                     uint16_t rtp_sequence_number,
                     uint32_t rtp_timestamp,
                     uint32_t arrival_timestamp) override;
  int ErrorCode() override;
  int PacketDuration(const uint8_t* encoded, size_t encoded_len) const override;
  int PacketDurationRedundant(const uint8_t* encoded, size_t encoded_len) const override;
  bool PacketHasFec(const uint8_t* encoded, size_t encoded_len) const override;
  size_t Channels() const override;

  Config config() const;

 private:
  // False, with nothing changed, when |config| is not OK.
  bool Reconstruct(const Config& config);
  template <typename F>
  bool ChangeConfig(F change);

  const std::unique_ptr<CriticalSectionWrapper> lock_;
  std::unique_ptr<AudioCodecIsac> inner_;
  Config config_;
};

}  // namespace webrtc
