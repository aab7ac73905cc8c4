/*
 * Builds the record of one encoded frame; the default constructor delegates to the buffer one,
 * which keeps the caller's pointer without copying the bytes.
 */
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace webrtc {

EncodedImage::EncodedImage() : EncodedImage(nullptr, 0, 0) {}

EncodedImage::EncodedImage(uint8_t* buffer, size_t length, size_t size)
    : _encodedWidth(0),
      _encodedHeight(0),
      _timeStamp(0),
      ntp_time_ms_(0),
      capture_time_ms_(0),
      _frameType(kDeltaFrame),
      _buffer(buffer),
      _length(length),
      _size(size),
      _completeFrame(false),
      rotation_(kVideoRotation_0) {}

}  // namespace webrtc
