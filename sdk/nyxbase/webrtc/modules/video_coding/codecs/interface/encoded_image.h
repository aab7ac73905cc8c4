#pragma once

// One encoded frame as it crosses the codec interface. A plain record,
// copied by value; the buffer belongs to whoever filled it.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

class EncodedImage {
 public:
  EncodedImage();
  // Sizes, times and the rotation 0, a delta frame, not complete.
  EncodedImage(uint8_t* buffer, size_t length, size_t size);

  uint32_t _encodedWidth;
  uint32_t _encodedHeight;
  // 90 kHz.
  uint32_t _timeStamp;
  int64_t ntp_time_ms_;
  int64_t capture_time_ms_;
  EncodedFrameType _frameType;
  uint8_t* _buffer;
  // Bytes in use, and the buffer's capacity.
  size_t _length;
  size_t _size;
  bool _completeFrame;
  // Of the captured frame, carried through to the decoded one.
  VideoRotation rotation_;
};

}  // namespace webrtc
