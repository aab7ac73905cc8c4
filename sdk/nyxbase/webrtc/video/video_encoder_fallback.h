#pragma once

// Wraps an encoder an application supplies and encodes with the built-in
// software encoder of the same format while the supplied one cannot be
// initialised; the next InitEncode it passes ends the fallback. No lock:
// one thread at a time.

#include <memory>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

VideoEncoder::EncoderType EncoderTypeOf(VideoCodecType codec_type);

class VideoEncoderSoftwareFallbackWrapper : public VideoEncoder {
 public:
  // |encoder| is not owned.
  VideoEncoderSoftwareFallbackWrapper(VideoCodecType codec_type,
                                      VideoEncoder* encoder);
  ~VideoEncoderSoftwareFallbackWrapper() override;

  int32_t InitEncode(const VideoCodecSettings* codec_settings,
                     int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodedImageCallback(EncodedImageCallback* callback) override;
  int32_t Release() override;
  int32_t Encode(const VideoFrame& frame,
                 const CodecFrameInfo* codec_frame_info,
                 const std::vector<EncodedFrameType>* frame_types) override;
  int32_t SetChannelConditions(uint32_t packet_loss, int64_t rtt) override;
  int32_t SetRates(uint32_t bitrate, uint32_t framerate) override;
  void NotifyFrameDropped() override;
  bool SupportsNativeFrames() const override;

  bool falling_back() const { return fallback_encoder_ != nullptr; }

 private:
  const EncoderType encoder_type_;
  VideoEncoder* const encoder_;
  std::unique_ptr<VideoEncoder> fallback_encoder_;
  EncodedImageCallback* callback_;
};

}  // namespace webrtc
