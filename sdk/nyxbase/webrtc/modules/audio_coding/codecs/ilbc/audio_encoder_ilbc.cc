/*
 * Gathers 10 ms blocks of 8 kHz mono audio and hands a whole packet to the iLBC library at once.
 * If the constructor cannot make a codec state it leaves encoder_ null, and encoding then returns
 * empty results. The mutable wrapper turns codec records into configs and refuses to rebuild while
 * the library is absent.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"

#include <string.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
const int kSampleRateHz = 8000;
}  // namespace

bool AudioEncoderIlbc::Config::IsOk() const {
  // 50 ms is left out because it is neither one 20 or 30 ms frame nor two equal ones. The longest
  // packet, 60 ms, is 80 * 6 = 480 samples and exactly fills input_buffer_.
  return (frame_size_ms == 20 || frame_size_ms == 30 || frame_size_ms == 40 ||
          frame_size_ms == 60) &&
         static_cast<size_t>(kSampleRateHz / 100 * (frame_size_ms / 10)) <=
             kMaxSamplesPerPacket;
}

AudioEncoderIlbc::AudioEncoderIlbc(const Config& config)
    : payload_type_(config.payload_type),
      num_10ms_frames_per_packet_(static_cast<size_t>(config.frame_size_ms / 10)),
      num_10ms_frames_buffered_(0),
      first_timestamp_in_buffer_(0),
      encoder_(nullptr) {
  RTC_CHECK(config.IsOk());
  // The codec only knows 20 and 30 ms frames, so 40 becomes two of 20 and 60 two of 30.
  const int16_t encoder_frame_size_ms = static_cast<int16_t>(
      config.frame_size_ms > 30 ? config.frame_size_ms / 2 : config.frame_size_ms);
  if (WebRtcIlbcfix_EncoderCreate(&encoder_) != 0 || !encoder_ ||
      WebRtcIlbcfix_EncoderInit(encoder_, encoder_frame_size_ms) != 0) {
    LOG(LS_ERROR) << this << ": webrtc::AudioEncoderIlbc::AudioEncoderIlbc: "
                  << "iLBC is not available";
    // A state can exist here when creation worked but initialisation failed. Clearing the pointer
    // afterwards keeps the destructor from freeing it twice.
    if (encoder_)
      WebRtcIlbcfix_EncoderFree(encoder_);
    encoder_ = nullptr;
  }
}

AudioEncoderIlbc::~AudioEncoderIlbc() {
  if (encoder_)
    RTC_CHECK(0 == WebRtcIlbcfix_EncoderFree(encoder_));
}

int AudioEncoderIlbc::SampleRateHz() const {
  return kSampleRateHz;
}

int AudioEncoderIlbc::NumChannels() const {
  return 1;
}

// A 20 ms frame takes 38 bytes and a 30 ms frame 50; the longer packets hold two.
size_t AudioEncoderIlbc::MaxEncodedBytes() const {
  switch (num_10ms_frames_per_packet_) {
    case 2:
      return 38;
    case 3:
      return 50;
    case 4:
      return 76;
    case 6:
      return 100;
  }
  FATAL();
  return 0;
}

size_t AudioEncoderIlbc::Num10MsFramesInNextPacket() const {
  return num_10ms_frames_per_packet_;
}

size_t AudioEncoderIlbc::Max10MsFramesInAPacket() const {
  return num_10ms_frames_per_packet_;
}

int AudioEncoderIlbc::GetTargetBitrate() const {
  // The rate depends on the frame, not the packet: 38 * 8 bits in 20 ms is 15200, and 50 * 8 bits
  // in 30 ms is 13333, rounded down.
  switch (num_10ms_frames_per_packet_) {
    case 2:
    case 4:
      return 15200;
    case 3:
    case 6:
      return 13333;
  }
  FATAL();
  return 0;
}

AudioEncoder::EncodedInfo AudioEncoderIlbc::EncodeInternal(
    uint32_t rtp_timestamp,
    const int16_t* audio,
    size_t,
    uint8_t* encoded) {
  if (!encoder_)
    return EncodedInfo();
  if (num_10ms_frames_buffered_ == 0)
    first_timestamp_in_buffer_ = rtp_timestamp;
  // Offsets count samples: the third block lands at 160. The count stays below the packet length,
  // so the copy stays inside the buffer.
  memcpy(&input_buffer_[num_10ms_frames_buffered_ * 80], audio, 80 * sizeof(audio[0]));
  if (++num_10ms_frames_buffered_ < num_10ms_frames_per_packet_)
    return EncodedInfo();
  num_10ms_frames_buffered_ = 0;
  const int output_len = WebRtcIlbcfix_Encode(
      encoder_, input_buffer_, num_10ms_frames_per_packet_ * 80, encoded);
  RTC_CHECK_GE(output_len, 0);
  EncodedInfo info;
  info.encoded_bytes = static_cast<size_t>(output_len);
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  return info;
}

bool AudioEncoderMutableIlbc::Reconstruct(const AudioEncoderIlbc::Config& config) {
  // Checked first because construction succeeds even without a codec state, and a rebuild would
  // then replace the current encoder.
  if (!WebRtcIlbcfix_Available())
    return false;
  return AudioEncoderMutableImpl<AudioEncoderIlbc>::Reconstruct(config);
}

AudioEncoderIlbc::Config AudioEncoderMutableIlbc::CreateConfig(
    const CodecInst& codec_inst) {
  AudioEncoderIlbc::Config config;
  // Not validated here: 200 samples give 25 ms, which IsOk refuses later.
  config.frame_size_ms = codec_inst.pacsize / 8;
  config.payload_type = codec_inst.pltype;
  return config;
}

}  // namespace webrtc
