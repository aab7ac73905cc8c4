/*
 * Splits a bandwidth estimate between video and loss protection, and decides when frames are
 * dropped, video is suspended or the resolution changes. SetTargetRates is the centre: it feeds
 * rate, round trip time and loss to the protection logic, subtracts the protection overhead and
 * hands the rest to the frame dropper, the quality mode and the suspension check. Its inputs come
 * from two per-frame paths: DropFrame records captured frames, and AccountEncodedImage records
 * encoder output. Entry points take crit_sect_, and the helpers they call rely on it being held,
 * since they share the same rates, histories and counters.
 */
#include "webrtc/modules/video_coding/main/source/media_optimization.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The initializer of loss_prot_logic_ reads clock_, so clock_ has to be declared before it in the
// class. Reset at the end passes the initial state on to the helper objects.
MediaOptimization::MediaOptimization(Clock* clock)
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      clock_(clock),
      max_bit_rate_(0),
      send_codec_type_(kVideoCodecUnknown),
      codec_width_(0),
      codec_height_(0),
      user_frame_rate_(0),
      frame_dropper_(new FrameDropper()),
      loss_prot_logic_(new VCMProtectionLogic(clock_->TimeInMilliseconds())),
      fraction_lost_(0),
      max_payload_size_(1460),
      video_target_bitrate_(0),
      incoming_frame_rate_(0),
      enable_qm_(false),
      avg_sent_bit_rate_bps_(0),
      avg_sent_framerate_(0),
      key_frame_cnt_(0),
      delta_frame_cnt_(0),
      content_(new VCMContentMetricsFilter()),
      qm_resolution_(new VCMQualityMode()),
      last_qm_update_time_(0),
      last_change_time_(0),
      num_layers_(1),
      suspension_enabled_(false),
      video_suspended_(false),
      suspension_threshold_bps_(0),
      suspension_window_bps_(0) {
  // -1 marks an unused slot; ProcessIncomingFrameRate stops at the first value that is not
  // positive.
  std::fill(std::begin(incoming_frame_times_), std::end(incoming_frame_times_),
            -1);
  Reset();
}

MediaOptimization::~MediaOptimization() {}

// Returns rates, counters and helper objects to their starting state, but keeps the payload size,
// the quality mode switch and the suspension settings.
void MediaOptimization::Reset() {
  CriticalSectionScoped lock(crit_sect_.get());
  // The current max_payload_size_ is passed back in because this call overwrites it; a zero here
  // would turn off the packet estimates in AccountEncodedImage.
  SetEncodingParametersLocked(kVideoCodecUnknown, 0, 0, 0, 0, 0, 0,
                              max_payload_size_);
  std::fill(std::begin(incoming_frame_times_), std::end(incoming_frame_times_),
            -1);
  // Must be cleared before the UpdateFrameRate call below, which passes this value on.
  incoming_frame_rate_ = 0.0f;
  frame_dropper_->Reset();
  frame_dropper_->SetRates(0, 0);
  loss_prot_logic_->Reset(clock_->TimeInMilliseconds());
  loss_prot_logic_->UpdateFrameRate(incoming_frame_rate_);
  content_->Reset();
  qm_resolution_->Reset();
  video_target_bitrate_ = 0;
  codec_width_ = 0;
  codec_height_ = 0;
  user_frame_rate_ = 0;
  key_frame_cnt_ = 0;
  delta_frame_cnt_ = 0;
  last_qm_update_time_ = 0;
  // The call to SetEncodingParametersLocked above set this to the current time, so clearing it has
  // to come afterwards.
  last_change_time_ = 0;
  encoded_frame_samples_.clear();
  avg_sent_bit_rate_bps_ = 0;
  num_layers_ = 1;
}

void MediaOptimization::SetEncodingParameters(VideoCodecType send_codec_type,
                                              int32_t max_bit_rate,
                                              uint32_t target_bitrate,
                                              uint16_t width,
                                              uint16_t height,
                                              uint32_t frame_rate,
                                              int num_layers,
                                              int32_t mtu) {
  CriticalSectionScoped lock(crit_sect_.get());
  SetEncodingParametersLocked(send_codec_type, max_bit_rate, target_bitrate,
                              width, height, frame_rate, num_layers, mtu);
}

// Expects crit_sect_ to be held. It stores the target as given; the max_bit_rate limit is applied
// later, in SetTargetRates.
void MediaOptimization::SetEncodingParametersLocked(
    VideoCodecType send_codec_type,
    int32_t max_bit_rate,
    uint32_t target_bitrate,
    uint16_t width,
    uint16_t height,
    uint32_t frame_rate,
    int num_layers,
    int32_t mtu) {
  // Restarts the waiting time in CheckStatusForQMchange, so that no quality decision follows
  // directly on new settings.
  last_change_time_ = clock_->TimeInMilliseconds();
  content_->Reset();
  content_->UpdateFrameRate(static_cast<float>(frame_rate));

  max_bit_rate_ = max_bit_rate;
  send_codec_type_ = send_codec_type;
  video_target_bitrate_ = static_cast<int>(target_bitrate);
  const float target_kbps = target_bitrate / 1000.0f;
  loss_prot_logic_->UpdateBitRate(target_kbps);
  loss_prot_logic_->UpdateFrameRate(static_cast<float>(frame_rate));
  loss_prot_logic_->UpdateFrameSize(width, height);
  loss_prot_logic_->UpdateNumLayers(num_layers);
  frame_dropper_->Reset();
  frame_dropper_->SetRates(target_kbps, static_cast<float>(frame_rate));
  user_frame_rate_ = static_cast<float>(frame_rate);
  codec_width_ = width;
  codec_height_ = height;
  // Zero or negative layer counts are stored as 1; Reset, for example, passes 0.
  num_layers_ = num_layers <= 1 ? 1 : num_layers;
  max_payload_size_ = mtu;
  // Reads the members assigned above, so it has to stay after them.
  qm_resolution_->Initialize(target_kbps, user_frame_rate_, codec_width_,
                             codec_height_, num_layers_);
}

// Returns the rate left for the encoder in bits per second. The value is returned even when video
// is suspended; the suspended state shows through IsVideoSuspended and DropFrame.
uint32_t MediaOptimization::SetTargetRates(
    uint32_t target_bitrate,
    uint8_t fraction_lost,
    int64_t round_trip_time_ms,
    VCMProtectionCallback* protection_callback,
    VCMQMSettingsCallback* qmsettings_callback) {
  CriticalSectionScoped lock(crit_sect_.get());
  // A limit of zero or less means no limit. With a limit of 1,000,000, a target of 1,500,000
  // becomes 1,000,000. The sign is tested first, which makes the cast to unsigned valid.
  if (max_bit_rate_ > 0 && target_bitrate > static_cast<uint32_t>(max_bit_rate_))
    target_bitrate = max_bit_rate_;
  const float target_kbps = target_bitrate / 1000.0f;
  loss_prot_logic_->UpdateBitRate(target_kbps);
  loss_prot_logic_->UpdateRtt(round_trip_time_ms);
  // This is the average from the last time samples were counted, and it is 0 before any frame has
  // been encoded, hence the floor of 1.
  float sent_frame_rate = static_cast<float>(avg_sent_framerate_);
  if (sent_frame_rate < 1.0f)
    sent_frame_rate = 1.0f;
  loss_prot_logic_->UpdateFrameRate(sent_frame_rate);
  fraction_lost_ = fraction_lost;

  // Protect against the worst loss of the last seconds.
  const uint8_t filtered_loss = loss_prot_logic_->FilteredLoss(
      clock_->TimeInMilliseconds(), kMaxFilter, fraction_lost);
  loss_prot_logic_->UpdateFilteredLoss(filtered_loss);

  uint32_t protection_overhead_bps = 0;
  float sent_video_rate_kbps = 0.0f;
  // Without a selected method or without a callback the overhead stays 0 and the whole target goes
  // to video.
  VCMProtectionMethod* method = loss_prot_logic_->SelectedMethod();
  if (method) {
    // Has to run after the rate, round trip time, frame rate and loss updates above and before the
    // protection factors are read below.
    loss_prot_logic_->UpdateMethod();
    if (protection_callback) {
      FecParameters delta_params = {};
      FecParameters key_params = {};
      delta_params.fec_rate = method->RequiredProtectionFactorD();
      key_params.fec_rate = method->RequiredProtectionFactorK();
      delta_params.use_uep_protection = method->RequiredUepProtectionD();
      key_params.use_uep_protection = method->RequiredUepProtectionK();
      delta_params.max_fec_frames = method->MaxFramesFec();
      key_params.max_fec_frames = method->MaxFramesFec();
      delta_params.fec_mask_type = kFecMaskRandom;
      key_params.fec_mask_type = kFecMaskRandom;
      uint32_t sent_video_rate_bps = 0;
      uint32_t sent_nack_rate_bps = 0;
      uint32_t sent_fec_rate_bps = 0;
      // The callback receives the wanted FEC settings and reports the rates actually sent through
      // the last three pointers. It runs with crit_sect_ held.
      protection_callback->ProtectionRequest(
          &delta_params, &key_params, &sent_video_rate_bps,
          &sent_nack_rate_bps, &sent_fec_rate_bps);
      // Widened to 64 bits before adding, so the total cannot wrap.
      const uint64_t sent_total = static_cast<uint64_t>(sent_video_rate_bps) +
                                  sent_nack_rate_bps + sent_fec_rate_bps;
      if (sent_total > 0) {
        // Applies the measured share of NACK and FEC to the new target, rounded to nearest. For a
        // target of 1,000,000 with 800,000 video, 50,000 NACK and 150,000 FEC sent, the overhead
        // is 200,000 and video gets 800,000. If nothing was sent, the share is undefined and the
        // overhead stays 0.
        protection_overhead_bps = static_cast<uint32_t>(
            target_bitrate *
                static_cast<double>(sent_nack_rate_bps + sent_fec_rate_bps) /
                sent_total +
            0.5);
      }
      // Protection never takes more than half of the rate.
      protection_overhead_bps =
          std::min(protection_overhead_bps, target_bitrate >> 1);
      sent_video_rate_kbps = sent_video_rate_bps / 1000.0f;
    }
  }
  video_target_bitrate_ =
      static_cast<int>(target_bitrate - protection_overhead_bps);

  // The dropper works against the video share, not the full target, because protection packets do
  // not come out of the encoder.
  frame_dropper_->SetRates(video_target_bitrate_ / 1000.0f,
                           incoming_frame_rate_);

  if (enable_qm_ && qmsettings_callback) {
    qm_resolution_->UpdateRates(video_target_bitrate_ / 1000.0f,
                                sent_video_rate_kbps, incoming_frame_rate_,
                                fraction_lost_);
    if (CheckStatusForQMchange())
      SelectQuality(qmsettings_callback);
    // Runs whether or not a new quality was selected, so short-term averages cover one interval
    // between calls.
    content_->ResetShortTermAvgData();
  }

  // Comes last because it compares the final video_target_bitrate_, after the overhead was taken
  // off.
  CheckSuspendConditions();
  return static_cast<uint32_t>(video_target_bitrate_);
}

// With a threshold of 100,000 and a window of 15,000, video stops below 100,000 and resumes above
// 115,000. In between, the current state is kept.
void MediaOptimization::CheckSuspendConditions() {
  if (!suspension_enabled_)
    return;
  if (video_suspended_) {
    // Resume only clearly above the threshold, so that a rate hovering at
    // it does not switch video on and off.
    if (video_target_bitrate_ >
        suspension_threshold_bps_ + suspension_window_bps_)
      video_suspended_ = false;
  } else if (video_target_bitrate_ < suspension_threshold_bps_) {
    video_suspended_ = true;
  }
}

// Both times must lie far enough back: the last quality decision, and the last change of encoding
// parameters. This gives the content and rate averages time to build up.
bool MediaOptimization::CheckStatusForQMchange() {
  const int64_t now = clock_->TimeInMilliseconds();
  return now - last_qm_update_time_ >= kQmMinIntervalMs &&
         now - last_change_time_ >= kQmMinIntervalMs;
}

int32_t MediaOptimization::SelectQuality(VCMQMSettingsCallback* callback) {
  qm_resolution_->ResetContentState();
  qm_resolution_->UpdateContent(content_->LongTermAvgData());
  QualityModeScale* qm = nullptr;
  const int32_t ret = qm_resolution_->SelectResolution(&qm);
  // On failure last_qm_update_time_ is left alone, so the next SetTargetRates call may try again
  // at once.
  if (ret < 0)
    return ret;
  QMUpdate(qm, callback);
  // The averages and the interval start over even if QMUpdate found nothing to change, so the next
  // decision rests on fresh data.
  qm_resolution_->ResetRates();
  last_qm_update_time_ = clock_->TimeInMilliseconds();
  content_->Reset();
  return 0;
}

// Applies a selected mode to the local state first, then tells the callback and the content and
// quality objects. Returns false, with nothing touched, if neither size nor frame rate changes.
bool MediaOptimization::QMUpdate(QualityModeScale* qm,
                                 VCMQMSettingsCallback* callback) {
  if (!qm->change_resolution_spatial && !qm->change_resolution_temporal)
    return false;
  if (qm->change_resolution_temporal) {
    // The old arrival times describe the previous rate, so they are dropped. The rate set here
    // then holds until two new frames have arrived and ProcessIncomingFrameRate can measure again.
    incoming_frame_rate_ = qm->frame_rate;
    std::fill(std::begin(incoming_frame_times_),
              std::end(incoming_frame_times_), -1);
  }
  if (qm->change_resolution_spatial) {
    codec_width_ = qm->codec_width;
    codec_height_ = qm->codec_height;
  }
  LOG(LS_INFO) << "Media optimizer requests the video resolution to be "
                  "changed to "
               << qm->codec_width << "x" << qm->codec_height << "@"
               << qm->frame_rate;
  // Uses the stored size, which is also right when only the frame rate changed. The fraction of
  // the frame rate is cut off here, while the two calls below get the full value.
  callback->SetVideoQMSettings(static_cast<uint32_t>(qm->frame_rate),
                               codec_width_, codec_height_);
  content_->UpdateFrameRate(qm->frame_rate);
  qm_resolution_->UpdateCodecParameters(qm->frame_rate, codec_width_,
                                        codec_height_);
  return true;
}

void MediaOptimization::EnableFrameDropper(bool enable) {
  CriticalSectionScoped lock(crit_sect_.get());
  frame_dropper_->Enable(enable);
}

void MediaOptimization::EnableProtectionMethod(bool enable,
                                               VCMProtectionMethodType method) {
  CriticalSectionScoped lock(crit_sect_.get());
  if (enable) {
    loss_prot_logic_->SetMethod(method);
  } else if (loss_prot_logic_->SelectedType() == method) {
    loss_prot_logic_->SetMethod(kProtNone);
  }
}

VCMProtectionMethodType MediaOptimization::SelectedProtectionMethod() const {
  CriticalSectionScoped lock(crit_sect_.get());
  return loss_prot_logic_->SelectedType();
}

void MediaOptimization::EnableQualityMode(bool enable) {
  CriticalSectionScoped lock(crit_sect_.get());
  enable_qm_ = enable;
}

// Stores the limits and starts unsuspended; the next SetTargetRates call decides whether video is
// suspended.
void MediaOptimization::SuspendBelowMinBitrate(int threshold_bps,
                                               int window_bps) {
  CriticalSectionScoped lock(crit_sect_.get());
  suspension_threshold_bps_ = threshold_bps;
  suspension_window_bps_ = window_bps;
  suspension_enabled_ = true;
  video_suspended_ = false;
}

bool MediaOptimization::IsVideoSuspended() const {
  CriticalSectionScoped lock(crit_sect_.get());
  return video_suspended_;
}

uint32_t MediaOptimization::InputFrameRate() {
  CriticalSectionScoped lock(crit_sect_.get());
  return InputFrameRateInternal();
}

// Recomputes against the current time before rounding to the nearest integer, so old arrivals can
// fall out of the window even when no new frame came in.
uint32_t MediaOptimization::InputFrameRateInternal() {
  ProcessIncomingFrameRate(clock_->TimeInMilliseconds());
  return static_cast<uint32_t>(incoming_frame_rate_ + 0.5f);
}

uint32_t MediaOptimization::SentFrameRate() {
  CriticalSectionScoped lock(crit_sect_.get());
  // Purging first lets the average fall when the encoder stops producing output.
  PurgeOldFrameSamples(clock_->TimeInMilliseconds());
  UpdateSentFramerate();
  return avg_sent_framerate_;
}

uint32_t MediaOptimization::SentBitRate() {
  CriticalSectionScoped lock(crit_sect_.get());
  const int64_t now_ms = clock_->TimeInMilliseconds();
  PurgeOldFrameSamples(now_ms);
  UpdateSentBitrate(now_ms);
  return avg_sent_bit_rate_bps_;
}

void MediaOptimization::SentFrameCount(FrameCounts* frame_count) const {
  CriticalSectionScoped lock(crit_sect_.get());
  frame_count->key_frames = static_cast<int>(key_frame_cnt_);
  frame_count->delta_frames = static_cast<int>(delta_frame_cnt_);
}

void MediaOptimization::UpdateContentData(const ContentMetrics* content_metrics) {
  CriticalSectionScoped lock(crit_sect_.get());
  // Null means no content metrics are available: quality mode goes off and stays off until
  // EnableQualityMode turns it on again.
  if (!content_metrics) {
    enable_qm_ = false;
    qm_resolution_->Reset();
  } else {
    content_->UpdateContentData(content_metrics);
  }
}

// Call once per captured frame, since each call records an arrival. The arrival and the leak are
// handled before the suspension test, so the rate and the dropper keep up with time while video is
// suspended.
bool MediaOptimization::DropFrame() {
  CriticalSectionScoped lock(crit_sect_.get());
  UpdateIncomingFrameRate();
  frame_dropper_->Leak(static_cast<uint32_t>(InputFrameRateInternal()));
  if (video_suspended_)
    return true;
  return frame_dropper_->DropFrame();
}

void MediaOptimization::UpdateIncomingFrameRate() {
  const int64_t now = clock_->TimeInMilliseconds();
  if (incoming_frame_times_[0] != 0) {
    // Shifts from the old end to the new, so no entry is overwritten before it is copied; the
    // oldest one falls out.
    for (int i = kFrameCountHistorySize - 2; i >= 0; --i)
      incoming_frame_times_[i + 1] = incoming_frame_times_[i];
  }
  incoming_frame_times_[0] = now;
  ProcessIncomingFrameRate(now);
}

// Measures the rate from the arrival times, newest first. Arrivals at 1000, 1040, 1080 and 1120 ms
// give 3 intervals over 120 ms, which is 25 frames per second.
void MediaOptimization::ProcessIncomingFrameRate(int64_t now) {
  int32_t num = 0;
  int32_t nr_of_frames = 0;
  for (num = 1; num < kFrameCountHistorySize - 1; ++num) {
    if (incoming_frame_times_[num] <= 0 ||
        now - incoming_frame_times_[num] > kFrameHistoryWinMs) {
      break;
    }
    nr_of_frames++;
  }
  // With no usable earlier arrival the previous rate is kept, which preserves a rate set by
  // QMUpdate.
  if (num > 1) {
    const int64_t diff = incoming_frame_times_[0] - incoming_frame_times_[num - 1];
    incoming_frame_rate_ = 0.0f;
    if (diff > 0)
      incoming_frame_rate_ = nr_of_frames * 1000.0f / static_cast<float>(diff);
  }
}

void MediaOptimization::PurgeOldFrameSamples(int64_t now_ms) {
  // Samples are appended in order of completion, so the oldest is at the front and the loop can
  // stop at the first one inside the window.
  while (!encoded_frame_samples_.empty() &&
         now_ms - encoded_frame_samples_.front().time_complete_ms >
             kBitrateAverageWinMs) {
    encoded_frame_samples_.pop_front();
  }
}

void MediaOptimization::UpdateSentBitrate(int64_t now_ms) {
  if (encoded_frame_samples_.empty()) {
    avg_sent_bit_rate_bps_ = 0;
    return;
  }
  size_t framesize_sum = 0;
  for (const EncodedFrameSample& s : encoded_frame_samples_)
    framesize_sum += s.size_bytes;
  // Measured from the oldest sample to now. 50,000 bytes with the oldest sample 500 ms back give
  // 800,000 bits per second. Below 1 ms the division is skipped and the plain bit count is used.
  const float denom =
      static_cast<float>(now_ms - encoded_frame_samples_.front().time_complete_ms);
  if (denom >= 1.0f) {
    avg_sent_bit_rate_bps_ =
        static_cast<uint32_t>(framesize_sum * 8.0f * 1000.0f / denom + 0.5f);
  } else {
    avg_sent_bit_rate_bps_ = static_cast<uint32_t>(framesize_sum * 8);
  }
}

void MediaOptimization::UpdateSentFramerate() {
  if (encoded_frame_samples_.size() <= 1) {
    avg_sent_framerate_ = static_cast<uint32_t>(encoded_frame_samples_.size());
    return;
  }
  const uint32_t count = static_cast<uint32_t>(encoded_frame_samples_.size());
  avg_sent_framerate_ = count;
  // Unsigned subtraction gives the right distance even if the timestamp wrapped between the two
  // samples. A difference in the upper half of the range means the order is reversed, and the
  // sample count is then used instead.
  const uint32_t span = encoded_frame_samples_.back().timestamp -
                        encoded_frame_samples_.front().timestamp;
  if (span > 0 && span < 0x80000000u) {
    // Intervals times 90000 ticks per second, divided by the span; adding half the span rounds to
    // nearest. Four frames 3000 ticks apart span 9000 and give 30.
    avg_sent_framerate_ = (span / 2 + 90000u * (count - 1)) / span;
  }
}

int32_t MediaOptimization::AccountEncodedImage(const EncodedImage& image) {
  CriticalSectionScoped lock(crit_sect_.get());
  const int64_t now_ms = clock_->TimeInMilliseconds();
  PurgeOldFrameSamples(now_ms);
  // Only the newest sample is compared, so images of one frame must arrive one after another to be
  // merged.
  if (!encoded_frame_samples_.empty() &&
      encoded_frame_samples_.back().timestamp == image._timeStamp) {
    // Several images of one captured frame (simulcast, layers) count once.
    encoded_frame_samples_.back().size_bytes += image._length;
    encoded_frame_samples_.back().time_complete_ms = now_ms;
  } else {
    encoded_frame_samples_.push_back({image._length, image._timeStamp, now_ms});
  }
  UpdateSentBitrate(now_ms);
  UpdateSentFramerate();
  // An empty image still enters the samples above, but does not reach the dropper, the packet
  // estimates or the frame counters.
  if (image._length > 0) {
    const bool delta_frame = image._frameType != kKeyFrame;
    frame_dropper_->Fill(image._length, delta_frame);
    if (max_payload_size_ > 0) {
      // Kept as a fraction: 2190 bytes with a payload size of 1460 count as 1.5 packets.
      const float min_packets_per_frame =
          image._length / static_cast<float>(max_payload_size_);
      if (delta_frame)
        loss_prot_logic_->UpdatePacketsPerFrame(min_packets_per_frame, now_ms);
      else
        loss_prot_logic_->UpdateKeyPacketsPerFrame(min_packets_per_frame,
                                                   now_ms);
      if (enable_qm_)
        qm_resolution_->UpdateEncodedSize(image._length);
    }
    if (!delta_frame) {
      loss_prot_logic_->UpdateKeyFrameSize(static_cast<float>(image._length));
      // Counts images rather than captured frames: three non-empty key images with one timestamp
      // add 3 here but form a single sample.
      key_frame_cnt_++;
    } else {
      delta_frame_cnt_++;
    }
  }
  return 0;
}

}  // namespace webrtc
