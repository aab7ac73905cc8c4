#pragma once

// Where the capture input hands frames: the encoder pipeline's entry for
// raw frames, and its packetisation entry for frames encoded elsewhere.

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"

namespace webrtc {

class ViEFrameSink : public VCMEncodedPayloadSink {
 public:
  virtual void DeliverFrame(VideoFrame video_frame) = 0;

 protected:
  ~ViEFrameSink() override {}
};

}  // namespace webrtc
