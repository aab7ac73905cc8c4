/*
 * Puts one lock around an AudioCodecIsac and replaces that object when settings change. Settings
 * travel from a CodecInst or Config through Reconstruct, which stores them in config_ and builds
 * inner_ from them, and the encoder and decoder calls then go to inner_ under the same lock. A
 * rebuild therefore discards the state of both directions, and a refused configuration leaves the
 * previous object at work. As long as no configuration was accepted, inner_ is null and calls
 * answer with fixed fallbacks.
 */
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac_switchable.h"

#include "webrtc/base/logging.h"

namespace webrtc {

AudioEncoderIsacSwitchable::Config AudioEncoderIsacSwitchable::CreateConfig(
    const CodecInst& codec_inst) {
  Config config;
  config.payload_type = codec_inst.pltype;
  config.sample_rate_hz = codec_inst.plfreq;
  // The product is taken in 64 bits because pacsize times 1000 can exceed an int. 480 samples at
  // 16000 Hz give 480000 / 16000 = 30 ms, while 500 samples would be 31.25 ms and end as -1.
  const int64_t ms_times_rate = 1000LL * codec_inst.pacsize;
  // The rate is tested first, so a zero rate never reaches the remainder.
  if (codec_inst.plfreq > 0 && ms_times_rate % codec_inst.plfreq == 0)
    config.frame_size_ms = static_cast<int>(ms_times_rate / codec_inst.plfreq);
  else
    config.frame_size_ms = -1;
  config.max_payload_size_bytes = -1;
  config.max_bit_rate = -1;
  config.enforce_frame_size = false;
  // A rate of -1 asks for adaptive mode, with 32000 as the starting rate. Other values are passed
  // on as they are and left for Config::IsOk to judge.
  if (codec_inst.rate == -1) {
    config.adaptive_mode = true;
    config.bit_rate = 32000;
  } else {
    config.adaptive_mode = false;
    config.bit_rate = codec_inst.rate;
  }
  return config;
}

AudioEncoderIsacSwitchable::AudioEncoderIsacSwitchable(const CodecInst& codec_inst)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  // Failure is only logged: the object stays usable with inner_ null, and config_ keeps its
  // default values. Reconstruct takes the lock, so lock_ must be created in the initializer list.
  if (!Reconstruct(CreateConfig(codec_inst)))
    LOG(LS_ERROR) << "iSAC cannot run with " << codec_inst.plfreq << " Hz, "
                  << codec_inst.pacsize << " samples, rate " << codec_inst.rate;
}

AudioEncoderIsacSwitchable::AudioEncoderIsacSwitchable(const Config& config)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()) {
  Reconstruct(config);
}

AudioEncoderIsacSwitchable::~AudioEncoderIsacSwitchable() {}

// The check comes before the lock and before any change, so a refused configuration costs nothing.
// After that, config_ and inner_ change under one lock, and no caller can see the new settings
// with the old codec.
bool AudioEncoderIsacSwitchable::Reconstruct(const Config& config) {
  if (!config.IsOk())
    return false;
  CriticalSectionScoped cs(lock_.get());
  config_ = config;
  // The new codec is complete before reset deletes the old one, so for a moment two exist. Decoder
  // state, bandwidth estimate and a half-filled packet go with the old one.
  inner_.reset(new AudioCodecIsac(config_));
  return true;
}

// Applies a change to a copy of the settings and rebuilds from that copy. If the changed copy is
// not OK, the result is false and both the settings and the running codec stay as they were.
template <typename F>
bool AudioEncoderIsacSwitchable::ChangeConfig(F change) {
  Config config;
  {
    // The inner scope releases the lock before Reconstruct takes it again.
    CriticalSectionScoped cs(lock_.get());
    config = config_;
  }
  change(&config);
  return Reconstruct(config);
}

AudioEncoderIsacSwitchable::Config AudioEncoderIsacSwitchable::config() const {
  CriticalSectionScoped cs(lock_.get());
  return config_;
}

int AudioEncoderIsacSwitchable::SampleRateHz() const {
  CriticalSectionScoped cs(lock_.get());
  // Without a codec the answer comes from config_, which holds 16000 until a configuration is
  // accepted.
  return inner_ ? inner_->SampleRateHz() : config_.sample_rate_hz;
}

int AudioEncoderIsacSwitchable::NumChannels() const {
  return 1;
}

size_t AudioEncoderIsacSwitchable::MaxEncodedBytes() const {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->MaxEncodedBytes() : AudioCodecIsac::kMaxEncodedBytes;
}

int AudioEncoderIsacSwitchable::RtpTimestampRateHz() const {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->RtpTimestampRateHz() : config_.sample_rate_hz;
}

size_t AudioEncoderIsacSwitchable::Num10MsFramesInNextPacket() const {
  CriticalSectionScoped cs(lock_.get());
  // Three blocks stand for the default 30 ms packet.
  return inner_ ? inner_->Num10MsFramesInNextPacket() : 3;
}

// Six blocks are 60 ms, the longest frame Config::IsOk accepts.
size_t AudioEncoderIsacSwitchable::Max10MsFramesInAPacket() const {
  return 6;
}

// -1 has two causes: no codec, or an inner codec in adaptive mode.
int AudioEncoderIsacSwitchable::GetTargetBitrate() const {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->GetTargetBitrate() : -1;
}

// The value is not kept in config_, so a rebuild does not carry it over.
void AudioEncoderIsacSwitchable::SetTargetBitrate(int bits_per_second) {
  CriticalSectionScoped cs(lock_.get());
  if (inner_)
    inner_->SetTargetBitrate(bits_per_second);
}

void AudioEncoderIsacSwitchable::SetProjectedPacketLossRate(double fraction) {
  CriticalSectionScoped cs(lock_.get());
  if (inner_)
    inner_->SetProjectedPacketLossRate(fraction);
}

AudioEncoder::EncodedInfo AudioEncoderIsacSwitchable::EncodeInternal(uint32_t rtp_timestamp,
                                                                     const int16_t* audio,
                                                                     size_t max_encoded_bytes,
                                                                     uint8_t* encoded) {
  // Held for the whole encode, so that a rebuild on another thread cannot delete inner_ during the
  // call. Decoding through this object waits meanwhile.
  CriticalSectionScoped cs(lock_.get());
  if (!inner_)
    return EncodedInfo();
  return inner_->EncodeInternal(rtp_timestamp, audio, max_encoded_bytes, encoded);
}

// Starts afresh with unchanged settings. This clears the decoder side too, because both directions
// share the instance.
void AudioEncoderIsacSwitchable::Reset() {
  Reconstruct(config());
}

// False for switching on and for switching off alike, and nothing is stored. SetDtx,
// SetApplication and SetMaxPlaybackRate answer the same way.
bool AudioEncoderIsacSwitchable::SetFec(bool) {
  return false;
}

bool AudioEncoderIsacSwitchable::SetDtx(bool) {
  return false;
}

bool AudioEncoderIsacSwitchable::SetApplication(Application) {
  return false;
}

// Accepts -1 for no limit, or 120 up to 400 bytes at 16 kHz and up to 600 at the higher rates.
// There is no return value, so a refused limit shows only in config(). An accepted one rebuilds
// the codec, even in the middle of a packet.
void AudioEncoderIsacSwitchable::SetMaxPayloadSize(int max_payload_size_bytes) {
  ChangeConfig([max_payload_size_bytes](Config* c) {
    c->max_payload_size_bytes = max_payload_size_bytes;
  });
}

// The accepted range is 32000 to 53400 at 16 kHz and 32000 to 160000 at the higher rates, or -1
// for no limit.
void AudioEncoderIsacSwitchable::SetMaxRate(int max_rate_bps) {
  ChangeConfig([max_rate_bps](Config* c) { c->max_bit_rate = max_rate_bps; });
}

bool AudioEncoderIsacSwitchable::SetMaxPlaybackRate(int) {
  return false;
}

// Builds the settings anew from the record, so limits set earlier through SetMaxPayloadSize or
// SetMaxRate go back to -1.
bool AudioEncoderIsacSwitchable::UpdateSettings(const CodecInst& codec_inst) {
  return Reconstruct(CreateConfig(codec_inst));
}

int AudioEncoderIsacSwitchable::Decode(const uint8_t* encoded,
                                       size_t encoded_len,
                                       int sample_rate_hz,
                                       size_t max_decoded_bytes,
                                       int16_t* decoded,
                                       SpeechType* speech_type) {
  CriticalSectionScoped cs(lock_.get());
  if (!inner_)
    return -1;
  // Uses the public Decode, which takes the size of the output buffer. DecodeInternal has no such
  // argument and is protected.
  return inner_->Decode(encoded, encoded_len, sample_rate_hz, max_decoded_bytes, decoded,
                        speech_type);
}

int AudioEncoderIsacSwitchable::DecodeRedundant(const uint8_t* encoded,
                                                size_t encoded_len,
                                                int sample_rate_hz,
                                                size_t max_decoded_bytes,
                                                int16_t* decoded,
                                                SpeechType* speech_type) {
  CriticalSectionScoped cs(lock_.get());
  if (!inner_)
    return -1;
  return inner_->DecodeRedundant(encoded, encoded_len, sample_rate_hz, max_decoded_bytes,
                                 decoded, speech_type);
}

// False even though DecodePlc below does reach the codec, so a caller that asks first will not use
// it.
bool AudioEncoderIsacSwitchable::HasDecodePlc() const {
  return false;
}

int AudioEncoderIsacSwitchable::DecodePlc(int num_frames, int16_t* decoded) {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->DecodePlc(num_frames, decoded) : -1;
}

// Restarts only the decoder of the existing instance, whereas Reset replaces the instance.
int AudioEncoderIsacSwitchable::Init() {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->Init() : -1;
}

int AudioEncoderIsacSwitchable::IncomingPacket(const uint8_t* payload,
                                               size_t payload_len,
                                               uint16_t rtp_sequence_number,
                                               uint32_t rtp_timestamp,
                                               uint32_t arrival_timestamp) {
  CriticalSectionScoped cs(lock_.get());
  if (!inner_)
    return -1;
  // Must reach the same instance that encodes, since in adaptive mode the encoder follows the
  // estimate fed here.
  return inner_->IncomingPacket(payload, payload_len, rtp_sequence_number, rtp_timestamp,
                                arrival_timestamp);
}

int AudioEncoderIsacSwitchable::ErrorCode() {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->ErrorCode() : -1;
}

int AudioEncoderIsacSwitchable::PacketDuration(const uint8_t* encoded, size_t encoded_len) const {
  CriticalSectionScoped cs(lock_.get());
  // Without a codec the answer is the decoder interface's own constant for an unknown duration,
  // not the -1 used by the decode calls.
  return inner_ ? inner_->PacketDuration(encoded, encoded_len) : kNotImplemented;
}

int AudioEncoderIsacSwitchable::PacketDurationRedundant(const uint8_t* encoded,
                                                        size_t encoded_len) const {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->PacketDurationRedundant(encoded, encoded_len) : kNotImplemented;
}

bool AudioEncoderIsacSwitchable::PacketHasFec(const uint8_t* encoded, size_t encoded_len) const {
  CriticalSectionScoped cs(lock_.get());
  return inner_ ? inner_->PacketHasFec(encoded, encoded_len) : false;
}

// A constant needs no lock, as in NumChannels.
size_t AudioEncoderIsacSwitchable::Channels() const {
  return 1;
}

}  // namespace webrtc
