/*
 * Feeds captured frames to the current encoder and keeps its rates in step with the network.
 * SetSendCodec takes the encoder from the codec database and configures media_opt_.
 * SetSendConditions has media_opt_ work out a target rate and only stores it in encoder_params_;
 * AddFrame applies it before the next frame, so rate changes and encoding happen on one thread.
 * The stored parameters have params_lock_, the encoder and the pending frame types send_crit_, the
 * statistics callback process_crit_sect_. No method here takes one of these locks while holding
 * another, which keeps the network thread from waiting for an encode.
 */
#include "webrtc/modules/video_coding/main/source/video_sender.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_results.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace vcm {

// encoder_ stays null until SetSendCodec, and AddFrame returns VCM_UNINITIALIZED until then.
// next_frame_types_ starts with one entry and SetSendCodec keeps at least one, even for zero
// simulcast streams, because AddFrame reads entry 0 unchecked.
VideoSender::VideoSender(Clock* clock,
                         EncodedImageCallback* post_encode_callback,
                         VCMEncoderRateObserver* encoder_rate_observer,
                         VCMQMSettingsCallback* qm_settings_callback)
    : clock_(clock),
      process_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      encoder_(nullptr),
      encoded_frame_callback_(post_encode_callback),
      next_frame_types_(1, kVideoFrameDelta),
      media_opt_(clock_),
      send_stats_callback_(nullptr),
      codec_data_base_(encoder_rate_observer),
      frame_dropper_enabled_(true),
      send_stats_timer_(1000, clock_),
      qm_settings_callback_(qm_settings_callback),
      protection_callback_(nullptr),
      encoder_params_({0, 0, 0, 0}),
      encoder_params_updated_(false) {
  LOG(LS_INFO) << "webrtc::vcm::VideoSender::VideoSender" << ": "
               << ",this=" << this;
  media_opt_.EnableQualityMode(qm_settings_callback_ != nullptr);
  media_opt_.Reset();
}

VideoSender::~VideoSender() {
  LOG(LS_INFO) << "webrtc::vcm::VideoSender::~VideoSender" << ": "
               << ",this=" << this;
}

int32_t VideoSender::Process() {
  if (send_stats_timer_.TimeUntilProcess() == 0) {
    send_stats_timer_.Processed();
    // Held during the callback, so SetSendStatsCallback cannot swap it while it runs.
    CriticalSectionScoped cs(process_crit_sect_.get());
    if (send_stats_callback_) {
      const uint32_t bit_rate = media_opt_.SentBitRate();
      const uint32_t frame_rate = media_opt_.SentFrameRate();
      send_stats_callback_->SendStatistics(bit_rate, frame_rate);
    }
  }
  {
    rtc::CritScope cs(&params_lock_);
    // The encoder learns a changed capture rate even without new network
    // conditions.
    const uint32_t input_frame_rate = media_opt_.InputFrameRate();
    // Only the stored copy changes; AddFrame passes it on with the next frame. If 30 is stored and
    // 24 measured, the encoder gets the old target rate with 24 frames per second. Before the
    // first SetSendConditions the target is 0 and SetEncoderParameters ignores the update.
    if (input_frame_rate != encoder_params_.input_frame_rate) {
      encoder_params_.input_frame_rate = input_frame_rate;
      encoder_params_updated_ = true;
    }
  }
  return VCM_OK;
}

// Only the statistics timer counts. The frame rate check in Process has no timer and runs as often
// as Process is called.
int64_t VideoSender::NextProcessDelayMs() {
  return send_stats_timer_.TimeUntilProcess();
}

// Selects the encoder and prepares frame dropper, frame types and media_opt_ for it. All of it
// happens under the send lock, so AddFrame does not see a half-changed setup.
int32_t VideoSender::SetSendCodec(const VideoCodecSettings* send_codec,
                                  uint32_t number_of_cores,
                                  uint32_t max_payload_size) {
  if (!send_codec)
    return VCM_PARAMETER_ERROR;
  rtc::CritScope lock(&send_crit_);
  const bool ret = codec_data_base_.SetSendCodec(
      send_codec, number_of_cores, max_payload_size, &encoded_frame_callback_);
  // Fetched before the result is checked, so that after a failure too encoder_ is what the
  // database now reports.
  encoder_ = codec_data_base_.CurrentEncoder();
  current_codec_ = *send_codec;
  if (!ret) {
    LOG(LS_ERROR) << "Failed to initialize set encoder with payload name '"
                  << send_codec->plName << "'.";
    return VCM_CODEC_ERROR;
  }

  int num_layers = 1;
  if (send_codec->codecType == kVideoCodecVP8)
    num_layers = send_codec->codecSpecific.VP8.numberOfTemporalLayers;
  if (send_codec->codecType == kVideoCodecVP8 && num_layers > 1 &&
      send_codec->mode == kScreensharing) {
    // The screen-share layers drop frames by themselves.
    media_opt_.EnableFrameDropper(false);
  } else if (frame_dropper_enabled_) {
    // Done only if EnableFrameDropper has not turned the dropper off; the caller's choice outlives
    // a codec change.
    media_opt_.EnableFrameDropper(true);
  }
  // A fresh vector rather than a resize: the resize's out-of-line helper
  // would be exported from the library with our type in its name.
  next_frame_types_ = std::vector<FrameType>(
      std::max(static_cast<int>(send_codec->numberOfSimulcastStreams), 1),
      kVideoFrameDelta);
  // The settings hold kbit/s and media_opt_ is given bit/s: a maxBitrate of 2000 goes in as
  // 2,000,000.
  media_opt_.SetEncodingParameters(
      send_codec->codecType, send_codec->maxBitrate * 1000,
      send_codec->startBitrate * 1000, send_codec->width, send_codec->height,
      send_codec->maxFramerate, num_layers, max_payload_size);
  return VCM_OK;
}

const VideoCodecSettings& VideoSender::GetSendCodec() const {
  return current_codec_;
}

int32_t VideoSender::SendCodec(VideoCodecSettings* current_send_codec) const {
  if (!current_send_codec)
    return VCM_PARAMETER_ERROR;
  rtc::CritScope lock(&send_crit_);
  return codec_data_base_.SendCodec(current_send_codec) ? VCM_OK
                                                        : VCM_GENERAL_ERROR;
}

VideoCodecType VideoSender::SendCodec() const {
  rtc::CritScope lock(&send_crit_);
  return codec_data_base_.SendCodec();
}

// Registering only makes the encoder known to the database; it is used once SetSendCodec selects
// its payload type. A null encoder removes the registration instead.
int32_t VideoSender::RegisterExternalEncoder(VideoEncoder* external_encoder,
                                             uint8_t payload_type,
                                             bool internal_source) {
  rtc::CritScope lock(&send_crit_);
  if (!external_encoder) {
    bool was_send_codec = false;
    const bool ret =
        codec_data_base_.RemoveExternalEncoder(payload_type, &was_send_codec);
    // The pointer would outlive the removed encoder. If another codec is sending, encoder_ stays
    // and sending goes on.
    if (was_send_codec)
      encoder_ = nullptr;
    return ret ? VCM_OK : VCM_GENERAL_ERROR;
  }
  codec_data_base_.RegisterExternalEncoder(external_encoder, payload_type,
                                           internal_source);
  return VCM_OK;
}

int32_t VideoSender::GetCodecConfigParameters(uint8_t* buffer, int32_t size) {
  rtc::CritScope lock(&send_crit_);
  if (!encoder_)
    return VCM_UNINITIALIZED;
  return encoder_->GetCodecConfigParameters(buffer, size);
}

// Without an encoder the output is left unwritten, so the caller has to check the result before
// using it.
int32_t VideoSender::SendBitrate(uint32_t* bit_rate) const {
  rtc::CritScope lock(&send_crit_);
  if (!encoder_)
    return VCM_UNINITIALIZED;
  *bit_rate = encoder_->CurrentBitRate();
  return VCM_OK;
}

int32_t VideoSender::SendFrameRate(uint32_t* frame_rate) const {
  rtc::CritScope lock(&send_crit_);
  if (!encoder_)
    return VCM_UNINITIALIZED;
  *frame_rate = encoder_->CurrentFrameRate();
  return VCM_OK;
}

// Computes the target rate first and takes params_lock_ only to store the result. A newer update
// replaces one not yet applied: of three calls between two frames the encoder sees the last.
int32_t VideoSender::SetSendConditions(uint32_t target_bitrate,
                                       uint8_t loss_rate,
                                       int64_t rtt) {
  const uint32_t target_rate = media_opt_.SetTargetRates(
      target_bitrate, loss_rate, rtt, protection_callback_,
      qm_settings_callback_);
  const uint32_t input_frame_rate = media_opt_.InputFrameRate();
  rtc::CritScope cs(&params_lock_);
  // Written as one set together with the flag, so AddFrame cannot pair a new rate with an old loss
  // figure.
  encoder_params_ = {target_rate, loss_rate, rtt, input_frame_rate};
  encoder_params_updated_ = true;
  return VCM_OK;
}

// Called by AddFrame with the send lock held. A target of 0 means there is nothing to apply, and
// the encoder keeps its earlier rates.
void VideoSender::SetEncoderParameters(const EncoderParameters& params) {
  if (params.target_bitrate == 0)
    return;
  uint32_t input_frame_rate = params.input_frame_rate;
  // No measured capture rate yet, so the configured maximum stands in for it.
  if (input_frame_rate == 0)
    input_frame_rate = current_codec_.maxFramerate;
  // The rates are set only if the encoder accepted loss and round trip with 0.
  if (encoder_ &&
      encoder_->SetChannelParameters(params.loss_rate, params.rtt) == 0) {
    encoder_->SetRates(params.target_bitrate, input_frame_rate);
  }
}

int32_t VideoSender::SetPayloadSink(VCMEncodedPayloadSink* sink) {
  rtc::CritScope lock(&send_crit_);
  // media_opt_ is handed over together with the sink, under the lock that AddFrame holds while
  // encoding.
  encoded_frame_callback_.SetMediaOptimization(&media_opt_);
  encoded_frame_callback_.SetPayloadSink(sink);
  return VCM_OK;
}

int32_t VideoSender::SetSendStatsCallback(VCMSendStatsCallback* send_stats) {
  CriticalSectionScoped cs(process_crit_sect_.get());
  send_stats_callback_ = send_stats;
  return VCM_OK;
}

int32_t VideoSender::SetProtectionCallback(VCMProtectionCallback* protection) {
  protection_callback_ = protection;
  return VCM_OK;
}

// Translates the module's methods into those of media_opt_; kProtectionNack and
// kProtectionNackSender mean the same on this side.
void VideoSender::SetProtection(VCMProtectionMethodEnum method, bool enable) {
  rtc::CritScope lock(&send_crit_);
  switch (method) {
    case kProtectionNone:
      media_opt_.EnableProtectionMethod(enable, kProtNone);
      break;
    case kProtectionNack:
    case kProtectionNackSender:
      media_opt_.EnableProtectionMethod(enable, kProtNack);
      break;
    case kProtectionFEC:
      media_opt_.EnableProtectionMethod(enable, kProtFec);
      break;
    case kProtectionNackFEC:
      media_opt_.EnableProtectionMethod(enable, kProtNackFec);
      break;
    default:
      // The receive side's methods.
      break;
  }
}

// Applies waiting parameters, then lets the frame pass the dropper, the size check and a
// conversion if needed, and encodes it. A dropped frame returns VCM_OK, so success does not mean
// that an image was produced.
int32_t VideoSender::AddFrame(const VideoFrame& video_frame,
                              const ContentMetrics* content_metrics,
                              const CodecFrameInfo* codec_frame_info) {
  EncoderParameters params;
  bool updated;
  {
    // Copy and clearing belong in one scope: an update arriving afterwards sets the flag again and
    // is picked up by the next frame. The lock is released before encoding, so SetSendConditions
    // need not wait for it.
    rtc::CritScope lock(&params_lock_);
    params = encoder_params_;
    updated = encoder_params_updated_;
    encoder_params_updated_ = false;
  }
  rtc::CritScope lock(&send_crit_);
  if (updated)
    SetEncoderParameters(params);
  if (!encoder_)
    return VCM_UNINITIALIZED;
  if (next_frame_types_[0] == kEmptyFrame)
    return VCM_OK;
  // Leaves next_frame_types_ alone, so a key frame asked for is still due with the next frame that
  // gets through.
  if (media_opt_.DropFrame()) {
    encoder_->NotifyFrameDropped();
    return VCM_OK;
  }
  media_opt_.UpdateContentData(content_metrics);
  // Frames are not scaled here: after SetSendCodec with 64x48 a frame of any other size is
  // refused.
  if (video_frame.width() != current_codec_.width ||
      video_frame.height() != current_codec_.height) {
    LOG(LS_ERROR) << "Incoming frame doesn't match set resolution. Dropping.";
    return VCM_PARAMETER_ERROR;
  }
  // The caller's frame is const, so a local one is used that the conversion below can replace.
  VideoFrame converted_frame = video_frame;
  if (converted_frame.native_handle() && !encoder_->SupportsNativeFrames()) {
    converted_frame = video_frame.ConvertNativeToI420Frame();
    if (converted_frame.IsZeroSize()) {
      // Nothing to encode: the frame counts as dropped.
      LOG(LS_ERROR) << "Frame conversion failed, dropping frame.";
      encoder_->NotifyFrameDropped();
      return VCM_PARAMETER_ERROR;
    }
  }
  const int32_t ret =
      encoder_->Encode(converted_frame, codec_frame_info, next_frame_types_);
  // Returns before the types are reset, so a key frame request survives a failed encode and is
  // repeated with the next frame.
  if (ret < 0) {
    LOG(LS_ERROR) << "Failed to encode frame. Error code: " << ret;
    return ret;
  }
  // The requests have been handed to the encoder; without this each following frame would be asked
  // for as a key frame again.
  for (FrameType& type : next_frame_types_)
    type = kVideoFrameDelta;
  return VCM_OK;
}

// Marks one stream for a key frame, which AddFrame asks for with the next frame it encodes. An
// index that is negative or beyond the configured streams returns -1 and changes nothing.
int32_t VideoSender::RequestIntraFrame(int stream_index) {
  rtc::CritScope lock(&send_crit_);
  if (stream_index < 0 ||
      static_cast<size_t>(stream_index) >= next_frame_types_.size()) {
    return -1;
  }
  next_frame_types_[stream_index] = kVideoFrameKey;
  if (encoder_ && encoder_->HasInternalSource()) {
    // The encoder captures by itself: ask it now.
    if (encoder_->RequestFrame(next_frame_types_) == 0)
      next_frame_types_[stream_index] = kVideoFrameDelta;
  }
  return VCM_OK;
}

int32_t VideoSender::EnableFrameDropper(bool enable) {
  LOG(LS_INFO) << this << ": " << "webrtc::vcm::VideoSender::EnableFrameDropper"
               << ": " << ",enable=" << enable;
  rtc::CritScope lock(&send_crit_);
  // Remembered for SetSendCodec, which sets the dropper anew for each codec.
  frame_dropper_enabled_ = enable;
  media_opt_.EnableFrameDropper(enable);
  return VCM_OK;
}

void VideoSender::SentFrameCounts(FrameCounts* frame_counts) const {
  media_opt_.SentFrameCount(frame_counts);
}

// Derives the limits from the current codec's minimum rate, or from that of the first simulcast
// stream, so SetSendCodec has to come first. A minimum of 30 kbit/s gives a threshold of 30,000
// and a window of 10,000, as a tenth would be only 3,000; 200 kbit/s gives 200,000 and 20,000.
void VideoSender::SuspendBelowMinBitrate() {
  int threshold_bps;
  if (current_codec_.numberOfSimulcastStreams == 0)
    threshold_bps = current_codec_.minBitrate * 1000;
  else
    threshold_bps = current_codec_.simulcastStream[0].minBitrate * 1000;
  // Resume only 10 % above the threshold, but at least 10 kbit/s above.
  const int window_bps = std::max(threshold_bps / 10, 10000);
  LOG(LS_INFO) << this << ": "
               << "webrtc::vcm::VideoSender::SuspendBelowMinBitrate" << ": "
               << "threshold_bps:" << threshold_bps
               << ",window_bps:" << window_bps;
  media_opt_.SuspendBelowMinBitrate(threshold_bps, window_bps);
}

bool VideoSender::IsSuspended() const {
  rtc::CritScope lock(&send_crit_);
  return media_opt_.IsVideoSuspended();
}

}  // namespace vcm
}  // namespace webrtc
