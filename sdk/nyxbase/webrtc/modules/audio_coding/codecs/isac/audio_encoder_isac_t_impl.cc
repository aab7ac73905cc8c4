// AudioCodecIsac: the encoder and decoder faces over one iSAC instance.

#include <string.h>

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"

namespace webrtc {

// Has to stay above EncodeInternal, which uses it as an array size: it is a constant expression
// only after this definition.
const size_t AudioCodecIsac::kMaxEncodedBytes = isac::kStreamBufferBytes;

// -1 means no limit. It is let through the two lower bounds explicitly and passes the upper bounds
// because it is below them. The upper bounds, frame sizes and bit rates depend on the sample rate,
// so 60 ms is fine at 16000 Hz but refused at 32000. The payload type is not checked here.
bool AudioCodecIsac::Config::IsOk() const {
  if (max_bit_rate < 32000 && max_bit_rate != -1)
    return false;
  if (max_payload_size_bytes < 120 && max_payload_size_bytes != -1)
    return false;
  switch (sample_rate_hz) {
    case 16000:
      if (max_bit_rate > 53400 || max_payload_size_bytes > 400)
        return false;
      return (frame_size_ms == 30 || frame_size_ms == 60) &&
             (bit_rate == 0 || (bit_rate >= 10000 && bit_rate <= 32000));
    // 48000 shares the limits of 32000 and allows only 30 ms frames.
    case 32000:
    case 48000:
      if (max_bit_rate > 160000 || max_payload_size_bytes > 600)
        return false;
      return frame_size_ms == 30 && (bit_rate == 0 || (bit_rate >= 10000 && bit_rate <= 56000));
    default:
      return false;
  }
}

AudioCodecIsac::AudioCodecIsac(const Config& config)
    : payload_type_(config.payload_type),
      state_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      target_bitrate_bps_(config.adaptive_mode ? -1 : (config.bit_rate == 0 ? 32000
                                                                             : config.bit_rate)) {
  // Both locks already exist at this point, so after the early return the methods can still lock,
  // find isac_state_ null and fail in an orderly way.
  if (!config.IsOk()) {
    LOG(LS_ERROR) << "Invalid iSAC configuration: rate " << config.sample_rate_hz << " Hz, frame "
                  << config.frame_size_ms << " ms, bit rate " << config.bit_rate;
    return;
  }
  // The settings have passed IsOk, so a refusal by the codec from here on is a broken invariant
  // and ends the process.
  RTC_CHECK_EQ(0, T::Create(&isac_state_));
  // The mode given here must match the call below: 0 goes with ControlBwe and 1 with Control.
  RTC_CHECK_EQ(0, T::EncoderInit(isac_state_, config.adaptive_mode ? 0 : 1));
  RTC_CHECK_EQ(0, T::SetEncSampRate(isac_state_, config.sample_rate_hz));
  const int bit_rate = config.bit_rate == 0 ? 32000 : config.bit_rate;
  if (config.adaptive_mode) {
    RTC_CHECK_EQ(0, T::ControlBwe(isac_state_, bit_rate, config.frame_size_ms,
                                  config.enforce_frame_size));
  } else {
    RTC_CHECK_EQ(0, T::Control(isac_state_, bit_rate, config.frame_size_ms));
  }
  // The decoder is set to 32000 at most, so a 48000 Hz encoder is paired with a 32000 Hz decoder.
  RTC_CHECK_EQ(0, T::SetDecSampRate(isac_state_, std::min(config.sample_rate_hz, 32000)));
  if (config.max_payload_size_bytes != -1)
    RTC_CHECK_EQ(0, T::SetMaxPayloadSize(isac_state_, config.max_payload_size_bytes));
  if (config.max_bit_rate != -1)
    RTC_CHECK_EQ(0, T::SetMaxRate(isac_state_, config.max_bit_rate));
  RTC_CHECK_EQ(0, T::DecoderInit(isac_state_));
}

AudioCodecIsac::~AudioCodecIsac() {
  // The pointer is null when the configuration was refused, and then there is nothing to free.
  if (isac_state_)
    RTC_CHECK_EQ(0, T::Free(isac_state_));
}

int AudioCodecIsac::SampleRateHz() const {
  CriticalSectionScoped cs(state_lock_.get());
  return isac_state_ ? T::InputSampleRate(isac_state_) : 16000;
}

int AudioCodecIsac::NumChannels() const {
  return 1;
}

size_t AudioCodecIsac::MaxEncodedBytes() const {
  return kMaxEncodedBytes;
}

size_t AudioCodecIsac::Num10MsFramesInNextPacket() const {
  CriticalSectionScoped cs(state_lock_.get());
  if (!isac_state_)
    return 3;
  // At 16000 Hz a block is 160 samples, so a frame of 480 gives 3 and one of 960 gives 6. Both
  // divisions must come out even.
  const int samples_per_10ms = CheckedDivExact(T::InputSampleRate(isac_state_), 100);
  return CheckedDivExact(T::FrameLengthSamples(isac_state_), samples_per_10ms);
}

size_t AudioCodecIsac::Max10MsFramesInAPacket() const {
  return 6;
}

int AudioCodecIsac::GetTargetBitrate() const {
  // Needs no lock because the value is const from construction on. In adaptive mode it stays -1
  // and does not show the current estimate.
  return target_bitrate_bps_;
}

AudioEncoder::EncodedInfo AudioCodecIsac::EncodeInternal(uint32_t rtp_timestamp,
                                                         const int16_t* audio,
                                                         size_t max_encoded_bytes,
                                                         uint8_t* encoded) {
  // lock_ guards the packet bookkeeping and state_lock_ the codec instance. They are taken in this
  // order, and the decoder methods take only state_lock_, so decoding waits just for the codec
  // call itself.
  CriticalSectionScoped cs(lock_.get());
  if (!isac_state_)
    return EncodedInfo();
  // A packet gathers several 10 ms blocks, and its timestamp is that of the first. With 30 ms
  // frames, two calls return empty results and the third returns the packet with the time from the
  // first.
  if (!packet_in_progress_) {
    packet_in_progress_ = true;
    packet_timestamp_ = rtp_timestamp;
  }
  // The codec writes into a local buffer first, so that the length can be checked before the
  // caller's memory is touched.
  uint8_t packet[kMaxEncodedBytes + 8];
  int r;
  {
    CriticalSectionScoped cs_state(state_lock_.get());
    r = T::Encode(isac_state_, audio, packet);
    if (r < 0) {
      // The frame could not be brought under its payload limit: it is
      // dropped, and the next packet starts afresh.
      LOG(LS_ERROR) << "Encode failed (error code " << T::LastError(isac_state_) << ")";
      // Without this the next packet would carry the timestamp of the dropped one.
      packet_in_progress_ = false;
      return EncodedInfo();
    }
  }
  // Has to come before the copy: a packet larger than the caller's buffer stops the process and
  // does not overrun the buffer.
  RTC_CHECK_LE(static_cast<size_t>(r), max_encoded_bytes);
  EncodedInfo info;
  // Zero means the packet is still filling. packet_in_progress_ stays set, so the next call keeps
  // the first timestamp.
  if (r == 0)
    return info;
  memcpy(encoded, packet, r);
  packet_in_progress_ = false;
  info.encoded_bytes = r;
  info.encoded_timestamp = packet_timestamp_;
  info.payload_type = payload_type_;
  return info;
}

bool AudioCodecIsac::HasDecodePlc() const {
  return false;
}

int AudioCodecIsac::DecodePlc(int num_frames, int16_t* decoded) {
  CriticalSectionScoped cs(state_lock_.get());
  if (!isac_state_)
    return -1;
  return T::ConcealLoss(isac_state_, decoded, num_frames);
}

int AudioCodecIsac::Init() {
  CriticalSectionScoped cs(state_lock_.get());
  if (!isac_state_)
    return -1;
  // Only the decoder restarts; the encoder and its settings in the same instance are left alone.
  return T::DecoderInit(isac_state_);
}

int AudioCodecIsac::IncomingPacket(const uint8_t* payload,
                                   size_t payload_len,
                                   uint16_t rtp_sequence_number,
                                   uint32_t rtp_timestamp,
                                   uint32_t arrival_timestamp) {
  CriticalSectionScoped cs(state_lock_.get());
  if (!isac_state_)
    return -1;
  // Runs under state_lock_, because the estimate belongs to the instance that EncodeInternal may
  // be using on another thread.
  return T::UpdateBandwidthEstimate(isac_state_, payload, payload_len, rtp_sequence_number,
                                    rtp_timestamp, arrival_timestamp);
}

int AudioCodecIsac::ErrorCode() {
  CriticalSectionScoped cs(state_lock_.get());
  return isac_state_ ? T::LastError(isac_state_) : -1;
}

size_t AudioCodecIsac::Channels() const {
  return 1;
}

int AudioCodecIsac::DecodeInternal(const uint8_t* encoded,
                                   size_t encoded_len,
                                   int sample_rate_hz,
                                   int16_t* decoded,
                                   SpeechType* speech_type) {
  CriticalSectionScoped cs(state_lock_.get());
  if (!isac_state_)
    return -1;
  // The rate follows the negotiated payload type, so it comes from outside:
  // an unsupported one is a failed decode, not a broken invariant.
  if (sample_rate_hz == 48000)
    sample_rate_hz = 32000;
  if (sample_rate_hz != 16000 && sample_rate_hz != 32000) {
    LOG(LS_ERROR) << "Unsupported sample rate " << sample_rate_hz;
    return -1;
  }
  // The remembered rate starts at 0, so the first decode always sets it, and later ones only when
  // the rate changes. Since 48000 was mapped to 32000 above, switching between those two changes
  // nothing.
  if (sample_rate_hz != decoder_sample_rate_hz_) {
    RTC_CHECK_EQ(0, T::SetDecSampRate(isac_state_, sample_rate_hz));
    decoder_sample_rate_hz_ = sample_rate_hz;
  }
  // Given a value beforehand so that the conversion below has a defined input even if decoding
  // fails without setting it.
  int16_t type = 1;
  const int r = T::Decode(isac_state_, encoded, encoded_len, decoded, &type);
  *speech_type = ConvertSpeechType(type);
  // A negative result is passed on unchanged, with the speech type written all the same.
  return r;
}

}  // namespace webrtc
