#pragma once

// The raw "codec" of type I420: each frame's three planes packed behind a
// four-byte size header (width and height, 16-bit big-endian). Every
// image is a key frame.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

class I420Encoder : public VideoEncoder {
 public:
  I420Encoder();
  ~I420Encoder() override;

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
  int32_t GetCodecConfigParameters(uint8_t* buffer, int32_t size) override;

 private:
  // Grows the output buffer to |size| bytes exactly; false when memory is
  // short.
  bool Allocate(size_t size);

  bool inited_;
  EncodedImage encoded_image_;
  std::unique_ptr<uint8_t[]> buffer_;
  EncodedImageCallback* encoded_complete_callback_;
};

class I420Decoder : public VideoDecoder {
 public:
  // Bytes of the size header in front of the planes.
  static constexpr size_t kHeaderSize = 4;

  I420Decoder();
  ~I420Decoder() override;

  int32_t InitDecode(const VideoCodecSettings* codec_settings,
                     int32_t number_of_cores) override;
  // The header is checked against the image before any plane is read.
  int32_t Decode(const EncodedImage& input_image,
                 bool missing_frames,
                 const RTPFragmentationHeader* fragmentation,
                 const CodecFrameInfo* codec_frame_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodedImageCallback(DecodedImageCallback* callback) override;
  int32_t Release() override;
  int32_t Reset() override;

 private:
  VideoFrame decoded_image_;
  int width_;
  int height_;
  bool inited_;
  DecodedImageCallback* decode_complete_callback_;
};

}  // namespace webrtc
