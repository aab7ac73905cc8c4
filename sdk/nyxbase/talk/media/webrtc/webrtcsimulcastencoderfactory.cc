/*
 * Routes encoder requests by codec type: VP8 requests get a new simulcast adapter, which draws its
 * own encoders from the wrapped factory through EncoderFactoryAdapter, and other types go straight
 * to that factory. Encoders of the second kind are recorded in non_simulcast_encoders_, and that
 * list alone decides in DestroyVideoEncoder whether an encoder goes back to the wrapped factory or
 * is deleted here. The wrapped factory must outlive this object and its adapters.
 */
#include "talk/media/webrtc/webrtcsimulcastencoderfactory.h"

#include <algorithm>

#include "webrtc/modules/video_coding/codecs/vp8/simulcast_encoder_adapter.h"

namespace cricket {

namespace {

// Lends the application's VP8 encoders to the simulcast adapter.
class EncoderFactoryAdapter : public webrtc::VideoEncoderFactory {
 public:
  explicit EncoderFactoryAdapter(WebRtcVideoEncoderFactory* factory)
      : factory_(factory) {}
  webrtc::VideoEncoder* Create() override {
    return factory_->CreateVideoEncoder(webrtc::kVideoCodecVP8);
  }
  void Destroy(webrtc::VideoEncoder* encoder) override {
    factory_->DestroyVideoEncoder(encoder);
  }

 private:
  WebRtcVideoEncoderFactory* const factory_;
};

}  // namespace

WebRtcSimulcastEncoderFactory::WebRtcSimulcastEncoderFactory(
    WebRtcVideoEncoderFactory* factory)
    : factory_(factory) {}

WebRtcSimulcastEncoderFactory::~WebRtcSimulcastEncoderFactory() {}

bool WebRtcSimulcastEncoderFactory::UseSimulcastEncoderFactory(
    const std::vector<VideoCodec>& codecs) {
  for (const VideoCodec& codec : codecs) {
    if (codec.type == webrtc::kVideoCodecVP8)
      return true;
  }
  return false;
}

webrtc::VideoEncoder* WebRtcSimulcastEncoderFactory::CreateVideoEncoder(
    webrtc::VideoCodecType type) {
  if (type == webrtc::kVideoCodecVP8) {
    return new webrtc::SimulcastEncoderAdapter(
        new EncoderFactoryAdapter(factory_));
  }
  webrtc::VideoEncoder* encoder = factory_->CreateVideoEncoder(type);
  // Null is not recorded, so a later destroy of null finds no entry and ends in a delete that does
  // nothing.
  if (encoder)
    non_simulcast_encoders_.push_back(encoder);
  return encoder;
}

const std::vector<WebRtcVideoEncoderFactory::VideoCodec>&
WebRtcSimulcastEncoderFactory::codecs() const {
  return factory_->codecs();
}

bool WebRtcSimulcastEncoderFactory::EncoderTypeHasInternalSource(
    webrtc::VideoCodecType type) const {
  return factory_->EncoderTypeHasInternalSource(type);
}

void WebRtcSimulcastEncoderFactory::DestroyVideoEncoder(
    webrtc::VideoEncoder* encoder) {
  auto it = std::find(non_simulcast_encoders_.begin(),
                      non_simulcast_encoders_.end(), encoder);
  if (it != non_simulcast_encoders_.end()) {
    // The entry goes first: an adapter allocated later at the same address would otherwise be
    // mistaken for an application encoder.
    non_simulcast_encoders_.erase(it);
    factory_->DestroyVideoEncoder(encoder);
    return;
  }
  // A simulcast adapter of ours; it hands its encoders back itself.
  delete encoder;
}

}  // namespace cricket
