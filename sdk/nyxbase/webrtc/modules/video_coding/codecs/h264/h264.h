#pragma once

// Creation of the H.264 codec pair over OpenH264.

#include <memory>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

class H264Encoder : public VideoEncoder {
 public:
  // A new, uninitialised encoder.
  static H264Encoder* Create();
  ~H264Encoder() override {}
};

class H264Decoder : public VideoDecoder {
 public:
  // A new, uninitialised decoder.
  static H264Decoder* Create();
  ~H264Decoder() override {}
};

}  // namespace webrtc
