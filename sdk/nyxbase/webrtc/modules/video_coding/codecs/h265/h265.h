#pragma once

// Creation of the H.265 codec pair: x265 for encoding, the OpenHEVC-style
// decoder for decoding.

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

class H265Encoder : public VideoEncoder {
 public:
  // A new, uninitialised encoder.
  static H265Encoder* Create();
  ~H265Encoder() override {}
};

class H265Decoder : public VideoDecoder {
 public:
  // A new, uninitialised decoder.
  static H265Decoder* Create();
  ~H265Decoder() override {}
};

}  // namespace webrtc
