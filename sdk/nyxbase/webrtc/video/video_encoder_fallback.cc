/*
 * Routes encoder calls to one of two encoders: the supplied one, or a built-in one held in
 * fallback_encoder_, whose being non-null is what selects it. InitEncode alone makes or drops that
 * fallback. Encode, Release, NotifyFrameDropped and SupportsNativeFrames go to the selected
 * encoder only, while the callback, the rates and the channel conditions go to both.
 */
#include "webrtc/video/video_encoder_fallback.h"

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9.h"

namespace webrtc {

// The caller owns the result; InitEncode below puts it in a unique_ptr. A type without a built-in
// encoder gives null, which callers have to check.
VideoEncoder* VideoEncoder::Create(EncoderType codec_type) {
  switch (codec_type) {
    case kH264:
      return H264Encoder::Create();
    case kH265:
      return H265Encoder::Create();
    case kVp8:
      return VP8Encoder::Create();
    case kVp9:
      return VP9Encoder::Create();
    default:
      return nullptr;
  }
}

VideoEncoder::EncoderType EncoderTypeOf(VideoCodecType codec_type) {
  switch (codec_type) {
    case kVideoCodecVP8:
      return VideoEncoder::kVp8;
    case kVideoCodecVP9:
      return VideoEncoder::kVp9;
    case kVideoCodecH264:
      return VideoEncoder::kH264;
    case kVideoCodecH265:
      return VideoEncoder::kH265;
    default:
      return VideoEncoder::kUnsupportedCodec;
  }
}

// The fallback's format is fixed here and is not taken from the settings InitEncode gets later.
// |encoder| must not be null and must outlive the wrapper, as the methods use it unchecked.
VideoEncoderSoftwareFallbackWrapper::VideoEncoderSoftwareFallbackWrapper(
    VideoCodecType codec_type,
    VideoEncoder* encoder)
    : encoder_type_(EncoderTypeOf(codec_type)),
      encoder_(encoder),
      callback_(nullptr) {}

VideoEncoderSoftwareFallbackWrapper::~VideoEncoderSoftwareFallbackWrapper() {}

int32_t VideoEncoderSoftwareFallbackWrapper::InitEncode(
    const VideoCodecSettings* codec_settings,
    int32_t number_of_cores,
    size_t max_payload_size) {
  // The supplied encoder is tried first on every call, even during a fallback, which is how a
  // later success can end one.
  const int32_t ret =
      encoder_->InitEncode(codec_settings, number_of_cores, max_payload_size);
  // Two cases share this exit: success, and a failure in a format that has no built-in encoder,
  // whose error then goes to the caller.
  if (ret == kCodecOk || encoder_type_ == kUnsupportedCodec) {
    fallback_encoder_.reset();
    if (callback_)
      encoder_->RegisterEncodedImageCallback(callback_);
    return ret;
  }
  LOG(LS_WARNING) << "Encoder falling back to software encoding.";
  fallback_encoder_.reset(VideoEncoder::Create(encoder_type_));
  if (!fallback_encoder_ ||
      fallback_encoder_->InitEncode(codec_settings, number_of_cores,
                                    max_payload_size) != kCodecOk) {
    LOG(LS_ERROR) << "Failed to initialize software-encoder fallback.";
    fallback_encoder_.reset();
    // The caller gets the supplied encoder's own error, not the software encoder's.
    return ret;
  }
  if (callback_)
    fallback_encoder_->RegisterEncodedImageCallback(callback_);
  return kCodecOk;
}

int32_t VideoEncoderSoftwareFallbackWrapper::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  // Kept so that a fallback made by a later InitEncode can be given it too.
  callback_ = callback;
  const int32_t ret = encoder_->RegisterEncodedImageCallback(callback);
  if (fallback_encoder_)
    return fallback_encoder_->RegisterEncodedImageCallback(callback);
  return ret;
}

int32_t VideoEncoderSoftwareFallbackWrapper::Release() {
  if (fallback_encoder_)
    return fallback_encoder_->Release();
  return encoder_->Release();
}

int32_t VideoEncoderSoftwareFallbackWrapper::Encode(
    const VideoFrame& frame,
    const CodecFrameInfo* codec_frame_info,
    const std::vector<EncodedFrameType>* frame_types) {
  if (fallback_encoder_)
    return fallback_encoder_->Encode(frame, codec_frame_info, frame_types);
  return encoder_->Encode(frame, codec_frame_info, frame_types);
}

int32_t VideoEncoderSoftwareFallbackWrapper::SetChannelConditions(
    uint32_t packet_loss,
    int64_t rtt) {
  // The supplied encoder stays informed during a fallback, but the result returned is then the
  // fallback's.
  const int32_t ret = encoder_->SetChannelConditions(packet_loss, rtt);
  if (fallback_encoder_)
    return fallback_encoder_->SetChannelConditions(packet_loss, rtt);
  return ret;
}

int32_t VideoEncoderSoftwareFallbackWrapper::SetRates(uint32_t bitrate,
                                                      uint32_t framerate) {
  const int32_t ret = encoder_->SetRates(bitrate, framerate);
  if (fallback_encoder_)
    return fallback_encoder_->SetRates(bitrate, framerate);
  return ret;
}

void VideoEncoderSoftwareFallbackWrapper::NotifyFrameDropped() {
  if (fallback_encoder_)
    fallback_encoder_->NotifyFrameDropped();
  else
    encoder_->NotifyFrameDropped();
}

bool VideoEncoderSoftwareFallbackWrapper::SupportsNativeFrames() const {
  // The answer can change with each InitEncode, so one obtained earlier may no longer hold.
  if (fallback_encoder_)
    return fallback_encoder_->SupportsNativeFrames();
  return encoder_->SupportsNativeFrames();
}

}  // namespace webrtc
