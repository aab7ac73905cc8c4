#pragma once

// Wraps a decoder an application supplies (a hardware one, say) and hands
// decoding to the built-in software decoder of the same format when the
// supplied one asks for it (kCodecFallbackSoftware), until the supplied
// decoder decodes a key frame again. No lock: one thread at a time.

#include <memory>

#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace webrtc {

// The software type of a codec type: VP8, VP9, H.264 and H.265 have one.
VideoDecoder::DecoderType DecoderTypeOf(VideoCodecType codec_type);

class VideoDecoderSoftwareFallbackWrapper : public VideoDecoder {
 public:
  // |decoder| is not owned.
  VideoDecoderSoftwareFallbackWrapper(VideoCodecType codec_type,
                                      VideoDecoder* decoder);
  ~VideoDecoderSoftwareFallbackWrapper() override;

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

  bool falling_back() const { return fallback_decoder_ != nullptr; }

 private:
  bool InitFallbackDecoder();

  const DecoderType decoder_type_;
  VideoDecoder* const decoder_;
  VideoCodecSettings codec_settings_;
  int32_t number_of_cores_;
  std::unique_ptr<VideoDecoder> fallback_decoder_;
  DecodedImageCallback* callback_;
};

}  // namespace webrtc
