#pragma once

// Decides, about every ten seconds, whether the sender should shrink or
// restore its picture size or frame rate: a spatial step (3/4 or 1/2 per
// dimension) or a temporal step (2/3 or 1/2 of the rate) when the target
// rate is too low for the content and size or the encoder is stressed,
// and earlier steps undone one at a time when the rate allows.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/video_coding/main/interface/content_metrics.h"

namespace webrtc {

// The decision.
struct QualityModeScale {
  QualityModeScale()
      : codec_width(640),
        codec_height(480),
        frame_rate(30.0f),
        spatial_width_fact(1.0f),
        spatial_height_fact(1.0f),
        temporal_fact(1.0f),
        change_resolution_spatial(false),
        change_resolution_temporal(false) {}

  uint16_t codec_width;
  uint16_t codec_height;
  float frame_rate;
  float spatial_width_fact;
  float spatial_height_fact;
  float temporal_fact;
  bool change_resolution_spatial;
  bool change_resolution_temporal;
};

class VCMQualityMode {
 public:
  VCMQualityMode();

  // kbit/s; -4 when the frame rate, width or height is 0.
  int Initialize(float target_bitrate,
                 float user_framerate,
                 uint16_t width,
                 uint16_t height,
                 int num_layers);
  void UpdateCodecParameters(float frame_rate, uint16_t width, uint16_t height);
  void UpdateEncodedSize(size_t encoded_size);
  void UpdateRates(float target_bitrate,
                   float encoder_sent_rate,
                   float incoming_framerate,
                   uint8_t packet_loss);
  // Not owned; must stay valid until the next call or a reset.
  void UpdateContent(const ContentMetrics* content_metrics);
  // -7 before Initialize.
  int SelectResolution(QualityModeScale** qm);

  void ResetContentState();
  void ResetRates();
  void Reset();

  // For tests.
  int content_class() const { return content_class_; }
  int image_type() const { return image_type_; }

 private:
  enum Level { kLow = 0, kHigh = 1, kDefault = 2 };
  enum EncoderState { kStableEncoding = 0, kStressedEncoding = 1, kEasyEncoding = 2 };
  enum SpatialAction { kNoChangeSpatial = 0, kOneHalfSpatial = 2, kOneQuarterSpatial = 1 };
  enum TemporalAction { kNoChangeTemporal = 0, kTwoThirdsTemporal = 1, kOneHalfTemporal = 2 };
  struct Action {
    int spatial;
    int temporal;
  };
  static const int kDownActionHistorySize = 10;

  static int GetImageType(uint16_t width, uint16_t height);
  static int FrameRateLevel(float frame_rate);

  void ComputeContentClass();
  void ComputeEncoderState();
  bool GoingUpResolution();
  bool GoingDownResolution();
  float TransitionRate(float fac_width, float fac_height, float fac_temp,
                       float scale_fac, bool temporal_up);
  void AdjustAction();
  void CheckForConstraints();
  void ConvertSpatialFractionalToWhole();
  void UpdateDownsamplingState(bool up);
  void UpdateCodecResolution();
  void InsertHistory();
  void RemoveLastDownAction();
  bool EvenSize(int spatial_action) const;

  const ContentMetrics* content_metrics_;
  uint16_t width_;
  uint16_t height_;
  float user_frame_rate_;
  uint16_t native_width_;
  uint16_t native_height_;
  float native_frame_rate_;
  float aspect_ratio_;
  int image_type_;
  int framerate_level_;
  float motion_value_;
  int motion_level_;
  float spatial_value_;
  int spatial_level_;
  int content_class_;
  QualityModeScale qm_;
  float target_bitrate_;
  float incoming_framerate_;
  float per_frame_bandwidth_;
  float buffer_level_;
  float sum_target_rate_;
  float sum_incoming_framerate_;
  float sum_rate_mm_;
  float sum_rate_mm_sgn_;
  float sum_packet_loss_;
  int frame_cnt_;
  int frame_cnt_delta_;
  int update_rate_cnt_;
  int low_buffer_cnt_;
  float state_dec_factor_spatial_;
  float state_dec_factor_temporal_;
  float avg_target_rate_;
  float avg_incoming_framerate_;
  float avg_ratio_buffer_low_;
  float avg_rate_mismatch_;
  float avg_rate_mismatch_sgn_;
  float avg_packet_loss_;
  int encoder_state_;
  Action action_;
  Action down_action_history_[kDownActionHistorySize];
  int num_layers_;
  bool init_;
};

}  // namespace webrtc
