#pragma once

// VP8 over libvpx: up to four simulcast streams inside one multi-resolution
// encoder, each with its own temporal-layer pattern, one encoded image per
// stream with the partitions as fragments, and reference picture selection
// in feedback mode. Bit rates in kbit/s. No locks: the owner serialises
// every call.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/i420_buffer_pool.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/vp8/reference_picture_selection.h"
#include "webrtc/modules/video_coding/codecs/vp8/temporal_layers.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"

struct vpx_codec_ctx;
struct vpx_codec_enc_cfg;
struct vpx_image;
struct vpx_rational;

namespace webrtc {

// Shares of |bitrate_kbps| per simulcast stream, lowest first: each stream
// from the lowest up gets its target while the rest reaches its minimum;
// the last one reached also takes up to its maximum; the lowest never gets
// less than its minimum. One stream (or none) takes it all.
std::vector<int> AllocateSimulcastBitrate(const VideoCodecSettings& settings,
                                          int bitrate_kbps);

class VP8EncoderImpl : public VP8Encoder {
 public:
  VP8EncoderImpl();
  ~VP8EncoderImpl() override;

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

 private:
  int NumberOfThreads(int width, int height, int cores) const;
  void SetStreamState(bool send, int stream_idx);
  int32_t GetEncodedPartitions(const VideoFrame& frame, bool only_predict_from_key);
  bool EnsureCapacity(EncodedImage* image,
                      std::unique_ptr<uint8_t[]>* buffer,
                      size_t size);

  EncodedImageCallback* callback_;
  VideoCodecSettings codec_;
  bool inited_;
  int64_t timestamp_;
  bool feedback_mode_;
  int qp_max_;
  int cpu_speed_default_;
  uint32_t rc_max_intra_target_;
  int token_partitions_;
  ReferencePictureSelection rps_;
  // Lowest resolution first.
  std::vector<std::unique_ptr<TemporalLayers>> temporal_layers_;
  bool down_scale_requested_;
  uint32_t down_scale_bitrate_;
  // Highest resolution first.
  std::vector<int> picture_id_;
  std::vector<int> last_key_frame_picture_id_;
  std::vector<bool> key_frame_request_;
  std::vector<bool> send_stream_;
  std::vector<int> cpu_speed_;
  std::unique_ptr<vpx_image[]> raw_block_;
  std::vector<vpx_image*> raw_images_;
  std::vector<EncodedImage> encoded_images_;
  std::vector<std::unique_ptr<uint8_t[]>> buffers_;
  std::unique_ptr<vpx_codec_ctx[]> encoder_block_;
  std::vector<vpx_codec_ctx*> encoders_;
  std::vector<vpx_codec_enc_cfg*> configurations_;
  std::vector<vpx_rational*> downsampling_factors_;
  RTPFragmentationHeader fragmentation_;
};

class VP8DecoderImpl : public VP8Decoder {
 public:
  VP8DecoderImpl();
  ~VP8DecoderImpl() override;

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
  int32_t ReturnFrame(const vpx_image* img,
                      uint32_t timestamp,
                      int64_t ntp_time_ms);

  rtc::scoped_refptr<I420BufferPool> buffer_pool_;
  DecodedImageCallback* callback_;
  bool inited_;
  bool feedback_mode_;
  vpx_codec_ctx* decoder_;
  VideoCodecSettings codec_;
  int image_format_;
  // -1 while not counting.
  int propagation_cnt_;
  int last_frame_width_;
  int last_frame_height_;
  bool key_frame_required_;
};

}  // namespace webrtc
