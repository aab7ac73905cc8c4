#pragma once

#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder.h"
#include "webrtc/modules/audio_coding/codecs/audio_encoder_mutable_impl.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

namespace webrtc {

// Opus at 48000 Hz: 10 ms blocks are buffered into packets of 10 to 60 ms
// and the media stack's settings are mapped onto libopus.
class AudioEncoderOpus : public AudioEncoder {
 public:
  enum ApplicationMode { kVoip = 0, kAudio = 1 };

  struct Config {
    bool IsOk() const;

    int frame_size_ms = 20;
    int num_channels = 1;
    int payload_type = 120;
    ApplicationMode application = kVoip;
    int bitrate_bps = 64000;
    bool fec_enabled = false;
    int max_playback_rate_hz = 48000;
    int complexity = 9;
    bool dtx_enabled = false;
  };

  explicit AudioEncoderOpus(const Config& config);
  ~AudioEncoderOpus() override;

  int SampleRateHz() const override;
  int NumChannels() const override;
  size_t MaxEncodedBytes() const override;
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void SetTargetBitrate(int bits_per_second) override;
  void SetProjectedPacketLossRate(double fraction) override;
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t* audio,
                             size_t max_encoded_bytes,
                             uint8_t* encoded) override;

  double packet_loss_rate() const { return packet_loss_rate_; }
  ApplicationMode application() const { return application_; }
  bool dtx_enabled() const { return dtx_enabled_; }

 private:
  const size_t num_10ms_frames_per_packet_;
  const int num_channels_;
  const int payload_type_;
  const ApplicationMode application_;
  int bitrate_bps_;
  const bool dtx_enabled_;
  const size_t samples_per_10ms_frame_;
  std::vector<int16_t> input_buffer_;
  OpusEncInst* inst_;
  uint32_t first_timestamp_in_buffer_;
  double packet_loss_rate_;
};

class AudioEncoderMutableOpus
    : public AudioEncoderMutableImpl<AudioEncoderOpus> {
 public:
  explicit AudioEncoderMutableOpus(const AudioEncoderOpus::Config& config)
      : AudioEncoderMutableImpl<AudioEncoderOpus>(config) {}
  explicit AudioEncoderMutableOpus(const CodecInst& codec_inst)
      : AudioEncoderMutableImpl<AudioEncoderOpus>(CreateConfig(codec_inst)) {}

  // |pacsize| in 48 kHz samples becomes the packet length (a packet that is
  // not whole ms ends the process); one channel is tuned for speech, two
  // for general audio. Every other setting keeps its default.
  static AudioEncoderOpus::Config CreateConfig(const CodecInst& codec_inst);

  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool SetApplication(Application application) override;
  bool SetMaxPlaybackRate(int frequency_hz) override;
  using AudioEncoderMutableImpl<AudioEncoderOpus>::Reconstruct;
};

}  // namespace webrtc
