/*
 * Passes settings, rates and frames to an encoder and turns its output into RTP video headers.
 * Encode hands the frame's rotation to the callback and calls the encoder; the encoder reports the
 * image to OnEncodedImage, which fills the header, sends it to the sink and then informs media
 * optimisation. InitEncode ends in SetRates, so the encoder gets its first rates there.
 * rates_lock_ guards the stored rates and the callback pointer, and is released before calls into
 * the encoder.
 */
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"

#include <stdlib.h>
#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/main/source/media_optimization.h"

namespace webrtc {

EncodedFrameType ToEncodedFrameType(FrameType type) {
  return type == kVideoFrameKey ? kKeyFrame : kDeltaFrame;
}

// Not a full inverse of ToEncodedFrameType: an empty frame maps to delta there, while skip maps to
// empty here.
FrameType ToPacketFrameType(EncodedFrameType type) {
  switch (type) {
    case kKeyFrame:
      return kVideoFrameKey;
    case kSkipFrame:
      return kEmptyFrame;
    default:
      return kVideoFrameDelta;
  }
}

namespace {

// Expects a zeroed header, since it sets just the fields its codec has. For a codec not listed the
// header stays untouched and its codec reads as kRtpVideoNone.
void FillRtpVideoHeader(const CodecFrameInfo& info, RtpVideoHeader* rtp) {
  switch (info.codecType) {
    case kVideoCodecVP8: {
      const CodecFrameInfoVP8& vp8 = info.codecSpecific.VP8;
      rtp->codec = kRtpVideoVp8;
      // Puts the VP8 fields at their defaults, so it has to come before the assignments below or
      // it would overwrite them.
      rtp->codecHeader.VP8.InitRtpVideoHeaderVp8();
      rtp->codecHeader.VP8.pictureId = vp8.picture_id;
      rtp->codecHeader.VP8.nonReference = vp8.non_reference;
      rtp->codecHeader.VP8.temporalIdx = vp8.temporal_idx;
      rtp->codecHeader.VP8.layerSync = vp8.layer_sync;
      rtp->codecHeader.VP8.tl0PicIdx = static_cast<int16_t>(vp8.tl0_pic_idx);
      rtp->codecHeader.VP8.keyIdx = vp8.key_idx;  // sign-extends -1
      rtp->simulcastIdx = vp8.simulcast_idx;
      break;
    }
    case kVideoCodecH264: {
      const CodecFrameInfoH264& h264 = info.codecSpecific.H264;
      rtp->codec = kRtpVideoH264;
      // The SDK's layer bytes, written by the sender into the layer header
      // extension.
      rtp->codecHeader.H264.has_temporal_layer = h264.svc_layer != 0;
      rtp->codecHeader.H264.temporal_layer_id = h264.temporal_layer;
      rtp->codecHeader.H264.has_spatial_layer = h264.spatial_svc != 0;
      rtp->codecHeader.H264.spatial_layer_id = h264.spatial_layer;
      break;
    }
    // H.265 has no codec fields to fill here; its part of the header stays zero.
    case kVideoCodecH265:
      rtp->codec = kRtpVideoH265;
      break;
    case kVideoCodecGeneric:
      rtp->codec = kRtpVideoGeneric;
      rtp->simulcastIdx = info.codecSpecific.VP8.simulcast_idx;
      break;
    default:
      break;
  }
}

}  // namespace

VCMEncodeCompleteCallback::VCMEncodeCompleteCallback(
    EncodedImageCallback* post_encode_observer)
    : sink_(nullptr),
      media_opt_(nullptr),
      payload_type_(0),
      internal_source_(false),
      rotation_(0),
      post_encode_observer_(post_encode_observer) {}

VCMEncodeCompleteCallback::~VCMEncodeCompleteCallback() {}

// Returns -7 without a sink, the sink's own negative result when sending fails, 1 to ask an
// encoder with an internal source to skip its next frame, and 0 otherwise. The observer is called
// before the sink is checked, so it sees images that are not sent, and it gets neither codec
// information nor fragmentation.
int32_t VCMEncodeCompleteCallback::OnEncodedImage(
    const EncodedImage& encoded_image,
    const CodecFrameInfo* codec_frame_info,
    const RTPFragmentationHeader* fragmentation) {
  post_encode_observer_->OnEncodedImage(encoded_image, nullptr, nullptr);
  if (!sink_)
    return -7;

  RtpVideoHeader rtp_video_header;
  // Needed because FillRtpVideoHeader may set few fields or not be called at all; without it the
  // sink would read undefined values.
  memset(&rtp_video_header, 0, sizeof(rtp_video_header));
  if (codec_frame_info)
    FillRtpVideoHeader(*codec_frame_info, &rtp_video_header);
  // The encoder's output does not supply the rotation here. VCMGenericEncoder::Encode stored it
  // through SetRotation before it called the encoder.
  rtp_video_header.rotation = rotation_;

  // The sink takes the fragmentation by reference, so a missing one is replaced by an empty
  // object.
  RTPFragmentationHeader empty;
  const int32_t ret =
      sink_->SendData(payload_type_, encoded_image,
                      fragmentation ? *fragmentation : empty, &rtp_video_header);
  if (ret < 0)
    return ret;

  // Reached after a successful send, so unsent images do not count towards the rate. The image is
  // accounted before DropFrame is asked, so the answer can take it into account.
  if (media_opt_) {
    media_opt_->AccountEncodedImage(encoded_image);
    // An encoder that captures by itself learns here whether to skip the
    // next frame.
    if (internal_source_)
      return media_opt_->DropFrame() ? 1 : 0;
  }
  return 0;
}

// Neither pointer is owned. The encoder must not be null; the rate observer may be.
VCMGenericEncoder::VCMGenericEncoder(VideoEncoder* encoder,
                                     VCMEncoderRateObserver* rate_observer,
                                     bool internal_source)
    : encoder_(encoder),
      rate_observer_(rate_observer),
      callback_(nullptr),
      bit_rate_(0),
      frame_rate_(0),
      internal_source_(internal_source),
      rotation_(0),
      is_screenshare_(false) {}

VCMGenericEncoder::~VCMGenericEncoder() {}

// Besides releasing the encoder it forgets the rates and the callback. CurrentBitRate and
// CurrentFrameRate then return 0, and the callback must be set again before Encode can pass a
// rotation on.
int32_t VCMGenericEncoder::Release() {
  {
    rtc::CritScope lock(&rates_lock_);
    bit_rate_ = 0;
    frame_rate_ = 0;
    callback_ = nullptr;
  }
  return encoder_->Release();
}

int32_t VCMGenericEncoder::InitEncode(const VideoCodecSettings* settings,
                                      int32_t number_of_cores,
                                      size_t max_payload_size) {
  uint32_t bit_rate;
  uint32_t frame_rate;
  {
    rtc::CritScope lock(&rates_lock_);
    // The start rate is multiplied by 1024, while SetRates divides by 1000. A setting of 300 is
    // stored as 307200 bit/s and reaches the encoder as 307 kbit/s.
    bit_rate_ = settings->startBitrate * 1024;
    frame_rate_ = settings->maxFramerate;
    // Copied out under the lock so that the SetRates call below can use them after the lock is
    // released.
    bit_rate = bit_rate_;
    frame_rate = frame_rate_;
  }
  LOG(LS_INFO) << this << ": " << "webrtc::VCMGenericEncoder::InitEncode"
               << ": " << "inst:" << settings->codecType << ","
               << static_cast<int>(settings->plType) << "," << settings->width
               << " x " << settings->height << ","
               << static_cast<int>(settings->maxFramerate) << ",bps:"
               << settings->minBitrate << "-" << settings->maxBitrate << "-"
               << settings->startBitrate << "-" << settings->targetBitrate
               << "," << settings->qpMax;
  is_screenshare_ = settings->mode == kScreensharing;
  // Any nonzero result counts as failure here, whereas SetRates treats just negative ones so. The
  // rates are not sent to an encoder that failed to start.
  if (encoder_->InitEncode(settings, number_of_cores, max_payload_size) != 0) {
    LOG(LS_ERROR) << this << ": " << "webrtc::VCMGenericEncoder::InitEncode"
                  << ": "
                  << "Failed to initialize the encoder associated with "
                     "payload name: "
                  << settings->plName;
    return -1;
  }
  // The stored rates already equal these, so the change is 0 and the call logs at verbose level,
  // but the encoder and the rate observer are still told.
  SetRates(bit_rate, frame_rate);
  return 0;
}

// The encoder is asked first and the new rates are stored after it accepts them. On a negative
// result the old ones stay and the observer hears nothing.
int32_t VCMGenericEncoder::SetRates(uint32_t new_bit_rate, uint32_t frame_rate) {
  // Rounds to the nearest kbit/s: 499499 gives 499 and 499500 gives 500.
  const uint32_t target_kbps = (new_bit_rate + 500) / 1000;
  const int32_t ret = encoder_->SetRates(target_kbps, frame_rate);
  if (ret < 0) {
    LOG(LS_WARNING) << this << ": " << "webrtc::VCMGenericEncoder::SetRates"
                    << ": " << "failed. target:" << target_kbps
                    << ",frameRate=" << frame_rate << ",ret=" << ret;
    return ret;
  }
  uint32_t old_bit_rate, old_frame_rate;
  {
    rtc::CritScope lock(&rates_lock_);
    old_bit_rate = bit_rate_;
    old_frame_rate = frame_rate_;
  }
  // Both values are widened to signed 64 bits first; a falling rate would wrap round in unsigned
  // arithmetic and look like a huge rise.
  const int64_t change =
      static_cast<int64_t>(new_bit_rate) - static_cast<int64_t>(old_bit_rate);
  // Changes up to 10000 bit/s either way log at verbose level, which keeps small steady
  // adjustments out of the info log. From 102400 to 111400 is 9000 and stays verbose; from there
  // to 121401 is 10001 and logs as info.
  if (llabs(change) <= 10000) {
    LOG(LS_VERBOSE) << this << ": " << "webrtc::VCMGenericEncoder::SetRates"
                    << ": " << "target:" << target_kbps << " " << frame_rate;
  } else {
    LOG(LS_INFO) << this << ": " << "webrtc::VCMGenericEncoder::SetRates"
                 << ": " << "new:" << target_kbps << " " << frame_rate
                 << " old:" << old_bit_rate / 1000 << " " << old_frame_rate;
  }
  {
    rtc::CritScope lock(&rates_lock_);
    bit_rate_ = new_bit_rate;
    frame_rate_ = frame_rate;
  }
  // The observer gets the exact bit/s, not the rounded kbit/s, and is called without the lock, so
  // it may read the current rates.
  if (rate_observer_)
    rate_observer_->OnRatesChanged(new_bit_rate, frame_rate);
  return 0;
}

int32_t VCMGenericEncoder::SetChannelParameters(uint8_t packet_loss,
                                                int64_t rtt) {
  return encoder_->SetChannelConditions(packet_loss, rtt);
}

// The caller's frame types are converted one for one, keeping their order and number.
int32_t VCMGenericEncoder::Encode(const VideoFrame& input_frame,
                                  const CodecFrameInfo* codec_frame_info,
                                  const std::vector<FrameType>& frame_types) {
  std::vector<EncodedFrameType> video_frame_types(frame_types.size(),
                                                  kDeltaFrame);
  for (size_t i = 0; i < frame_types.size(); ++i)
    video_frame_types[i] = ToEncodedFrameType(frame_types[i]);

  // Must be done before the encoder runs, because the image may come back through the callback
  // during the call and its header needs this frame's rotation.
  rotation_ = input_frame.rotation();
  {
    rtc::CritScope lock(&rates_lock_);
    if (callback_)
      callback_->SetRotation(rotation_);
  }
  int32_t result =
      encoder_->Encode(input_frame, codec_frame_info, &video_frame_types);
  // Tries again once, and the second result is returned whatever it is. In other modes the
  // overshoot code goes straight to the caller.
  if (is_screenshare_ && result == kCodecTargetBitrateOvershoot) {
    // The screen-share layers dropped the frame to keep the rate; the
    // second attempt goes through at the lower quality.
    result = encoder_->Encode(input_frame, codec_frame_info, &video_frame_types);
  }
  return result;
}

// Sends an empty picture with no codec information, so the frame types are what the encoder has to
// go by. The rotation is left as it was and there is no second attempt.
int32_t VCMGenericEncoder::RequestFrame(const std::vector<FrameType>& frame_types) {
  std::vector<EncodedFrameType> video_frame_types(frame_types.size(),
                                                  kDeltaFrame);
  for (size_t i = 0; i < frame_types.size(); ++i)
    video_frame_types[i] = ToEncodedFrameType(frame_types[i]);
  VideoFrame image;
  return encoder_->Encode(image, nullptr, &video_frame_types);
}

uint32_t VCMGenericEncoder::CurrentBitRate() const {
  rtc::CritScope lock(&rates_lock_);
  return bit_rate_;
}

uint32_t VCMGenericEncoder::CurrentFrameRate() const {
  rtc::CritScope lock(&rates_lock_);
  return frame_rate_;
}

int32_t VCMGenericEncoder::EnablePeriodicKeyFrames(bool enable) {
  return encoder_->EnablePeriodicKeyFrames(enable);
}

int32_t VCMGenericEncoder::GetCodecConfigParameters(uint8_t* buffer,
                                                    int32_t size) {
  return encoder_->GetCodecConfigParameters(buffer, size);
}

void VCMGenericEncoder::NotifyFrameDropped() {
  encoder_->NotifyFrameDropped();
}

bool VCMGenericEncoder::SupportsNativeFrames() const {
  return encoder_->SupportsNativeFrames();
}

// The callback is dereferenced at once and must not be null. It learns here whether the source is
// internal, which decides whether OnEncodedImage may return 1.
int32_t VCMGenericEncoder::SetEncodeCompleteCallback(
    VCMEncodeCompleteCallback* callback) {
  callback->SetInternalSource(internal_source_);
  {
    rtc::CritScope lock(&rates_lock_);
    callback_ = callback;
  }
  return encoder_->RegisterEncodedImageCallback(callback);
}

}  // namespace webrtc
