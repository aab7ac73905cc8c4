/*
 * Declares the libvpx-backed encoder and decoder classes. Either one is used by initialising it,
 * registering a callback and then feeding frames; the callback runs inside Encode or Decode, on
 * the caller's thread. Release ends a session, and another init starts a new one on the same
 * object.
 */
#pragma once

// VP9 over libvpx: one stream, one layer, constant bit rate; the decoder
// hands its pictures out without a copy, from a pool of frame buffers
// libvpx decodes into. No locks beyond the pool's: the owner serialises
// every call.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9_frame_buffer_pool.h"

// Declared by tag only, to keep the libvpx headers out of this one. The unique_ptr members need
// the full types where they are destroyed, so the destructors are defined in the .cc file.
struct vpx_codec_ctx;
struct vpx_codec_enc_cfg;
struct vpx_image;

namespace webrtc {

class VP9EncoderImpl : public VP9Encoder {
 public:
  VP9EncoderImpl();
  ~VP9EncoderImpl() override;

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

  // For tests.
  int cpu_speed() const { return cpu_speed_; }
  const vpx_codec_enc_cfg* config() const { return config_.get(); }

 private:
  bool EnsureCapacity(size_t size);

  EncodedImage encoded_image_;
  // Owns the bytes that encoded_image_._buffer points to; EnsureCapacity replaces the two
  // together.
  std::unique_ptr<uint8_t[]> buffer_;
  EncodedImageCallback* callback_;
  VideoCodecSettings codec_;
  bool inited_;
  // Running time in 90 kHz ticks, advanced by one frame duration per successful encode.
  int64_t timestamp_;
  uint16_t picture_id_;
  int cpu_speed_;
  uint32_t rc_max_intra_target_;
  // Deleting this frees just the struct; Release must call vpx_codec_destroy first to free what
  // libvpx holds behind it.
  std::unique_ptr<vpx_codec_ctx> encoder_;
  std::unique_ptr<vpx_codec_enc_cfg> config_;
  std::unique_ptr<vpx_image> raw_;
  RTPFragmentationHeader fragmentation_;
};

class VP9DecoderImpl : public VP9Decoder {
 public:
  VP9DecoderImpl();
  ~VP9DecoderImpl() override;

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

  Vp9FrameBufferPool* pool() { return &frame_buffer_pool_; }

 private:
  Vp9FrameBufferPool frame_buffer_pool_;
  DecodedImageCallback* callback_;
  bool inited_;
  std::unique_ptr<vpx_codec_ctx> decoder_;
  VideoCodecSettings codec_;
  // True from each InitDecode until a complete key frame arrives.
  bool key_frame_required_;
};

}  // namespace webrtc
