#pragma once

// Hands the encoded images of a stream (after the encoder, or before the
// decoder) to the application's encoded-frame observer as plain records.

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/video/frame_callbacks.h"

namespace webrtc {
namespace internal {

class EncodedFrameCallbackAdapter : public EncodedImageCallback {
 public:
  explicit EncodedFrameCallbackAdapter(EncodedFrameObserver* observer)
      : observer_(observer), decode_(1) {}

  int32_t OnEncodedImage(const EncodedImage& encoded_image,
                         const CodecFrameInfo* codec_frame_info,
                         const RTPFragmentationHeader* fragmentation) override;

  static FrameType ConvertFrameType(EncodedFrameType type);

  // Once this returns, the previous observer is no longer called and may be
  // destroyed: a frame being delivered to it is waited for.
  void set_observer(EncodedFrameObserver* observer);
  // Whether frames go on to the decoder after the observer saw them.
  uint8_t decode() const { return decode_; }
  void set_decode(uint8_t decode) { decode_ = decode; }

 private:
  // Held across the observer's call, so that clearing the observer on
  // another thread waits for a frame in delivery.
  rtc::CriticalSection observer_cs_;
  EncodedFrameObserver* observer_;
  uint8_t decode_;
};

}  // namespace internal
}  // namespace webrtc
