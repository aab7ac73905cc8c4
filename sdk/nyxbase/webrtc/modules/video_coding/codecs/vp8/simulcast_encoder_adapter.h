#pragma once

// A VP8 simulcast encoder made of one single-stream encoder per stream:
// each stream gets its own settings, a scaled copy of every frame and its
// share of the bit rate, is switched on and off as the rate allows, and
// marks its images with its stream index. No lock: one thread at a time.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/codecs/vp8/temporal_layers.h"

namespace webrtc {

class VideoEncoderFactory {
 public:
  virtual ~VideoEncoderFactory() {}
  virtual VideoEncoder* Create() = 0;
  virtual void Destroy(VideoEncoder* encoder) = 0;
};

// The share of |bitrate_kbps| stream |stream| gets and whether it is sent.
// A stream 0 the rate does not reach keeps its own maximum.
int SimulcastStreamShare(const VideoCodecSettings& codec,
                         int streams,
                         int stream,
                         int bitrate_kbps,
                         bool* send);

class SimulcastEncoderAdapter : public VideoEncoder {
 public:
  // Takes |factory|.
  explicit SimulcastEncoderAdapter(VideoEncoderFactory* factory);
  ~SimulcastEncoderAdapter() override;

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
  bool SupportsNativeFrames() const override { return false; }

  // From the per-stream callbacks.
  int32_t OnStreamImage(int stream_idx,
                        const EncodedImage& image,
                        const CodecFrameInfo* codec_frame_info,
                        const RTPFragmentationHeader* fragmentation);

 private:
  class StreamCallback;
  struct StreamInfo {
    VideoEncoder* encoder;
    std::unique_ptr<StreamCallback> callback;
    uint16_t width;
    uint16_t height;
    bool key_frame_request;
    bool send_stream;
  };

  std::unique_ptr<VideoEncoderFactory> factory_;
  std::unique_ptr<TemporalLayersFactory> screensharing_extra_options_;
  VideoCodecSettings codec_;
  std::vector<StreamInfo> streaminfos_;
  EncodedImageCallback* encoded_complete_callback_;
};

}  // namespace webrtc
