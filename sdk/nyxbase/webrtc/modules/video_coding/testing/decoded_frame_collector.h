#pragma once

// What the codec tests share on the decoding side: a callback keeping a copy
// of every decoded frame, and the numbered source frames they encode.

#include <vector>

#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {
namespace testing {

class DecodedFrameCollector : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame& frame) override {
    VideoFrame copy;
    copy.CopyFrame(frame);
    frames.push_back(copy);
    return 0;
  }
  std::vector<VideoFrame> frames;
};

// |count| frames of the generator's moving, numbered pattern.
inline std::vector<VideoFrame> GeneratedFrames(int width, int height,
                                               int count) {
  test::FrameGenerator generator(width, height);
  std::vector<VideoFrame> frames;
  for (int i = 0; i < count; ++i)
    frames.push_back(generator.NextFrame());
  return frames;
}

}  // namespace testing
}  // namespace webrtc
