#pragma once

// The coding module's hold on one encoder: it keeps the rates it gave the
// encoder (bit/s and frames per second), converts frame types, retries a
// screen-share frame the codec refused for overshooting, and its callback
// turns each encoded image into an RTP video header for the packetiser.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"

namespace webrtc {

class MediaOptimization;

// A requested packet frame type (3 key) becomes key; anything else delta.
EncodedFrameType ToEncodedFrameType(FrameType type);
// Key becomes 3, skip becomes 0 (empty), anything else 4 (delta).
FrameType ToPacketFrameType(EncodedFrameType type);

class VCMEncodeCompleteCallback : public EncodedImageCallback {
 public:
  // |post_encode_observer| sees every image first; never null.
  explicit VCMEncodeCompleteCallback(EncodedImageCallback* post_encode_observer);
  ~VCMEncodeCompleteCallback() override;

  int32_t OnEncodedImage(const EncodedImage& encoded_image,
                         const CodecFrameInfo* codec_frame_info,
                         const RTPFragmentationHeader* fragmentation) override;

  void SetPayloadSink(VCMEncodedPayloadSink* sink) { sink_ = sink; }
  void SetMediaOptimization(MediaOptimization* media_opt) {
    media_opt_ = media_opt;
  }
  void SetPayloadType(uint8_t payload_type) { payload_type_ = payload_type; }
  void SetInternalSource(bool internal_source) {
    internal_source_ = internal_source;
  }
  void SetRotation(int rotation) { rotation_ = rotation; }

 private:
  VCMEncodedPayloadSink* sink_;
  MediaOptimization* media_opt_;
  uint8_t payload_type_;
  bool internal_source_;
  int rotation_;
  EncodedImageCallback* const post_encode_observer_;
};

class VCMGenericEncoder {
 public:
  VCMGenericEncoder(VideoEncoder* encoder,
                    VCMEncoderRateObserver* rate_observer,
                    bool internal_source);
  ~VCMGenericEncoder();

  VideoEncoder* encoder() const { return encoder_; }

  int32_t InitEncode(const VideoCodecSettings* settings,
                     int32_t number_of_cores,
                     size_t max_payload_size);
  int32_t Release();
  // Bit/s; the codec is given kbit/s.
  int32_t SetRates(uint32_t new_bit_rate, uint32_t frame_rate);
  int32_t SetChannelParameters(uint8_t packet_loss, int64_t rtt);
  int32_t Encode(const VideoFrame& input_frame,
                 const CodecFrameInfo* codec_frame_info,
                 const std::vector<FrameType>& frame_types);
  int32_t RequestFrame(const std::vector<FrameType>& frame_types);
  uint32_t CurrentBitRate() const;
  uint32_t CurrentFrameRate() const;
  int32_t EnablePeriodicKeyFrames(bool enable);
  int32_t GetCodecConfigParameters(uint8_t* buffer, int32_t size);
  void NotifyFrameDropped();
  bool SupportsNativeFrames() const;
  bool HasInternalSource() const { return internal_source_; }
  int32_t SetEncodeCompleteCallback(VCMEncodeCompleteCallback* callback);

 private:
  VideoEncoder* const encoder_;
  VCMEncoderRateObserver* const rate_observer_;
  VCMEncodeCompleteCallback* callback_;
  uint32_t bit_rate_;
  uint32_t frame_rate_;
  const bool internal_source_;
  mutable rtc::CriticalSection rates_lock_;
  int rotation_;
  bool is_screenshare_;
};

}  // namespace webrtc
