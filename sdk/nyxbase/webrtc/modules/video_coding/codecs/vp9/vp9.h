#pragma once

// Creation of the VP9 codec pair over libvpx.

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

class VP9Encoder : public VideoEncoder {
 public:
  static VP9Encoder* Create();
  ~VP9Encoder() override {}
};

class VP9Decoder : public VideoDecoder {
 public:
  static VP9Decoder* Create();
  ~VP9Decoder() override {}
};

}  // namespace webrtc
