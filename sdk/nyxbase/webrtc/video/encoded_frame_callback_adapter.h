#pragma once

// Hands the encoded images of a stream (after the encoder, or before the
// decoder) to the application's encoded-frame observer as plain records.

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

  void set_observer(EncodedFrameObserver* observer) { observer_ = observer; }
  // Whether frames go on to the decoder after the observer saw them.
  uint8_t decode() const { return decode_; }
  void set_decode(uint8_t decode) { decode_ = decode; }

 private:
  EncodedFrameObserver* observer_;
  uint8_t decode_;
};

}  // namespace internal
}  // namespace webrtc
