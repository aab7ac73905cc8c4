/*
 * Creates the built-in decoders by type and implements the switch between a supplied decoder and
 * its software replacement. Whether fallback_decoder_ is set is the whole state of that switch:
 * Decode fills it through InitFallbackDecoder and clears it once the supplied decoder returns
 * kCodecOk. The fallback is created in the middle of a stream, so InitDecode and
 * RegisterDecodedImageCallback store what they are given for it to be set up with later.
 */
#include "webrtc/video/video_decoder_fallback.h"

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9.h"

namespace webrtc {

VideoDecoder* VideoDecoder::Create(DecoderType codec_type) {
  switch (codec_type) {
    case kH264:
      return H264Decoder::Create();
    case kH265:
      return H265Decoder::Create();
    case kVp8:
      return VP8Decoder::Create();
    case kVp9:
      return VP9Decoder::Create();
    default:
      return nullptr;
  }
}

VideoDecoder::DecoderType DecoderTypeOf(VideoCodecType codec_type) {
  switch (codec_type) {
    case kVideoCodecVP8:
      return VideoDecoder::kVp8;
    case kVideoCodecVP9:
      return VideoDecoder::kVp9;
    case kVideoCodecH264:
      return VideoDecoder::kH264;
    case kVideoCodecH265:
      return VideoDecoder::kH265;
    default:
      return VideoDecoder::kUnsupportedCodec;
  }
}

VideoDecoderSoftwareFallbackWrapper::VideoDecoderSoftwareFallbackWrapper(
    VideoCodecType codec_type,
    VideoDecoder* decoder)
    : decoder_type_(DecoderTypeOf(codec_type)),
      decoder_(decoder),
      number_of_cores_(0),
      callback_(nullptr) {}

VideoDecoderSoftwareFallbackWrapper::~VideoDecoderSoftwareFallbackWrapper() {}

int32_t VideoDecoderSoftwareFallbackWrapper::InitDecode(
    const VideoCodecSettings* codec_settings,
    int32_t number_of_cores) {
  // A null pointer leaves the earlier copy in place, yet is still passed on to the supplied
  // decoder.
  if (codec_settings)
    codec_settings_ = *codec_settings;
  number_of_cores_ = number_of_cores;
  return decoder_->InitDecode(codec_settings, number_of_cores);
}

bool VideoDecoderSoftwareFallbackWrapper::InitFallbackDecoder() {
  // The application's decoder asked for something this build cannot give:
  // the error goes back to the caller rather than ending the process.
  if (decoder_type_ == kUnsupportedCodec) {
    LOG(LS_ERROR)
        << "Decoder requesting fallback to codec not supported in software.";
    return false;
  }
  LOG(LS_WARNING) << "Decoder falling back to software decoding.";
  fallback_decoder_.reset(VideoDecoder::Create(decoder_type_));
  // A decoder that fails to start is dropped again, so falling_back() stays false and the next
  // request makes a fresh attempt.
  if (!fallback_decoder_ ||
      fallback_decoder_->InitDecode(&codec_settings_, number_of_cores_) !=
          kCodecOk) {
    LOG(LS_ERROR) << "Failed to initialize software-decoder fallback.";
    fallback_decoder_.reset();
    return false;
  }
  // No callback may have been registered yet; a later registration reaches the fallback directly.
  if (callback_)
    fallback_decoder_->RegisterDecodedImageCallback(callback_);
  return true;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Decode(
    const EncodedImage& input_image,
    bool missing_frames,
    const RTPFragmentationHeader* fragmentation,
    const CodecFrameInfo* codec_frame_info,
    int64_t render_time_ms) {
  // Only a key frame can tell whether the application's decoder is back.
  if (fallback_decoder_ && input_image._frameType != kKeyFrame) {
    return fallback_decoder_->Decode(input_image, missing_frames,
                                     fragmentation, codec_frame_info,
                                     render_time_ms);
  }
  const int32_t ret = decoder_->Decode(input_image, missing_frames,
                                       fragmentation, codec_frame_info,
                                       render_time_ms);
  if (ret == kCodecOk) {
    // While a fallback runs, only key frames get this far, so the supplied decoder can take over
    // here without needing earlier frames.
    if (fallback_decoder_) {
      fallback_decoder_->Release();
      fallback_decoder_.reset();
    }
    return ret;
  }
  // Other errors go to the caller as they are. A running fallback is kept but does not see this
  // frame.
  if (ret != kCodecFallbackSoftware)
    return ret;
  // A fallback that already runs is reused with its decoding state. If none can be created, the
  // caller receives kCodecFallbackSoftware itself.
  if (!fallback_decoder_ && !InitFallbackDecoder())
    return ret;
  // The refused frame is decoded again in software, so the key frame that the following delta
  // frames build on is not lost.
  return fallback_decoder_->Decode(input_image, missing_frames, fragmentation,
                                   codec_frame_info, render_time_ms);
}

int32_t VideoDecoderSoftwareFallbackWrapper::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  const int32_t ret = decoder_->RegisterDecodedImageCallback(callback);
  // Both decoders get the callback, since either may deliver the next frame; the fallback's answer
  // counts while it runs.
  if (fallback_decoder_)
    return fallback_decoder_->RegisterDecodedImageCallback(callback);
  return ret;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Release() {
  // The fallback's result is dropped here and in Reset; the caller gets the supplied decoder's.
  if (fallback_decoder_)
    fallback_decoder_->Release();
  return decoder_->Release();
}

int32_t VideoDecoderSoftwareFallbackWrapper::Reset() {
  if (fallback_decoder_)
    fallback_decoder_->Reset();
  return decoder_->Reset();
}

}  // namespace webrtc
