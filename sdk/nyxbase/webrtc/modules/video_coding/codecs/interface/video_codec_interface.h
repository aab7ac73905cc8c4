#pragma once

// What every video codec of the media stack (H.264, H.265, VP8 with its
// simulcast adapter, VP9, I420) and every codec an application supplies
// offers the coding module, and how it hands its output back.
//
// Encoders deliver their images synchronously from inside Encode, one call
// per encoded stream image; an image and its buffer are valid only during
// the callback. Decoders deliver from inside Decode. Nothing locks: the
// owner serialises all calls on one object.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"
#include "webrtc/modules/video_coding/codecs/interface/video_error_codes.h"

namespace webrtc {

// The first four fields are the receiver's feedback, set by the caller of
// Encode; the VP8 encoder fills the rest.
struct CodecFrameInfoVP8 {
  bool has_received_sli;
  uint8_t picture_id_sli;
  bool has_received_rpsi;
  uint64_t picture_id_rpsi;
  int16_t picture_id;  // -1 none
  bool non_reference;
  uint8_t simulcast_idx;
  uint8_t temporal_idx;  // 255 none
  bool layer_sync;
  int tl0_pic_idx;  // -1 none
  int8_t key_idx;   // -1 none
};

struct CodecFrameInfoVP9 {
  bool has_received_sli;
  uint8_t picture_id_sli;
  bool has_received_rpsi;
  uint64_t picture_id_rpsi;
  int16_t picture_id;
  bool non_reference;
  uint8_t temporal_idx;  // 255 none
  bool layer_sync;
  int tl0_pic_idx;  // -1 none
  int8_t key_idx;   // -1 none
};

struct CodecFrameInfoH264 {
  uint8_t svc_layer;  // 1 when the temporal-layer setting is on
  uint8_t temporal_layer;
  uint8_t spatial_svc;  // 0
  uint8_t spatial_layer;
};

union CodecFrameInfoUnion {
  CodecFrameInfoVP8 VP8;
  CodecFrameInfoVP9 VP9;
  CodecFrameInfoH264 H264;
};

// Per encoded image, from the encoder to the packetiser. H.265 and I420
// carry nothing beside the type.
struct CodecFrameInfo {
  VideoCodecType codecType;
  CodecFrameInfoUnion codecSpecific;
};

class EncodedImageCallback {
 public:
  virtual ~EncodedImageCallback() {}
  // |codec_frame_info| and |fragmentation| may be null.
  virtual int32_t OnEncodedImage(
      const EncodedImage& encoded_image,
      const CodecFrameInfo* codec_frame_info,
      const RTPFragmentationHeader* fragmentation) = 0;
};

class DecodedImageCallback {
 public:
  virtual ~DecodedImageCallback() {}
  virtual int32_t OnDecodedFrame(VideoFrame& decoded_image) = 0;
  // VP8 in feedback mode: a reference frame and any frame were decoded.
  virtual int32_t OnReferenceFrameDecoded(uint64_t /*picture_id*/) {
    return -1;
  }
  virtual int32_t OnFrameDecoded(uint64_t /*picture_id*/) { return -1; }
};

class VideoEncoder {
 public:
  // The built-in software encoders, by the fallback wrappers' numbering.
  enum EncoderType {
    kH264 = 0,
    kH265 = 1,
    kVp8 = 2,
    kVp9 = 3,
    kUnsupportedCodec = 4,
  };
  // A new built-in encoder of |codec_type|; null for kUnsupportedCodec or
  // a codec this build lacks.
  static VideoEncoder* Create(EncoderType codec_type);

  virtual ~VideoEncoder() {}

  // May be called again at any time; the codec then starts over.
  virtual int32_t InitEncode(const VideoCodecSettings* codec_settings,
                             int32_t number_of_cores,
                             size_t max_payload_size) = 0;
  virtual int32_t RegisterEncodedImageCallback(
      EncodedImageCallback* callback) = 0;
  // Frees the codec; it can be initialised again.
  virtual int32_t Release() = 0;
  // |codec_frame_info| may carry the receiver's feedback (VP8);
  // |frame_types| (may be null) asks for key frames, one entry per stream.
  virtual int32_t Encode(const VideoFrame& frame,
                         const CodecFrameInfo* codec_frame_info,
                         const std::vector<EncodedFrameType>* frame_types) = 0;
  // |packet_loss| as a fraction of 255.
  virtual int32_t SetChannelConditions(uint32_t packet_loss, int64_t rtt) = 0;
  // kbit/s, frames per second.
  virtual int32_t SetRates(uint32_t bitrate, uint32_t framerate) = 0;

  // No codec of this system has periodic key frames.
  virtual int32_t EnablePeriodicKeyFrames(bool /*enable*/) { return -1; }
  virtual int32_t GetCodecConfigParameters(uint8_t* /*buffer*/,
                                           int32_t /*size*/) {
    return -1;
  }
  // The simulcast adapter forwards it to its encoders.
  virtual void NotifyFrameDropped() {}
  virtual bool SupportsNativeFrames() const { return false; }
};

class VideoDecoder {
 public:
  enum DecoderType {
    kH264 = 0,
    kH265 = 1,
    kVp8 = 2,
    kVp9 = 3,
    kUnsupportedCodec = 4,
  };
  // A new built-in decoder of |codec_type|; null for kUnsupportedCodec or
  // a codec this build lacks.
  static VideoDecoder* Create(DecoderType codec_type);

  virtual ~VideoDecoder() {}

  virtual int32_t InitDecode(const VideoCodecSettings* codec_settings,
                             int32_t number_of_cores) = 0;
  virtual int32_t Decode(const EncodedImage& input_image,
                         bool missing_frames,
                         const RTPFragmentationHeader* fragmentation,
                         const CodecFrameInfo* codec_frame_info,
                         int64_t render_time_ms) = 0;
  virtual int32_t RegisterDecodedImageCallback(
      DecodedImageCallback* callback) = 0;
  virtual int32_t Release() = 0;
  virtual int32_t Reset() = 0;
};

}  // namespace webrtc
