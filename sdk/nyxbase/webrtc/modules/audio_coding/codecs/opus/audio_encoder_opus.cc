/*
 * Encodes 48 kHz audio with libopus, collecting 10 ms blocks until a packet is full and then
 * coding them in one call. The constructor checks the configuration and applies it to a new
 * encoder instance; bitrate and loss rate can be changed on that instance later. The mutable
 * variant expresses its setters as edits of the configuration, passed to ChangeConfig. A library
 * call that reports failure ends in RTC_CHECK, not in an error value.
 */
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"

namespace webrtc {

namespace {

const int kSampleRateHz = 48000;
const int kMinBitrateBps = 500;
const int kMaxBitrateBps = 512000;

// The loss-rate steps libopus is tuned for. Moving up to a step needs the
// step plus its margin; staying on it only the step minus the margin, so a
// rate wavering around a step does not rebuild libopus's FEC each time.
double OptimizePacketLossRate(double new_loss_rate, double old_loss_rate) {
  struct Step {
    double rate;
    double margin;
  };
  // The steps must stay in descending order, because the first one reached is returned.
  const Step kSteps[] = {{0.20, 0.02}, {0.10, 0.01}, {0.05, 0.01}};
  for (const Step& step : kSteps) {
    // The margin's sign depends on the rate in use. Coming from 0.10, the 0.20 step needs a loss
    // of 0.22; once at 0.20, it holds down to 0.18. A loss of 0.15 then falls to the 0.10 step.
    const double s = step.rate > old_loss_rate ? 1.0 : -1.0;
    if (new_loss_rate >= step.rate + step.margin * s)
      return step.rate;
  }
  // The lowest step has no margin, so a rate moving around 1% does switch between 0.01 and 0.
  if (new_loss_rate >= 0.01)
    return 0.01;
  return 0.0;
}

}  // namespace

// Audio arrives in 10 ms blocks, so a packet has to be a positive multiple of 10 ms.
bool AudioEncoderOpus::Config::IsOk() const {
  if (frame_size_ms <= 0 || frame_size_ms % 10 != 0)
    return false;
  if (num_channels != 1 && num_channels != 2)
    return false;
  if (bitrate_bps < kMinBitrateBps || bitrate_bps > kMaxBitrateBps)
    return false;
  if (complexity < 0 || complexity > 10)
    return false;
  return true;
}

AudioEncoderOpus::AudioEncoderOpus(const Config& config)
    : num_10ms_frames_per_packet_(
          static_cast<size_t>(CheckedDivExact(config.frame_size_ms, 10))),
      num_channels_(config.num_channels),
      payload_type_(config.payload_type),
      application_(config.application),
      bitrate_bps_(0),
      dtx_enabled_(config.dtx_enabled),
      samples_per_10ms_frame_(static_cast<size_t>(480 * config.num_channels)),
      inst_(nullptr),
      first_timestamp_in_buffer_(0),
      packet_loss_rate_(0.0) {
  RTC_CHECK(config.IsOk());
  // Room for one whole packet, for example 2 * 960 = 1920 samples for 20 ms of stereo, so
  // collecting blocks does not reallocate.
  input_buffer_.reserve(num_10ms_frames_per_packet_ * samples_per_10ms_frame_);
  RTC_CHECK(0 == WebRtcOpus_EncoderCreate(&inst_, num_channels_, application_));
  // This and the calls below act on inst_, so they must come after WebRtcOpus_EncoderCreate.
  SetTargetBitrate(config.bitrate_bps);
  if (config.fec_enabled) {
    RTC_CHECK(0 == WebRtcOpus_EnableFec(inst_));
  } else {
    RTC_CHECK(0 == WebRtcOpus_DisableFec(inst_));
  }
  RTC_CHECK(0 == WebRtcOpus_SetMaxPlaybackRate(inst_, config.max_playback_rate_hz));
  RTC_CHECK(0 == WebRtcOpus_SetComplexity(inst_, config.complexity));
  if (config.dtx_enabled) {
    RTC_CHECK(0 == WebRtcOpus_EnableDtx(inst_));
  } else {
    RTC_CHECK(0 == WebRtcOpus_DisableDtx(inst_));
  }
}

AudioEncoderOpus::~AudioEncoderOpus() {
  RTC_CHECK(0 == WebRtcOpus_EncoderFree(inst_));
}

int AudioEncoderOpus::SampleRateHz() const {
  return kSampleRateHz;
}

int AudioEncoderOpus::NumChannels() const {
  return num_channels_;
}

size_t AudioEncoderOpus::MaxEncodedBytes() const {
  // Twice the bytes a packet needs at the target rate, rounded up per ms.
  const size_t bytes_per_millisecond = static_cast<size_t>(bitrate_bps_ / 8000 + 1);
  // At 32000 bps and 20 ms this is 2 * 10 * 2 * 5 = 200 bytes, where the target rate itself needs
  // 80.
  return 2 * 10 * num_10ms_frames_per_packet_ * bytes_per_millisecond;
}

size_t AudioEncoderOpus::Num10MsFramesInNextPacket() const {
  return num_10ms_frames_per_packet_;
}

size_t AudioEncoderOpus::Max10MsFramesInAPacket() const {
  return num_10ms_frames_per_packet_;
}

int AudioEncoderOpus::GetTargetBitrate() const {
  return bitrate_bps_;
}

void AudioEncoderOpus::SetTargetBitrate(int bits_per_second) {
  // Out-of-range requests are clamped to 500..512000, so GetTargetBitrate may differ from what was
  // asked for.
  bitrate_bps_ = std::max(std::min(bits_per_second, kMaxBitrateBps), kMinBitrateBps);
  RTC_CHECK(WebRtcOpus_SetBitRate(inst_, bitrate_bps_) == 0);
}

void AudioEncoderOpus::SetProjectedPacketLossRate(double fraction) {
  const double opt_loss_rate = OptimizePacketLossRate(fraction, packet_loss_rate_);
  // The encoder is only touched when the step changes. The stored step is also the old rate that
  // the next call's margins depend on.
  if (packet_loss_rate_ == opt_loss_rate)
    return;
  packet_loss_rate_ = opt_loss_rate;
  // The library takes whole percent; adding .5 before the cast rounds, so 0.05 becomes 5 even if
  // the product falls just below it.
  RTC_CHECK(WebRtcOpus_SetPacketLossRate(
                inst_, static_cast<int32_t>(opt_loss_rate * 100 + .5)) == 0);
}

AudioEncoder::EncodedInfo AudioEncoderOpus::EncodeInternal(
    uint32_t rtp_timestamp,
    const int16_t* audio,
    size_t max_encoded_bytes,
    uint8_t* encoded) {
  // The packet carries the timestamp of its first block, so later blocks must not overwrite it.
  if (input_buffer_.empty())
    first_timestamp_in_buffer_ = rtp_timestamp;
  // audio must hold 10 ms of samples for all channels, 480 per channel.
  input_buffer_.insert(input_buffer_.end(), audio, audio + samples_per_10ms_frame_);
  // Until the packet is full, the caller gets a default EncodedInfo and nothing is written to
  // encoded.
  if (input_buffer_.size() < num_10ms_frames_per_packet_ * samples_per_10ms_frame_)
    return EncodedInfo();
  RTC_CHECK(input_buffer_.size() ==
            static_cast<size_t>(num_10ms_frames_per_packet_) * samples_per_10ms_frame_);
  // The length is passed per channel, so 1920 buffered stereo samples become 960. The output size
  // is capped at 32767 because the parameter is a 16-bit integer.
  const int16_t status = WebRtcOpus_Encode(
      inst_, input_buffer_.data(),
      static_cast<int16_t>(CheckedDivExact(input_buffer_.size(),
                                           static_cast<size_t>(num_channels_))),
      static_cast<int16_t>(std::min<size_t>(max_encoded_bytes, 32767)), encoded);
  RTC_CHECK(status >= 0);
  // An empty buffer is what makes the next call start a new packet and take its timestamp.
  input_buffer_.clear();
  EncodedInfo info;
  info.encoded_bytes = static_cast<size_t>(status);
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  // DTX gaps still give the caller an (empty) frame to account for.
  info.send_even_if_empty = true;
  // A result of zero bytes is reported as no speech.
  info.speech = status > 0;
  return info;
}

bool AudioEncoderMutableOpus::SetFec(bool enable) {
  return ChangeConfig([enable](AudioEncoderOpus::Config* c) { c->fec_enabled = enable; });
}

bool AudioEncoderMutableOpus::SetDtx(bool enable) {
  return ChangeConfig([enable](AudioEncoderOpus::Config* c) { c->dtx_enabled = enable; });
}

bool AudioEncoderMutableOpus::SetApplication(Application application) {
  // Only the application field changes; the rest of the configuration is left as it was.
  return ChangeConfig([application](AudioEncoderOpus::Config* c) {
    switch (application) {
      case kApplicationSpeech:
        c->application = AudioEncoderOpus::kVoip;
        break;
      case kApplicationAudio:
        c->application = AudioEncoderOpus::kAudio;
        break;
    }
  });
}

bool AudioEncoderMutableOpus::SetMaxPlaybackRate(int frequency_hz) {
  return ChangeConfig(
      [frequency_hz](AudioEncoderOpus::Config* c) { c->max_playback_rate_hz = frequency_hz; });
}

AudioEncoderOpus::Config AudioEncoderMutableOpus::CreateConfig(
    const CodecInst& codec_inst) {
  AudioEncoderOpus::Config config;
  // pacsize counts samples per channel at 48 kHz, 48 to the millisecond, so 960 gives a 20 ms
  // frame.
  config.frame_size_ms = CheckedDivExact(codec_inst.pacsize, 48);
  config.num_channels = codec_inst.channels;
  config.bitrate_bps = codec_inst.rate;
  config.payload_type = codec_inst.pltype;
  // Mono gets the voice mode, other channel counts the general audio mode; SetApplication can
  // change this later.
  config.application = config.num_channels == 1 ? AudioEncoderOpus::kVoip
                                                : AudioEncoderOpus::kAudio;
  return config;
}

}  // namespace webrtc
