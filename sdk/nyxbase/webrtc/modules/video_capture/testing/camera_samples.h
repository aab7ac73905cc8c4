#pragma once

// For tests: raw camera samples of a known picture in every layout the
// capture module takes, made from the frame generator's frame |number|.

#include <stdint.h>

#include <vector>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {
namespace test {

// The picture the samples of this size and number show, as I420.
VideoFrame CameraPicture(int width, int height, uint16_t number);

// One sample of |type| (kYUY2, kUYVY, kI420, kRGB24 bottom-up, kMJPG at
// quality 90). Empty for other types.
std::vector<uint8_t> CameraSample(VideoType type,
                                  int width,
                                  int height,
                                  uint16_t number);

}  // namespace test
}  // namespace webrtc
