#pragma once

// The coding module's hold on one decoder. It remembers render time,
// decode start and rotation of the last frames it gave the decoder; its
// callback matches each decoded frame to them by timestamp, reports the
// decode time to the receive timing and hands the frame to the renderer.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/source/frame_info_ring.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class VCMCodedFrame;
class VCMRenderTiming;

class VCMDecodeCompleteCallback : public DecodedImageCallback {
 public:
  VCMDecodeCompleteCallback(VCMRenderTiming* timing, Clock* clock);
  ~VCMDecodeCompleteCallback() override;

  void SetUserReceiveCallback(VCMRenderCallback* receive_callback);
  VCMRenderCallback* UserReceiveCallback();

  int32_t OnDecodedFrame(VideoFrame& decoded_image) override;
  int32_t OnReferenceFrameDecoded(uint64_t picture_id) override;
  int32_t OnFrameDecoded(uint64_t picture_id) override;
  uint64_t LastReceivedPictureID() const;

  int32_t Map(uint32_t timestamp, VCMDecodeFrameInfo* frame_info);
  int32_t Pop(uint32_t timestamp);

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  Clock* const clock_;
  VCMRenderCallback* receive_callback_;
  VCMRenderTiming* const timing_;
  VCMFrameInfoRing timestamp_map_;
  uint64_t last_received_picture_id_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMDecodeCompleteCallback);
};

class VCMGenericDecoder {
 public:
  // |is_external|: the decoder belongs to the application.
  VCMGenericDecoder(VideoDecoder* decoder, bool is_external = false);
  ~VCMGenericDecoder();

  VideoDecoder* decoder() const { return decoder_; }

  int32_t InitDecode(const VideoCodecSettings* settings,
                     int32_t number_of_cores);
  int32_t Decode(const VCMCodedFrame& frame, int64_t now_ms);
  int32_t Release();
  int32_t Reset();
  int32_t SetDecodeCompleteCallback(VCMDecodeCompleteCallback* callback);
  bool IsExternal() const { return is_external_; }

 private:
  static const int kDecoderFrameMemoryLength = 10;

  VCMDecodeCompleteCallback* callback_;
  VCMDecodeFrameInfo frame_infos_[kDecoderFrameMemoryLength];
  int next_frame_info_idx_;
  VideoDecoder* const decoder_;
  VideoCodecType codec_type_;
  const bool is_external_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMGenericDecoder);
};

}  // namespace webrtc
