#pragma once

// H.264 over OpenH264: a single-spatial-layer Baseline stream that carries
// four temporal layers while the temporal-layer setting is on, with each
// frame's temporal and spatial ids handed on for the layer header
// extensions. Bit rates in kbit/s become bit/s by a factor of 1024.
//
// No locks: the owning generic encoder or decoder serialises every call.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"

class ISVCEncoder;
class ISVCDecoder;

namespace webrtc {

class H264EncoderImpl : public H264Encoder {
 public:
  H264EncoderImpl();
  ~H264EncoderImpl() override;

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

 protected:
  // The library encoder; tests put a recording one in its place (and call
  // Release in their destructor, while their override still answers).
  virtual ISVCEncoder* CreateLibraryEncoder();
  virtual void DestroyLibraryEncoder(ISVCEncoder* encoder);

 private:
  // Makes room for |size| bytes of output, keeping what is written.
  bool EnsureCapacity(size_t size);
  void DestroyEncoder();

  EncodedImage encoded_image_;
  std::unique_ptr<uint8_t[]> buffer_;
  EncodedImageCallback* callback_;
  VideoCodecSettings settings_;
  bool inited_;
  ISVCEncoder* encoder_;
  // A key frame was asked for and the library has not produced one yet
  // (it skipped the frame).
  bool key_frame_pending_;
  RTPFragmentationHeader fragmentation_;
  // The frames' 90 kHz RTP time stamps unwrapped past 2^32, for the
  // library's millisecond clock.
  bool timestamp_started_ = false;
  int64_t unwrapped_timestamp_ = 0;
  uint32_t last_timestamp_ = 0;
};

class H264DecoderImpl : public H264Decoder {
 public:
  H264DecoderImpl();
  ~H264DecoderImpl() override;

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
  ISVCDecoder* decoder_;
  VideoCodecSettings settings_;
};

}  // namespace webrtc
