#pragma once

// The send side of the video coding module: the send codec and its
// encoder, captured frames through media optimisation into the encoder,
// and network conditions that reach the encoder with the next frame. The
// capture thread encodes under the send lock; the network thread only
// leaves new conditions under the parameters lock; the process thread
// reports send statistics.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/video_coding/main/interface/content_metrics.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/modules/video_coding/main/source/media_optimization.h"
#include "webrtc/modules/video_coding/main/source/vcm_periodic_timer.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;

namespace vcm {

class VideoSender {
 public:
  VideoSender(Clock* clock,
              EncodedImageCallback* post_encode_callback,
              VCMEncoderRateObserver* encoder_rate_observer,
              VCMQMSettingsCallback* qm_settings_callback);
  ~VideoSender();

  int32_t SetSendCodec(const VideoCodecSettings* send_codec,
                       uint32_t number_of_cores,
                       uint32_t max_payload_size);
  const VideoCodecSettings& GetSendCodec() const;
  int32_t SendCodec(VideoCodecSettings* current_send_codec) const;
  VideoCodecType SendCodec() const;
  int32_t RegisterExternalEncoder(VideoEncoder* external_encoder,
                                  uint8_t payload_type,
                                  bool internal_source);
  int32_t GetCodecConfigParameters(uint8_t* buffer, int32_t size);
  int32_t SendBitrate(uint32_t* bit_rate) const;
  int32_t SendFrameRate(uint32_t* frame_rate) const;

  int32_t SetSendConditions(uint32_t target_bitrate,
                            uint8_t loss_rate,
                            int64_t rtt);
  int32_t SetPayloadSink(VCMEncodedPayloadSink* sink);
  int32_t SetSendStatsCallback(VCMSendStatsCallback* send_stats);
  int32_t SetProtectionCallback(VCMProtectionCallback* protection);
  void SetProtection(VCMProtectionMethodEnum method, bool enable);

  int32_t AddFrame(const VideoFrame& video_frame,
                   const ContentMetrics* content_metrics,
                   const CodecFrameInfo* codec_frame_info);
  int32_t RequestIntraFrame(int stream_index);
  int32_t EnableFrameDropper(bool enable);
  void SentFrameCounts(FrameCounts* frame_counts) const;

  void SuspendBelowMinBitrate();
  bool IsSuspended() const;

  int64_t NextProcessDelayMs();
  int32_t Process();

 private:
  struct EncoderParameters {
    uint32_t target_bitrate;
    uint8_t loss_rate;
    int64_t rtt;
    uint32_t input_frame_rate;
  };

  void SetEncoderParameters(const EncoderParameters& params);

  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> process_crit_sect_;
  mutable rtc::CriticalSection send_crit_;
  VCMGenericEncoder* encoder_;
  VCMEncodeCompleteCallback encoded_frame_callback_;
  std::vector<FrameType> next_frame_types_;
  MediaOptimization media_opt_;
  VCMSendStatsCallback* send_stats_callback_;
  VCMCodecDataBase codec_data_base_;
  bool frame_dropper_enabled_;
  VCMPeriodicTimer send_stats_timer_;
  VideoCodecSettings current_codec_;
  VCMQMSettingsCallback* const qm_settings_callback_;
  VCMProtectionCallback* protection_callback_;
  mutable rtc::CriticalSection params_lock_;
  EncoderParameters encoder_params_;
  bool encoder_params_updated_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VideoSender);
};

}  // namespace vcm
}  // namespace webrtc
