/*
 * Rate updates, encoded frame sizes and a content measurement build up over a period, and
 * SelectResolution turns them into a content class, blended averages and an encoder state. It
 * first tries to undo the newest recorded step, and looks for a further reduction only if none was
 * undone. Both directions compare the average target rate with TransitionRate. The step history
 * and the two accumulated reduction factors outlive a period and must change together. The owner
 * calls Initialize first, and after each decision passes an applied size and frame rate to
 * UpdateCodecParameters and starts a new period with ResetRates.
 */
#include "webrtc/modules/video_coding/main/source/quality_mode.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

namespace webrtc {

namespace {

const int kNumImageTypes = 10;
// Sorted pixel counts whose index is the image type, which also selects the entry of kMaxRateQm.
// The first and last types have a maximum rate of 0, so no target rate can fall below their
// threshold and pictures of those types are not stepped down.
const uint32_t kSizeOfImageType[kNumImageTypes] = {
    25344, 57024, 76800, 101376, 172800, 307200, 518400, 921600, 2073600,
    8294400};
// Highest target (kbit/s) at which each image type may be reduced.
const float kMaxRateQm[kNumImageTypes] = {0,   50,  125,  200,  280,
                                          400, 700, 1000, 1500, 0};
// Indexed by FrameRateLevel: a lower frame rate needs less bitrate, so it lowers the transition
// rate.
const float kFrameRateFac[4] = {0.5f, 0.7f, 0.85f, 1.0f};
// Indexed by content class, three entries per motion level in the order low, high, default.
const float kScaleTransRate[9] = {0.4f, 0.5f, 0.4f, 0.6f, 0.6f,
                                  0.6f, 0.5f, 0.5f, 0.5f};
// By action: none, three quarters, one half.
const float kFactorWidthSpatial[3] = {1.0f, 4.0f / 3.0f, 2.0f};
const float kFactorHeightSpatial[3] = {1.0f, 4.0f / 3.0f, 2.0f};
// By action: none, two thirds, one half.
const float kFactorTemporal[3] = {1.0f, 1.5f, 2.0f};
// By rate class (row) and content class (column): 1 none, 2 three
// quarters, 4 one half.
const int kSpatialAction[27] = {1, 1, 1, 4, 1, 4, 4, 1, 2,  //
                                1, 1, 1, 2, 1, 2, 2, 1, 2,  //
                                1, 1, 1, 2, 1, 2, 2, 1, 2};
// 1 none, 2 one half, 3 two thirds.
const int kTemporalAction[27] = {3, 2, 2, 1, 3, 1, 1, 2, 1,  //
                                 3, 3, 3, 1, 3, 1, 1, 3, 1,  //
                                 1, 3, 3, 1, 3, 1, 1, 3, 1};

const float kLowMotion = 0.03f;
const float kHighMotion = 0.075f;
const float kHighTexture = 0.035f;
const float kLowTexture = 0.02f;
const float kScaleTexture = 0.9f;
// Going up needs a quarter more rate than the plain threshold for the restored size, which keeps a
// rate near that threshold from switching back and forth.
const float kTransRateScaleUp = 1.25f;
const float kLowBufferRatio = 0.3f;
const float kMaxRateMismatch = 0.5f;
const float kRateOverShoot = 0.75f;
// The averaged sign lies between -1 and 1. With ten updates, nine above target and one below give
// -0.8, which passes this bound, while eight against two give -0.6, which does not.
const float kRateUnderShoot = -0.75f;
const float kWeightRate = 0.7f;
const float kPercBufferThr = 0.05f;
// The spatial limit counts pixels, so it applies to the product of the width and height factors:
// one half step alone counts as 4.
const float kMaxSpatialDown = 8.0f;
const float kMaxTempDown = 3.0f;
const float kMaxTotalDown = 9.0f;
const float kMinFrameRate = 8.0f;
const uint32_t kMinImageSize = 25344;

}  // namespace

// Reset leaves init_ alone, so it has to be set here.
VCMQualityMode::VCMQualityMode() : init_(false) {
  Reset();
}

// Picks the type with the nearest pixel count. The strict comparison gives a tie to the smaller
// type: 208 x 198 is 41184 pixels, 15840 away from both type 0 and type 1, and yields 0. Each
// difference is taken larger minus smaller because the values are unsigned and would wrap
// otherwise.
int VCMQualityMode::GetImageType(uint16_t width, uint16_t height) {
  const uint32_t pixels = static_cast<uint32_t>(width) * height;
  int best = 0;
  uint32_t best_diff = pixels > kSizeOfImageType[0] ? pixels - kSizeOfImageType[0]
                                                   : kSizeOfImageType[0] - pixels;
  for (int i = 1; i < kNumImageTypes; ++i) {
    const uint32_t diff = pixels > kSizeOfImageType[i]
                              ? pixels - kSizeOfImageType[i]
                              : kSizeOfImageType[i] - pixels;
    if (diff < best_diff) {
      best = i;
      best_diff = diff;
    }
  }
  return best;
}

// The upper bounds are inclusive: 10 fps is level 0, 15 is level 1, 25 is level 2 and anything
// above is level 3. The result must stay within the four entries of kFrameRateFac.
int VCMQualityMode::FrameRateLevel(float frame_rate) {
  if (frame_rate <= 10.0f)
    return 0;
  if (frame_rate <= 15.0f)
    return 1;
  if (frame_rate <= 25.0f)
    return 2;
  return 3;
}

void VCMQualityMode::ResetContentState() {
  aspect_ratio_ = 1.0f;
  motion_value_ = 0.0f;
  motion_level_ = kDefault;
  spatial_value_ = 0.0f;
  spatial_level_ = kDefault;
  content_class_ = 0;
}

// Starts a new averaging period. The simulated buffer begins at half a second's worth of the
// current target, so the target must be set before this runs. The step history and reduction
// factors are kept, since they describe steps still in force.
void VCMQualityMode::ResetRates() {
  sum_target_rate_ = 0.0f;
  sum_incoming_framerate_ = 0.0f;
  sum_rate_mm_ = 0.0f;
  sum_rate_mm_sgn_ = 0.0f;
  sum_packet_loss_ = 0.0f;
  buffer_level_ = 0.5f * target_bitrate_;
  frame_cnt_ = 0;
  frame_cnt_delta_ = 0;
  low_buffer_cnt_ = 0;
  update_rate_cnt_ = 0;
}

void VCMQualityMode::Reset() {
  content_metrics_ = nullptr;
  width_ = height_ = 0;
  user_frame_rate_ = 0.0f;
  native_width_ = native_height_ = 0;
  native_frame_rate_ = 0.0f;
  image_type_ = 0;
  framerate_level_ = 0;
  qm_ = QualityModeScale();
  target_bitrate_ = 0.0f;
  incoming_framerate_ = 0.0f;
  per_frame_bandwidth_ = 0.0f;
  state_dec_factor_spatial_ = 1.0f;
  state_dec_factor_temporal_ = 1.0f;
  avg_target_rate_ = avg_incoming_framerate_ = avg_ratio_buffer_low_ = 0.0f;
  avg_rate_mismatch_ = avg_rate_mismatch_sgn_ = avg_packet_loss_ = 0.0f;
  encoder_state_ = kStableEncoding;
  action_ = {kNoChangeSpatial, kNoChangeTemporal};
  for (Action& a : down_action_history_)
    a = {kNoChangeSpatial, kNoChangeTemporal};
  num_layers_ = 1;
  ResetContentState();
  ResetRates();
}

// Bad arguments are refused before Reset, so a failed call leaves the earlier state as it was. The
// size and frame rate given here are also stored as the native ones, and the native frame rate is
// what a temporal step up returns to.
int VCMQualityMode::Initialize(float target_bitrate,
                               float user_framerate,
                               uint16_t width,
                               uint16_t height,
                               int num_layers) {
  if (user_framerate == 0.0f || width == 0 || height == 0)
    return -4;
  Reset();
  target_bitrate_ = target_bitrate;
  incoming_framerate_ = user_framerate;
  UpdateCodecParameters(user_framerate, width, height);
  native_width_ = width;
  native_height_ = height;
  native_frame_rate_ = user_framerate;
  num_layers_ = num_layers < 1 ? 1 : num_layers;
  // Reset computed the buffer level from a target of 0, so it is set again now that the target is
  // known.
  buffer_level_ = 0.5f * target_bitrate_;
  per_frame_bandwidth_ = target_bitrate_ / user_framerate;
  init_ = true;
  return 0;
}

// Leaves the native values and the step history untouched, so an applied decision can be reported
// here without losing the way back up.
void VCMQualityMode::UpdateCodecParameters(float frame_rate,
                                           uint16_t width,
                                           uint16_t height) {
  width_ = width;
  height_ = height;
  user_frame_rate_ = frame_rate;
  image_type_ = GetImageType(width, height);
}

void VCMQualityMode::UpdateEncodedSize(size_t encoded_size) {
  frame_cnt_++;
  // Everything is in kilobits: each frame adds its share of the target and removes its own size.
  // At 300 kbit/s and 30 fps the share is 10 and the level starts at 150; frames of 2500 bytes
  // remove 20 each, so the fourteenth brings the level to 10, under the bound of 15, and is
  // counted as low.
  buffer_level_ += per_frame_bandwidth_ - 8.0f * encoded_size / 1000.0f;
  // A nearly empty buffer means the encoder struggles to meet the target.
  if (buffer_level_ <= kPercBufferThr * target_bitrate_)
    low_buffer_cnt_++;
}

void VCMQualityMode::UpdateRates(float target_bitrate,
                                 float encoder_sent_rate,
                                 float incoming_framerate,
                                 uint8_t packet_loss) {
  // The mismatch is of the rate that was in force over the last period.
  sum_target_rate_ += target_bitrate_;
  update_rate_cnt_++;
  sum_packet_loss_ += packet_loss / 255.0f;
  // Without a target there is nothing to divide by, so such an update adds no mismatch although it
  // still counts in the averages.
  if (target_bitrate_ > 0.0f) {
    const float diff = target_bitrate_ - encoder_sent_rate;
    sum_rate_mm_ += fabsf(diff) / target_bitrate_;
    // Positive means the encoder sent less than its target, negative that it sent more. Only the
    // direction is summed here, so one large miss cannot outweigh many small ones.
    sum_rate_mm_sgn_ += diff > 0 ? 1.0f : (diff < 0 ? -1.0f : 0.0f);
  }
  target_bitrate_ = target_bitrate;
  incoming_framerate_ = incoming_framerate;
  sum_incoming_framerate_ += incoming_framerate_;
  // Used by UpdateEncodedSize for the frames that follow; a frame rate of 0 gives 0 instead of a
  // division by zero.
  per_frame_bandwidth_ =
      incoming_framerate_ > 0.0f ? target_bitrate_ / incoming_framerate_ : 0.0f;
}

void VCMQualityMode::UpdateContent(const ContentMetrics* content_metrics) {
  content_metrics_ = content_metrics;
}

void VCMQualityMode::ComputeContentClass() {
  motion_value_ = content_metrics_->motion_magnitude;
  if (motion_value_ < kLowMotion)
    motion_level_ = kLow;
  else if (motion_value_ > kHighMotion)
    motion_level_ = kHigh;
  else
    motion_level_ = kDefault;

  spatial_value_ = (content_metrics_->spatial_pred_err +
                    content_metrics_->spatial_pred_err_h +
                    content_metrics_->spatial_pred_err_v) /
                   3.0f;
  // Types above 5 have both texture bounds lowered, to 0.0315 and 0.018, so the same prediction
  // error can rank higher in a large picture.
  const float scale = image_type_ > 5 ? kScaleTexture : 1.0f;
  if (spatial_value_ > scale * kHighTexture)
    spatial_level_ = kHigh;
  else if (spatial_value_ < scale * kLowTexture)
    spatial_level_ = kLow;
  else
    spatial_level_ = kDefault;
  // The levels are numbered low 0, high 1, default 2, so the class is not a scale of difficulty.
  // High motion with default texture gives 3 * 1 + 2 = 5. The rate and action tables depend on
  // this numbering.
  content_class_ = 3 * motion_level_ + spatial_level_;
}

void VCMQualityMode::ComputeEncoderState() {
  encoder_state_ = kStableEncoding;
  if (avg_ratio_buffer_low_ > kLowBufferRatio ||
      (avg_rate_mismatch_ > kMaxRateMismatch &&
       avg_rate_mismatch_sgn_ < kRateUnderShoot)) {
    encoder_state_ = kStressedEncoding;
  }
  // Tested last so that it overrides a stressed result: an encoder with many low-buffer frames
  // that nevertheless sends far below target in nearly every update ends up as easy, and the
  // stressed route to a reduction stays closed.
  if (avg_rate_mismatch_ > kMaxRateMismatch &&
      avg_rate_mismatch_sgn_ > kRateOverShoot) {
    encoder_state_ = kEasyEncoding;
  }
}

// The caller receives a pointer to the member that holds the decision, which the next call
// overwrites. A return of 0 does not mean that something changed; the two change flags tell that.
// Before initialisation the pointer is left unwritten.
int VCMQualityMode::SelectResolution(QualityModeScale** qm) {
  if (!init_)
    return -7;
  *qm = &qm_;
  // The default decision: what there is now, unchanged.
  qm_.codec_width = width_;
  qm_.codec_height = height_;
  qm_.frame_rate = user_frame_rate_;
  qm_.change_resolution_spatial = false;
  qm_.change_resolution_temporal = false;
  qm_.spatial_width_fact = 1.0f;
  qm_.spatial_height_fact = 1.0f;
  qm_.temporal_fact = 1.0f;
  action_ = {kNoChangeSpatial, kNoChangeTemporal};
  if (!content_metrics_) {
    const bool was_init = init_;
    Reset();
    init_ = was_init;
    qm_.codec_width = width_;
    qm_.codec_height = height_;
    return 0;
  }

  ComputeContentClass();

  avg_target_rate_ = avg_incoming_framerate_ = 0.0f;
  avg_rate_mismatch_ = avg_rate_mismatch_sgn_ = avg_packet_loss_ = 0.0f;
  if (update_rate_cnt_ > 0) {
    const float n = static_cast<float>(update_rate_cnt_);
    avg_target_rate_ = sum_target_rate_ / n;
    avg_incoming_framerate_ = sum_incoming_framerate_ / n;
    avg_rate_mismatch_ = sum_rate_mm_ / n;
    avg_rate_mismatch_sgn_ = sum_rate_mm_sgn_ / n;
    avg_packet_loss_ = sum_packet_loss_ / n;
  }
  // The latest value gets extra weight over the period's mean: a mean of 300 with a current target
  // of 100 gives 0.7 * 300 + 0.3 * 100 = 240 kbit/s.
  avg_target_rate_ =
      kWeightRate * avg_target_rate_ + (1.0f - kWeightRate) * target_bitrate_;
  avg_incoming_framerate_ = kWeightRate * avg_incoming_framerate_ +
                            (1.0f - kWeightRate) * incoming_framerate_;
  avg_ratio_buffer_low_ =
      frame_cnt_ > 0 ? static_cast<float>(low_buffer_cnt_) / frame_cnt_ : 0.0f;
  // Each temporal layer above the first halves the rate used for the level, so 30 fps in three
  // layers counts as 7.5 fps, level 0. Initialize keeps the layer count at 1 or more, so the shift
  // is never negative.
  framerate_level_ = FrameRateLevel(avg_incoming_framerate_ /
                                    static_cast<float>(1 << (num_layers_ - 1)));
  ComputeEncoderState();

  if (down_action_history_[0].spatial != kNoChangeSpatial ||
      down_action_history_[0].temporal != kNoChangeTemporal) {
    if (GoingUpResolution())
      return 0;
  }
  GoingDownResolution();
  return 0;
}

// The rate that separates enough from too little for the picture after the given factors are
// applied. At 640 x 480 (type 5), 30 fps and content class 4, with all factors 1, it is 0.6 * 400
// * 1.0 = 240 kbit/s. The content class must already have been computed for this decision.
float VCMQualityMode::TransitionRate(float fac_width,
                                     float fac_height,
                                     float fac_temp,
                                     float scale_fac,
                                     bool temporal_up) {
  const int image_type = GetImageType(
      static_cast<uint16_t>(fac_width * width_ + 0.5f),
      static_cast<uint16_t>(fac_height * height_ + 0.5f));
  int level = FrameRateLevel(fac_temp * avg_incoming_framerate_);
  // If the step before the newest was not temporal, the threshold is taken for the native frame
  // rate, not for an estimate from the measured one.
  if (temporal_up && down_action_history_[1].temporal == kNoChangeTemporal)
    level = FrameRateLevel(native_frame_rate_);
  return scale_fac * kScaleTransRate[content_class_] * kMaxRateQm[image_type] *
         kFrameRateFac[level];
}

// Looks only at entry 0, the newest step, so steps are undone in reverse order. After a half step
// left 176 x 144, with class 5 at 30 fps, the candidate is 264 x 216 (type 1), and the average
// target must exceed 1.25 * 0.6 * 50 = 37.5 kbit/s.
bool VCMQualityMode::GoingUpResolution() {
  const Action last = down_action_history_[0];
  float fac_width = 1.0f, fac_height = 1.0f, fac_temp = 1.0f;
  if (last.spatial == kOneHalfSpatial) {
    // Back to three quarters first.
    fac_width = fac_height = 1.5f;
  } else if (last.spatial == kOneQuarterSpatial) {
    fac_width = fac_height = 4.0f / 3.0f;
  }
  if (last.temporal != kNoChangeTemporal)
    fac_temp = kFactorTemporal[last.temporal];

  bool up_spatial = false, up_temporal = false;
  if (last.spatial != kNoChangeSpatial && last.temporal != kNoChangeTemporal) {
    const float t = TransitionRate(fac_width, fac_height, fac_temp,
                                   kTransRateScaleUp, true);
    if ((avg_target_rate_ > t && encoder_state_ == kStableEncoding) ||
        encoder_state_ == kEasyEncoding) {
      up_spatial = up_temporal = true;
    }
  }
  if (!up_spatial && !up_temporal) {
    bool pass_s = false, pass_t = false;
    if (last.spatial != kNoChangeSpatial)
      pass_s = avg_target_rate_ > TransitionRate(fac_width, fac_height, 1.0f,
                                                 kTransRateScaleUp, false);
    if (last.temporal != kNoChangeTemporal)
      pass_t = avg_target_rate_ >
               TransitionRate(1.0f, 1.0f, fac_temp, kTransRateScaleUp, true);
    if (pass_s && pass_t) {
      if (state_dec_factor_spatial_ > state_dec_factor_temporal_)
        up_spatial = true;
      else
        up_temporal = true;
    } else {
      up_spatial = pass_s;
      up_temporal = pass_t;
    }
  }
  if (!up_spatial && !up_temporal)
    return false;

  if (up_spatial) {
    // Factors below 1 enlarge the picture, because UpdateCodecResolution divides by them: 176 / (1
    // / 1.5) = 264.
    qm_.spatial_width_fact = 1.0f / fac_width;
    qm_.spatial_height_fact = 1.0f / fac_height;
    // Any value other than no change makes UpdateCodecResolution apply the factors; the direction
    // comes from the factors, not from the action.
    action_.spatial = last.spatial;
    // A half step is undone to three quarters.
    down_action_history_[0].spatial =
        last.spatial == kOneHalfSpatial ? kOneQuarterSpatial : kNoChangeSpatial;
  }
  if (up_temporal) {
    qm_.temporal_fact = 1.0f / fac_temp;
    action_.temporal = last.temporal;
    down_action_history_[0].temporal = kNoChangeTemporal;
  }
  UpdateDownsamplingState(true);
  UpdateCodecResolution();
  // Comes last because it drops entry 0 only once nothing of it is left. A half step undone to
  // three quarters stays there for a later decision.
  RemoveLastDownAction();
  return true;
}

// For three quarters both dimensions must be multiples of 8: 360 gives 270, but 180 would give the
// odd 135. For one half, multiples of 4 are enough.
bool VCMQualityMode::EvenSize(int spatial_action) const {
  if (spatial_action == kOneQuarterSpatial) {
    return (width_ * 3) % 4 == 0 && (height_ * 3) % 4 == 0 &&
           ((width_ * 3) / 4) % 2 == 0 && ((height_ * 3) / 4) % 2 == 0;
  }
  if (spatial_action == kOneHalfSpatial)
    return width_ % 4 == 0 && height_ % 4 == 0;
  return true;
}

bool VCMQualityMode::GoingDownResolution() {
  const float t = TransitionRate(1.0f, 1.0f, 1.0f, 1.0f, false);
  // A stressed encoder is measured against this higher limit, which leaves out the content
  // scaling. At 640 x 480, 30 fps and class 0 the normal threshold is 160 kbit/s, but under stress
  // a reduction is considered below 400.
  const float max_rate =
      kFrameRateFac[framerate_level_] * kMaxRateQm[image_type_];
  if (!(avg_target_rate_ < t ||
        (encoder_state_ == kStressedEncoding && avg_target_rate_ < max_rate))) {
    return false;
  }
  // With a threshold of 160, rates below 80 are class 0, those from 80 up to 160 are class 1, and
  // 160 or more is class 2, which only a stressed encoder reaches.
  int rate_class = 1;
  if (avg_target_rate_ < 0.5f * t)
    rate_class = 0;
  else if (avg_target_rate_ >= t)
    rate_class = 2;
  // Nine content classes per rate class: rate class 1 with content class 5 gives index 14, which
  // asks for three quarters of the size and no temporal step.
  const int index = rate_class * 9 + content_class_;
  switch (kSpatialAction[index]) {
    case 2:
      action_.spatial = kOneQuarterSpatial;
      break;
    case 4:
      action_.spatial = kOneHalfSpatial;
      break;
    default:
      action_.spatial = kNoChangeSpatial;
  }
  switch (kTemporalAction[index]) {
    case 2:
      action_.temporal = kOneHalfTemporal;
      break;
    case 3:
      action_.temporal = kTwoThirdsTemporal;
      break;
    default:
      action_.temporal = kNoChangeTemporal;
  }
  // The tables know nothing of the current size or of past steps. The adjustment may swap one kind
  // of step for another, so the limits have to be checked after it.
  AdjustAction();
  CheckForConstraints();
  if (action_.spatial == kNoChangeSpatial && action_.temporal == kNoChangeTemporal)
    return false;
  // Must run before the factors are read, as it can change the action and the current size, and
  // before the new step enters the history, or it would find that step itself.
  ConvertSpatialFractionalToWhole();
  qm_.spatial_width_fact = kFactorWidthSpatial[action_.spatial];
  qm_.spatial_height_fact = kFactorHeightSpatial[action_.spatial];
  qm_.temporal_fact = kFactorTemporal[action_.temporal];
  InsertHistory();
  UpdateDownsamplingState(false);
  UpdateCodecResolution();
  return true;
}

// The rules run in order and each sees what the previous ones left, so moving one changes the
// outcome. For example, the swap to a temporal step after an earlier half step is turned into a
// three-quarter step when there are more than two layers.
void VCMQualityMode::AdjustAction() {
  if (spatial_level_ == kDefault && motion_level_ != kHigh &&
      action_.spatial != kNoChangeSpatial && framerate_level_ == 3) {
    action_ = {kNoChangeSpatial, kTwoThirdsTemporal};
  }
  if (motion_level_ == kLow && spatial_level_ == kLow &&
      framerate_level_ <= 1 && action_.temporal != kNoChangeTemporal) {
    action_ = {kOneQuarterSpatial, kNoChangeTemporal};
  }
  if (action_.spatial != kNoChangeSpatial &&
      down_action_history_[0].spatial == kOneHalfSpatial &&
      framerate_level_ != 0) {
    action_ = {kNoChangeSpatial, kTwoThirdsTemporal};
  }
  if (num_layers_ > 2 && action_.temporal != kNoChangeTemporal)
    action_ = {kOneQuarterSpatial, kNoChangeTemporal};
  // Odd picture sizes upset the encoders.
  if (action_.spatial != kNoChangeSpatial && !EvenSize(action_.spatial))
    action_ = {kNoChangeSpatial, kTwoThirdsTemporal};
}

void VCMQualityMode::CheckForConstraints() {
  const float fs = kFactorWidthSpatial[action_.spatial] *
                   kFactorHeightSpatial[action_.spatial];
  const float ft = kFactorTemporal[action_.temporal];
  // The limit applies to the accumulated reduction including this step. After one half step (4), a
  // three-quarter step gives about 7.1 and passes, while a second half step would give 16 and is
  // dropped.
  if (action_.spatial != kNoChangeSpatial &&
      (static_cast<uint32_t>(width_) * height_ <= kMinImageSize ||
       state_dec_factor_spatial_ * fs > kMaxSpatialDown)) {
    action_.spatial = kNoChangeSpatial;
  }
  // Exactly 3 is still allowed: a step to two thirds followed by one to a half gives 1.5 * 2 = 3,
  // but two halvings would give 4.
  if (action_.temporal != kNoChangeTemporal &&
      (avg_incoming_framerate_ <= kMinFrameRate ||
       state_dec_factor_temporal_ * ft > kMaxTempDown)) {
    action_.temporal = kNoChangeTemporal;
  }
  // Each factor can be within its own limit while the product is not: 4 spatial and 2 temporal
  // make 8, and a further three-quarter step would bring about 14.2.
  const float total = state_dec_factor_spatial_ *
                      kFactorWidthSpatial[action_.spatial] *
                      kFactorHeightSpatial[action_.spatial] *
                      state_dec_factor_temporal_ *
                      kFactorTemporal[action_.temporal];
  if (total > kMaxTotalDown) {
    if (action_.spatial != kNoChangeSpatial)
      action_.spatial = kNoChangeSpatial;
    else
      action_.temporal = kNoChangeTemporal;
  }
}

void VCMQualityMode::ConvertSpatialFractionalToWhole() {
  if (action_.spatial != kOneQuarterSpatial)
    return;
  int found = -1;
  // Entry 0 is the newest, so this finds the most recent three-quarter step, even if other steps
  // came after it.
  for (int i = 0; i < kDownActionHistorySize; ++i) {
    if (down_action_history_[i].spatial == kOneQuarterSpatial) {
      found = i;
      break;
    }
  }
  if (found < 0)
    return;
  // Two three-quarter steps become one half step from the size before the
  // first of them, when that is allowed.
  const float fac_quarter = kFactorWidthSpatial[kOneQuarterSpatial] *
                            kFactorHeightSpatial[kOneQuarterSpatial];
  const float new_state = state_dec_factor_spatial_ / fac_quarter *
                          kFactorWidthSpatial[kOneHalfSpatial] *
                          kFactorHeightSpatial[kOneHalfSpatial];
  // The limits are tested again because a half step removes more than the pair it replaces: a
  // factor of 4 against about 3.16. If it fails, the plain three-quarter step goes ahead.
  if (new_state > kMaxSpatialDown ||
      new_state * state_dec_factor_temporal_ *
              kFactorTemporal[action_.temporal] > kMaxTotalDown) {
    return;
  }
  // The earlier step is taken back here, in the factor, the size and the history, so that the half
  // step is counted from the larger picture. At 480 x 360, reached from 640 x 480, the factor
  // returns from 1.78 to 1 and the size to 640 x 480; the half step then yields 320 x 240 and a
  // factor of 4.
  action_.spatial = kOneHalfSpatial;
  state_dec_factor_spatial_ /= fac_quarter;
  width_ = static_cast<uint16_t>(width_ * 4.0f / 3.0f + 0.5f);
  height_ = static_cast<uint16_t>(height_ * 4.0f / 3.0f + 0.5f);
  down_action_history_[found].spatial = kNoChangeSpatial;
  // An entry with nothing left is closed up, since an empty entry reaching the front would end the
  // undoing of older steps.
  if (down_action_history_[found].temporal == kNoChangeTemporal) {
    for (int i = found; i < kDownActionHistorySize - 1; ++i)
      down_action_history_[i] = down_action_history_[i + 1];
    down_action_history_[kDownActionHistorySize - 1] = {kNoChangeSpatial,
                                                         kNoChangeTemporal};
  }
}

// The oldest entry would drop off the end, but a full history is not reached: each step multiplies
// the total by at least 1.5 and the total is capped at 9, so at most five steps are pending.
void VCMQualityMode::InsertHistory() {
  for (int i = kDownActionHistorySize - 1; i > 0; --i)
    down_action_history_[i] = down_action_history_[i - 1];
  down_action_history_[0] = action_;
}

void VCMQualityMode::RemoveLastDownAction() {
  if (down_action_history_[0].spatial != kNoChangeSpatial ||
      down_action_history_[0].temporal != kNoChangeTemporal)
    return;
  for (int i = 0; i < kDownActionHistorySize - 1; ++i)
    down_action_history_[i] = down_action_history_[i + 1];
  down_action_history_[kDownActionHistorySize - 1] = {kNoChangeSpatial,
                                                       kNoChangeTemporal};
}

void VCMQualityMode::UpdateDownsamplingState(bool up) {
  const float fs = qm_.spatial_width_fact * qm_.spatial_height_fact;
  const float ft = qm_.temporal_fact;
  (void)up;
  // The decision's factors are below 1 when going up, so one product
  // serves both directions.
  state_dec_factor_spatial_ *= fs;
  state_dec_factor_temporal_ *= ft;
}

void VCMQualityMode::UpdateCodecResolution() {
  if (action_.spatial != kNoChangeSpatial) {
    qm_.change_resolution_spatial = true;
    // Written to the decision only; the member size stays as it is until the owner reports the new
    // one through UpdateCodecParameters. Adding 0.5 rounds to the nearest pixel instead of cutting
    // off.
    qm_.codec_width =
        static_cast<uint16_t>(width_ / qm_.spatial_width_fact + 0.5f);
    qm_.codec_height =
        static_cast<uint16_t>(height_ / qm_.spatial_height_fact + 0.5f);
  }
  if (action_.temporal != kNoChangeTemporal) {
    qm_.change_resolution_temporal = true;
    const bool still_reduced =
        down_action_history_[0].temporal != kNoChangeTemporal;
    qm_.frame_rate = still_reduced || qm_.temporal_fact > 1.0f
                         ? avg_incoming_framerate_ / qm_.temporal_fact + 0.5f
                         : native_frame_rate_;
  }
}

}  // namespace webrtc
