/*
 * Wraps each encoded image in an EncodedFrame and delivers it to the observer under the lock that
 * set_observer also takes; the answer is 0 with or without an observer.
 */
#include "webrtc/video/encoded_frame_callback_adapter.h"

namespace webrtc {
namespace internal {

FrameType EncodedFrameCallbackAdapter::ConvertFrameType(EncodedFrameType type) {
  switch (type) {
    case kKeyFrame:
      return kVideoFrameKey;
    case kSkipFrame:
      return kEmptyFrame;
    // Any type other than key and skip is reported as a delta frame.
    default:
      return kVideoFrameDelta;
  }
}

void EncodedFrameCallbackAdapter::set_observer(EncodedFrameObserver* observer) {
  rtc::CritScope lock(&observer_cs_);
  observer_ = observer;
}

int32_t EncodedFrameCallbackAdapter::OnEncodedImage(
    const EncodedImage& encoded_image, const CodecFrameInfo* codec_frame_info,
    const RTPFragmentationHeader*) {
  rtc::CritScope lock(&observer_cs_);
  if (!observer_)
    return 0;
  // The record carries the image's buffer pointer, not a copy, so an observer that keeps the bytes
  // has to copy them.
  EncodedFrame frame(encoded_image._buffer, encoded_image._length,
                     encoded_image._encodedWidth, encoded_image._encodedHeight,
                     encoded_image.ntp_time_ms_,
                     ConvertFrameType(encoded_image._frameType),
                     codec_frame_info ? codec_frame_info->codecType
                                      : kVideoCodecUnknown);
  observer_->EncodedFrameCallback(frame);
  return 0;
}

}  // namespace internal
}  // namespace webrtc
