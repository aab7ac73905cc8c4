#pragma once

// Creation of the VP8 codec pair over libvpx.

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

class VP8Encoder : public VideoEncoder {
 public:
  // A new, uninitialised encoder.
  static VP8Encoder* Create();
  ~VP8Encoder() override {}
};

class VP8Decoder : public VideoDecoder {
 public:
  // A new, uninitialised decoder.
  static VP8Decoder* Create();
  ~VP8Decoder() override {}
};

}  // namespace webrtc
