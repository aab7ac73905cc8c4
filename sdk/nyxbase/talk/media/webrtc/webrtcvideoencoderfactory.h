#pragma once

// The application's own video encoders and decoders, which the video
// engine prefers to its built-in ones.

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/common_types.h"

namespace webrtc {
class VideoDecoder;
class VideoEncoder;
}  // namespace webrtc

namespace cricket {

class WebRtcVideoEncoderFactory {
 public:
  struct VideoCodec {
    VideoCodec(webrtc::VideoCodecType t, const std::string& nm, int w, int h,
               int fr)
        : type(t), name(nm), max_width(w), max_height(h), max_fps(fr) {}
    webrtc::VideoCodecType type;
    std::string name;
    int32_t max_width;
    int32_t max_height;
    int32_t max_fps;
  };

  virtual ~WebRtcVideoEncoderFactory() {}
  // Owned by the factory; null when it has none of that type.
  virtual webrtc::VideoEncoder* CreateVideoEncoder(
      webrtc::VideoCodecType type) = 0;
  virtual const std::vector<VideoCodec>& codecs() const = 0;
  virtual bool EncoderTypeHasInternalSource(webrtc::VideoCodecType /*type*/) const {
    return false;
  }
  virtual void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) = 0;
  // Not called by the engine.
  virtual bool SupportsNativeTextures() const = 0;
};

class WebRtcVideoDecoderFactory {
 public:
  // Owned by the factory; null when it has none of that type.
  virtual webrtc::VideoDecoder* CreateVideoDecoder(
      webrtc::VideoCodecType type) = 0;
  virtual ~WebRtcVideoDecoderFactory() {}
  virtual void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) = 0;
  // Whether the decoders of |type| run on hardware; the SDK prefers such
  // streams when it subscribes.
  virtual bool IsHardwareSupported(webrtc::VideoCodecType /*type*/) const {
    return false;
  }
};

}  // namespace cricket
