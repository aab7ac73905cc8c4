#pragma once

// The send side's rate control: the network's target, loss and round trip
// become the encoder's target (less the cost of NACK and FEC, at most half
// of it); each captured frame is kept or dropped through the frame
// dropper; incoming and sent rates are measured; loss protection and the
// quality-mode selection are kept fed; video can be suspended below a
// minimum rate. Bit/s at its interface, kbit/s towards its parts. One lock
// serialises everything; the callbacks run under it and must not call
// back in.

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"
#include "webrtc/modules/video_coding/main/interface/content_metrics.h"
#include "webrtc/modules/video_coding/main/source/content_metrics_filter.h"
#include "webrtc/modules/video_coding/main/source/frame_dropper.h"
#include "webrtc/modules/video_coding/main/source/protection_logic.h"
#include "webrtc/modules/video_coding/main/source/quality_mode.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class VCMProtectionCallback;
class VCMQMSettingsCallback;

class MediaOptimization {
 public:
  explicit MediaOptimization(Clock* clock);
  ~MediaOptimization();

  void Reset();

  // Bit rates in bit/s.
  void SetEncodingParameters(VideoCodecType send_codec_type,
                             int32_t max_bit_rate,
                             uint32_t target_bitrate,
                             uint16_t width,
                             uint16_t height,
                             uint32_t frame_rate,
                             int num_temporal_layers,
                             int32_t mtu);

  // Returns the target the encoder should use (bit/s).
  uint32_t SetTargetRates(uint32_t target_bitrate,
                          uint8_t fraction_lost,
                          int64_t round_trip_time_ms,
                          VCMProtectionCallback* protection_callback,
                          VCMQMSettingsCallback* qmsettings_callback);

  bool DropFrame();
  int32_t AccountEncodedImage(const EncodedImage& encoded_image);

  void EnableFrameDropper(bool enable);
  // |method|: 0 NACK, 1 FEC, 2 NACK and FEC, 3 none.
  void EnableProtectionMethod(bool enable, VCMProtectionMethodType method);
  void EnableQualityMode(bool enable);
  void SuspendBelowMinBitrate(int threshold_bps, int window_bps);
  bool IsVideoSuspended() const;

  uint32_t InputFrameRate();
  uint32_t SentFrameRate();
  uint32_t SentBitRate();
  void SentFrameCount(FrameCounts* frame_count) const;

  // Null switches the quality mode off.
  void UpdateContentData(const ContentMetrics* content_metrics);

  VCMProtectionMethodType SelectedProtectionMethod() const;

 private:
  struct EncodedFrameSample {
    size_t size_bytes;
    uint32_t timestamp;
    int64_t time_complete_ms;
  };
  static const int kFrameCountHistorySize = 90;
  static const int kFrameHistoryWinMs = 2000;
  static const int kBitrateAverageWinMs = 1000;
  static const int64_t kQmMinIntervalMs = 10000;

  void SetEncodingParametersLocked(VideoCodecType send_codec_type,
                                   int32_t max_bit_rate,
                                   uint32_t target_bitrate,
                                   uint16_t width,
                                   uint16_t height,
                                   uint32_t frame_rate,
                                   int num_temporal_layers,
                                   int32_t mtu);
  void UpdateIncomingFrameRate();
  void ProcessIncomingFrameRate(int64_t now_ms);
  void PurgeOldFrameSamples(int64_t now_ms);
  void UpdateSentBitrate(int64_t now_ms);
  void UpdateSentFramerate();
  bool QMUpdate(QualityModeScale* qm, VCMQMSettingsCallback* callback);
  bool CheckStatusForQMchange();
  int32_t SelectQuality(VCMQMSettingsCallback* callback);
  void CheckSuspendConditions();
  uint32_t InputFrameRateInternal();

  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  Clock* const clock_;
  int32_t max_bit_rate_;
  VideoCodecType send_codec_type_;
  uint16_t codec_width_;
  uint16_t codec_height_;
  float user_frame_rate_;
  std::unique_ptr<FrameDropper> frame_dropper_;
  std::unique_ptr<VCMProtectionLogic> loss_prot_logic_;
  uint8_t fraction_lost_;
  int32_t max_payload_size_;
  int video_target_bitrate_;
  float incoming_frame_rate_;
  int64_t incoming_frame_times_[kFrameCountHistorySize];
  bool enable_qm_;
  std::list<EncodedFrameSample> encoded_frame_samples_;
  uint32_t avg_sent_bit_rate_bps_;
  uint32_t avg_sent_framerate_;
  uint32_t key_frame_cnt_;
  uint32_t delta_frame_cnt_;
  std::unique_ptr<VCMContentMetricsFilter> content_;
  std::unique_ptr<VCMQualityMode> qm_resolution_;
  int64_t last_qm_update_time_;
  int64_t last_change_time_;
  int num_layers_;
  bool suspension_enabled_;
  bool video_suspended_;
  int suspension_threshold_bps_;
  int suspension_window_bps_;
};

}  // namespace webrtc
