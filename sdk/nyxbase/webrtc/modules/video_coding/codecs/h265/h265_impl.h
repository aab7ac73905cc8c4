#pragma once

// H.265: the encoder over x265 (ultrafast, zero latency, ABR in kbit/s),
// the decoder over the OpenHEVC-style decoder of platform/hevcdec. The
// stream carries no layer ids. No locks: the owner serialises every call.

#include <stdint.h>

#include <memory>
#include <vector>

#include "hevcdec/hevcdec.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"

struct x265_api;
struct x265_param;
struct x265_encoder;
struct x265_picture;

namespace webrtc {

class H265EncoderImpl : public H265Encoder {
 public:
  H265EncoderImpl();
  ~H265EncoderImpl() override;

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

  // For tests: reconfigurations of the open encoder, and its parameters.
  int reconfigurations() const { return reconfigurations_; }
  const x265_param* param() const { return param_; }
  // Encoders of the process holding the x265 table (its clean-up waits
  // for the last).
  static int LiveEncodersForTesting();

 private:
  bool EnsureCapacity(size_t size);

  EncodedImage encoded_image_;
  std::unique_ptr<uint8_t[]> buffer_;
  EncodedImageCallback* callback_;
  VideoCodecSettings settings_;
  bool inited_;
  uint32_t current_bitrate_;
  const x265_api* api_;
  x265_param* param_;
  x265_encoder* encoder_;
  x265_picture* picture_;
  int reconfigurations_;
  RTPFragmentationHeader fragmentation_;
};

class H265DecoderImpl : public H265Decoder {
 public:
  H265DecoderImpl();
  ~H265DecoderImpl() override;

  int32_t InitDecode(const VideoCodecSettings* codec_settings,
                     int32_t number_of_cores) override;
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
  DecodedImageCallback* callback_;
  bool inited_;
  HevcDecHandle decoder_;
  HevcDecFrame output_;
  VideoCodecSettings settings_;
};

}  // namespace webrtc
