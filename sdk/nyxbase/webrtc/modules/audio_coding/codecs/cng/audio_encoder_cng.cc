/*
 * Wraps a mono speech encoder so that packets without speech are sent as comfort noise.
 * EncodeInternal collects 10 ms blocks until the speech encoder's next packet is full and has the
 * voice activity detector judge them. It then gives the packet to EncodeActive or EncodePassive
 * and removes its blocks from the buffers. speech_buffer_ and rtp_timestamps_ grow and shrink
 * together, one timestamp per block, and last_frame_active_ carries each decision over to the next
 * packet.
 */
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/codecs/checked_div_exact.h"

namespace webrtc {

bool AudioEncoderCng::Config::IsOk() const {
  if (num_channels != 1)
    return false;
  // Has to come before the checks below, which call through this pointer.
  if (!speech_encoder)
    return false;
  if (num_channels != speech_encoder->NumChannels())
    return false;
  // An encoder whose packets are longer than the wrapper can judge (AAC
  // answers all bits set here) would never complete a packet.
  const size_t max_frames = speech_encoder->Max10MsFramesInAPacket();
  if (max_frames > static_cast<size_t>(kMaxFrameSizeMs / 10))
    return false;
  // With a shorter interval, one packet could yield two noise frames, which EncodePassive forbids.
  // An encoder with packets of up to 6 blocks needs at least 60 ms. The limit on max_frames above
  // also keeps this product within int.
  if (sid_frame_interval_ms < static_cast<int>(10 * max_frames))
    return false;
  if (num_cng_coefficients > WEBRTC_CNG_MAX_LPC_ORDER ||
      num_cng_coefficients <= 0)
    return false;
  return true;
}

AudioEncoderCng::AudioEncoderCng(const Config& config)
    : speech_encoder_(config.speech_encoder),
      cng_payload_type_(config.payload_type),
      num_cng_coefficients_(config.num_cng_coefficients),
      last_frame_active_(true),
      vad_(new Vad(config.vad_mode)) {
  // vad_ takes over a detector given in the config, so the caller must not delete it.
  if (config.vad)
    vad_.reset(config.vad);
  // Has to precede the SampleRateHz call below, which goes through speech_encoder_.
  RTC_CHECK(config.IsOk()) << "Invalid configuration.";
  CNG_enc_inst* cng_inst = nullptr;
  RTC_CHECK(WebRtcCng_CreateEnc(&cng_inst) == 0) << "WebRtcCng_CreateEnc failed.";
  cng_inst_.reset(cng_inst);
  RTC_CHECK(WebRtcCng_InitEnc(cng_inst_.get(), SampleRateHz(),
                              static_cast<int16_t>(config.sid_frame_interval_ms),
                              static_cast<int16_t>(config.num_cng_coefficients)) == 0)
      << "WebRtcCng_InitEnc failed";
}

AudioEncoderCng::~AudioEncoderCng() = default;

int AudioEncoderCng::SampleRateHz() const {
  return speech_encoder_->SampleRateHz();
}

int AudioEncoderCng::NumChannels() const {
  return 1;
}

size_t AudioEncoderCng::MaxEncodedBytes() const {
  const size_t max_encoded_bytes_active = speech_encoder_->MaxEncodedBytes();
  // Matches the check in EncodePassive, which demands one byte of room per sample of the packet:
  // 160 for each block at 16 kHz.
  const size_t max_encoded_bytes_passive =
      static_cast<size_t>(kMaxFrameSizeMs / 10) * SamplesPer10msFrame();
  return std::max(max_encoded_bytes_active, max_encoded_bytes_passive);
}

int AudioEncoderCng::RtpTimestampRateHz() const {
  return speech_encoder_->RtpTimestampRateHz();
}

size_t AudioEncoderCng::Num10MsFramesInNextPacket() const {
  return speech_encoder_->Num10MsFramesInNextPacket();
}

size_t AudioEncoderCng::Max10MsFramesInAPacket() const {
  return speech_encoder_->Max10MsFramesInAPacket();
}

int AudioEncoderCng::GetTargetBitrate() const {
  return speech_encoder_->GetTargetBitrate();
}

void AudioEncoderCng::SetTargetBitrate(int bits_per_second) {
  speech_encoder_->SetTargetBitrate(bits_per_second);
}

void AudioEncoderCng::SetProjectedPacketLossRate(double fraction) {
  speech_encoder_->SetProjectedPacketLossRate(fraction);
}

size_t AudioEncoderCng::SamplesPer10msFrame() const {
  // The rate must give a whole number of samples per 10 ms, or the process ends: 16000 gives 160,
  // while 11025 leaves a remainder.
  return static_cast<size_t>(CheckedDivExact(10 * SampleRateHz(), 1000));
}

AudioEncoder::EncodedInfo AudioEncoderCng::EncodeInternal(
    uint32_t rtp_timestamp,
    const int16_t* audio,
    size_t max_encoded_bytes,
    uint8_t* encoded) {
  // Demands one byte more than the number of coefficients on every call, even one that only
  // buffers its block.
  RTC_CHECK_GE(max_encoded_bytes, static_cast<size_t>(num_cng_coefficients_ + 1));
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  RTC_CHECK_EQ(speech_buffer_.size(), rtp_timestamps_.size() * samples_per_10ms_frame);
  rtp_timestamps_.push_back(rtp_timestamp);
  speech_buffer_.insert(speech_buffer_.end(), audio, audio + samples_per_10ms_frame);
  // Asked again for each block, because an encoder may change its packet length while blocks are
  // being collected.
  const size_t frames_to_encode = speech_encoder_->Num10MsFramesInNextPacket();
  if (rtp_timestamps_.size() < frames_to_encode)
    return EncodedInfo();
  RTC_CHECK_LE(static_cast<int>(frames_to_encode * 10), kMaxFrameSizeMs)
      << "Frame size cannot be larger than " << kMaxFrameSizeMs
      << " ms when using VAD/CNG.";

  // Judge 1, 2, 3, 4, 5, 6 blocks as 1, 2, 3, 2+2, 3+2, 3+3.
  size_t blocks_in_first_vad_call = frames_to_encode > 3 ? 3 : frames_to_encode;
  if (frames_to_encode == 4)
    blocks_in_first_vad_call = 2;
  RTC_CHECK_GE(frames_to_encode, blocks_in_first_vad_call);
  const size_t blocks_in_second_vad_call = frames_to_encode - blocks_in_first_vad_call;

  Vad::Activity activity = vad_->VoiceActivity(
      speech_buffer_.data(), samples_per_10ms_frame * blocks_in_first_vad_call,
      SampleRateHz());
  // One active part makes the whole packet speech, so the second part is judged only when the
  // first was passive. For 5 blocks at 16 kHz the first call takes 480 samples and the second
  // takes 320, starting at index 480.
  if (activity == Vad::kPassive && blocks_in_second_vad_call > 0) {
    activity = vad_->VoiceActivity(
        &speech_buffer_[samples_per_10ms_frame * blocks_in_first_vad_call],
        samples_per_10ms_frame * blocks_in_second_vad_call, SampleRateHz());
  }
  // Catches an error from either call, since an error in the first one skips the second.
  RTC_CHECK_NE(activity, Vad::kError);

  EncodedInfo info;
  if (activity == Vad::kPassive) {
    info = EncodePassive(frames_to_encode, max_encoded_bytes, encoded);
    // Updated only after EncodePassive, which reads the old value to learn whether the silence has
    // just begun.
    last_frame_active_ = false;
  } else {
    info = EncodeActive(frames_to_encode, max_encoded_bytes, encoded);
    last_frame_active_ = true;
  }
  // Only the blocks of this packet go; if more are buffered, they stay for the next one.
  speech_buffer_.erase(speech_buffer_.begin(),
                       speech_buffer_.begin() + frames_to_encode * samples_per_10ms_frame);
  rtp_timestamps_.erase(rtp_timestamps_.begin(), rtp_timestamps_.begin() + frames_to_encode);
  return info;
}

AudioEncoder::EncodedInfo AudioEncoderCng::EncodePassive(size_t frames_to_encode,
                                                         size_t max_encoded_bytes,
                                                         uint8_t* encoded) {
  // The first passive packet after speech forces a noise frame; in later ones the noise encoder
  // decides when a frame is due.
  bool force_sid = last_frame_active_;
  bool output_produced = false;
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  RTC_CHECK_GE(max_encoded_bytes, frames_to_encode * samples_per_10ms_frame);
  EncodedInfo info;
  for (size_t i = 0; i < frames_to_encode; ++i) {
    int16_t encoded_bytes_tmp = 0;
    RTC_CHECK_GE(WebRtcCng_Encode(cng_inst_.get(),
                                  &speech_buffer_[i * samples_per_10ms_frame],
                                  static_cast<int16_t>(samples_per_10ms_frame),
                                  encoded, &encoded_bytes_tmp, force_sid),
                 0);
    if (encoded_bytes_tmp > 0) {
      // Each block is encoded to the start of the same buffer, so a second frame would overwrite
      // the first.
      RTC_CHECK(!output_produced);
      info.encoded_bytes = static_cast<size_t>(encoded_bytes_tmp);
      output_produced = true;
      // Left set, it would force another frame on the next block and trip the check above.
      force_sid = false;
    }
  }
  info.encoded_timestamp = rtp_timestamps_.front();
  info.payload_type = cng_payload_type_;
  // Also set when no block yielded a noise frame, so the caller can tell an empty passive packet
  // from one that is still being collected.
  info.send_even_if_empty = true;
  info.speech = false;
  return info;
}

AudioEncoder::EncodedInfo AudioEncoderCng::EncodeActive(size_t frames_to_encode,
                                                        size_t max_encoded_bytes,
                                                        uint8_t* encoded) {
  const size_t samples_per_10ms_frame = SamplesPer10msFrame();
  EncodedInfo info;
  // A speech encoder that adapts its own frame length (iSAC switching
  // between 30 and 60 ms) or drops a frame it could not fit can deliver on
  // another block than this wrapper expects. That is the encoder's right,
  // not a broken invariant: pass on what it delivered, or nothing.
  for (size_t i = 0; i < frames_to_encode; ++i) {
    // Calls Encode rather than EncodeInternal, so the block length and output size are checked for
    // the inner encoder too.
    info = speech_encoder_->Encode(rtp_timestamps_[i],
                                   &speech_buffer_[i * samples_per_10ms_frame],
                                   samples_per_10ms_frame, max_encoded_bytes,
                                   encoded);
    // The remaining blocks are never fed to the encoder, yet EncodeInternal still erases them.
    // Delivery on the third of six blocks, where i is 2, reports 6 - 2 - 1 = 3 dropped.
    if (info.encoded_bytes > 0 && i + 1 < frames_to_encode) {
      LOG(LS_WARNING) << "Encoder delivered data too early; "
                      << frames_to_encode - i - 1 << " blocks dropped.";
      return info;
    }
  }
  if (info.encoded_bytes == 0)
    LOG(LS_WARNING) << "Encoder didn't deliver data.";
  return info;
}

}  // namespace webrtc
