#pragma once

// Wraps the application's encoder factory when it offers VP8: VP8 becomes
// a simulcast adapter over the application's VP8 encoders; other codecs
// pass through.

#include <vector>

#include "talk/media/webrtc/webrtcvideoencoderfactory.h"

namespace cricket {

class WebRtcSimulcastEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  // |factory| is not owned.
  explicit WebRtcSimulcastEncoderFactory(WebRtcVideoEncoderFactory* factory);
  ~WebRtcSimulcastEncoderFactory() override;

  webrtc::VideoEncoder* CreateVideoEncoder(
      webrtc::VideoCodecType type) override;
  const std::vector<VideoCodec>& codecs() const override;
  bool EncoderTypeHasInternalSource(webrtc::VideoCodecType type) const override;
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override;
  bool SupportsNativeTextures() const override { return false; }

  static bool UseSimulcastEncoderFactory(
      const std::vector<VideoCodec>& codecs);

 private:
  WebRtcVideoEncoderFactory* const factory_;
  // The application's encoders handed out unwrapped.
  std::vector<webrtc::VideoEncoder*> non_simulcast_encoders_;
};

}  // namespace cricket
