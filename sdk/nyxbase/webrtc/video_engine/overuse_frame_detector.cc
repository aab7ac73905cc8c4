#include "webrtc/video_engine/overuse_frame_detector.h"

#include <math.h>

#include <algorithm>
#include <list>
#include <map>

#include "webrtc/base/exp_filter.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/logging.h"

namespace webrtc {

namespace {

const int64_t kProcessIntervalMs = 5000;
// Per-frame samples weigh by the time they stand for, in frames of 33 ms.
const float kSampleDiffMs = 33.0f;
const float kMaxExp = 7.0f;
const int64_t kQueueDelayExpPeriodMs = 5000;
const int kStandardRampUpDelayMs = 40 * 1000;
const int kQuickRampUpDelayMs = 10 * 1000;
const double kRampUpBackoffFactor = 2.0;
const int kMaxRampUpDelayMs = 240 * 1000;
const int kMaxOverusesBeforeApplyRampupDelay = 4;
const size_t kMaxCaptureTimes = 200;
const size_t kMaxProcessingQueueSize = 90;

float SampleExponent(int64_t diff_ms) {
  return std::min(static_cast<float>(diff_ms) / kSampleDiffMs, kMaxExp);
}

}  // namespace

// Statistics of the time between captured frames.
class OveruseFrameDetector::CaptureDeltas {
 public:
  explicit CaptureDeltas(const CpuOveruseOptions& options)
      : options_(options), filtered_mean_(0.98f), filtered_variance_(0.997f) {
    Reset();
  }

  void Reset() {
    sum_ = 0.0f;
    count_ = 0;
    filtered_variance_.Reset(0.997f);
    const float initial = (options_.low_capture_jitter_threshold_ms +
                           options_.high_capture_jitter_threshold_ms) * 0.5f;
    filtered_variance_.Apply(1.0f, initial * initial);
  }

  void AddSample(float delta_ms) {
    sum_ += delta_ms;
    ++count_;
    if (count_ < static_cast<uint64_t>(options_.min_frame_samples)) {
      filtered_mean_.Reset(0.98f);
      filtered_mean_.Apply(1.0f, sum_ / count_);
      return;
    }
    const float exp = SampleExponent(static_cast<int64_t>(delta_ms));
    filtered_mean_.Apply(exp, delta_ms);
    const float deviation = delta_ms - filtered_mean_.filtered();
    filtered_variance_.Apply(exp, deviation * deviation);
  }

  float StdDev() const {
    return sqrtf(std::max(filtered_variance_.filtered(), 0.0f));
  }

 private:
  float sum_;
  uint64_t count_;
  const CpuOveruseOptions options_;
  rtc::ExpFilter filtered_mean_;
  rtc::ExpFilter filtered_variance_;
};

// Average encode time.
class OveruseFrameDetector::EncodeTimeAvg {
 public:
  EncodeTimeAvg() : filtered_encode_time_ms_(0.5f) {
    filtered_encode_time_ms_.Apply(1.0f, 5.0f);
  }

  void AddSample(float encode_time_ms, int64_t diff_last_sample_ms) {
    filtered_encode_time_ms_.Apply(SampleExponent(diff_last_sample_ms),
                                   encode_time_ms);
  }

  int Value() const {
    return static_cast<int>(filtered_encode_time_ms_.filtered() + 0.5f);
  }

 private:
  rtc::ExpFilter filtered_encode_time_ms_;
};

// Processing time against the time between frames, in percent.
class OveruseFrameDetector::SendProcessingUsage {
 public:
  explicit SendProcessingUsage(const CpuOveruseOptions& options)
      : count_(0),
        options_(options),
        filtered_processing_ms_(kWeightFactorProcessing),
        filtered_frame_diff_ms_(kWeightFactorFrameDiff) {
    Reset();
  }

  void Reset() {
    count_ = 0;
    filtered_frame_diff_ms_.Reset(kWeightFactorFrameDiff);
    filtered_frame_diff_ms_.Apply(1.0f, kInitialSampleDiffMs);
    filtered_processing_ms_.Reset(kWeightFactorProcessing);
    filtered_processing_ms_.Apply(1.0f, InitialProcessingMs());
  }

  void AddCaptureSample(float sample_ms) {
    filtered_frame_diff_ms_.Apply(SampleExponent(static_cast<int64_t>(sample_ms)),
                                  sample_ms);
  }

  void AddSample(float processing_ms, int64_t diff_last_sample_ms) {
    ++count_;
    filtered_processing_ms_.Apply(SampleExponent(diff_last_sample_ms),
                                  processing_ms);
  }

  int Value() const {
    if (count_ < static_cast<uint64_t>(options_.min_frame_samples))
      return static_cast<int>(InitialUsageInPercent() + 0.5f);
    float frame_diff_ms = std::max(filtered_frame_diff_ms_.filtered(), 1.0f);
    frame_diff_ms = std::min(frame_diff_ms, kMaxSampleDiffMs);
    return static_cast<int>(
        100.0f * filtered_processing_ms_.filtered() / frame_diff_ms + 0.5f);
  }

 private:
  static constexpr float kWeightFactorFrameDiff = 0.998f;
  static constexpr float kWeightFactorProcessing = 0.995f;
  static constexpr float kInitialSampleDiffMs = 40.0f;
  static constexpr float kMaxSampleDiffMs = 45.0f;

  float InitialUsageInPercent() const {
    return (options_.low_encode_usage_threshold_percent +
            options_.high_encode_usage_threshold_percent) * 0.5f;
  }
  float InitialProcessingMs() const {
    return InitialUsageInPercent() * kInitialSampleDiffMs / 100;
  }

  uint64_t count_;
  const CpuOveruseOptions options_;
  rtc::ExpFilter filtered_processing_ms_;
  rtc::ExpFilter filtered_frame_diff_ms_;
};

// Frames between capture and sending, by capture time.
class OveruseFrameDetector::FrameQueue {
 public:
  FrameQueue() : last_processing_time_ms_(-1) {}

  void Start(int64_t capture_time_ms, int64_t now) {
    if (frame_times_.size() > kMaxProcessingQueueSize) {
      LogMessage(__FILE__, __LINE__, rtc::LS_WARNING).stream()
          << "Max size reached, removed oldest frame.";
      frame_times_.erase(frame_times_.begin());
    }
    if (frame_times_.find(capture_time_ms) != frame_times_.end())
      return;
    frame_times_[capture_time_ms] = now;
  }

  // The frame's time from capture to sending, or -1 when it is unknown.
  int End(int64_t capture_time_ms, int64_t now) {
    auto it = frame_times_.find(capture_time_ms);
    if (it == frame_times_.end())
      return -1;
    last_processing_time_ms_ = static_cast<int>(now - it->second);
    frame_times_.erase(frame_times_.begin(), ++it);
    return last_processing_time_ms_;
  }

  void Reset() { frame_times_.clear(); }
  size_t NumFrames() const { return frame_times_.size(); }

 private:
  std::map<int64_t, int64_t> frame_times_;
  int last_processing_time_ms_;
};

// How long captured frames wait for the capture thread, in ms per second.
class OveruseFrameDetector::CaptureQueueDelay {
 public:
  CaptureQueueDelay() : delay_ms_(0), filtered_delay_ms_per_s_(0.5f) {
    filtered_delay_ms_per_s_.Apply(1.0f, 0.0f);
  }

  void ClearFrames() { frames_.clear(); }

  void FrameCaptured(int64_t now) {
    if (frames_.size() >= kMaxCaptureTimes)
      frames_.pop_front();
    frames_.push_back(now);
  }

  void FrameProcessingStarted(int64_t now) {
    if (frames_.empty())
      return;
    delay_ms_ = static_cast<int>(now - frames_.front());
    frames_.pop_front();
  }

  void CalculateDelayChange(int64_t diff_last_sample_ms) {
    if (diff_last_sample_ms <= 0)
      return;
    const float exp = std::min(static_cast<float>(diff_last_sample_ms) /
                                   kQueueDelayExpPeriodMs,
                               kMaxExp);
    filtered_delay_ms_per_s_.Apply(
        exp, delay_ms_ * 1000.0f / static_cast<float>(diff_last_sample_ms));
    ClearFrames();
  }

  int Value() const {
    return static_cast<int>(filtered_delay_ms_per_s_.filtered() + 0.5f);
  }

 private:
  std::list<int64_t> frames_;
  int delay_ms_;
  rtc::ExpFilter filtered_delay_ms_per_s_;
};

OveruseFrameDetector::OveruseFrameDetector(
    Clock* clock,
    const CpuOveruseOptions& options,
    CpuOveruseObserver* observer,
    CpuOveruseMetricsObserver* metrics_observer)
    : crit_(CriticalSectionWrapper::CreateCriticalSection()),
      options_(options),
      observer_(observer),
      metrics_observer_(metrics_observer),
      clock_(clock),
      next_process_time_(clock_->TimeInMilliseconds()),
      num_process_times_(0),
      capture_deltas_(new CaptureDeltas(options)),
      last_capture_time_(0),
      last_overuse_time_(0),
      checks_above_threshold_(0),
      num_overuse_detections_(0),
      last_rampup_time_(0),
      in_quick_rampup_(false),
      current_rampup_delay_ms_(kStandardRampUpDelayMs),
      num_pixels_(0),
      last_encode_sample_ms_(0),
      encode_time_(new EncodeTimeAvg()),
      usage_(new SendProcessingUsage(options)),
      frame_queue_(new FrameQueue()),
      last_sample_time_ms_(0),
      capture_queue_delay_(new CaptureQueueDelay()) {
  CriticalSectionScoped cs(crit_.get());
  UpdateAndPublishMetrics();
}

OveruseFrameDetector::~OveruseFrameDetector() {}

float OveruseFrameDetector::CaptureJitterLocked() const {
  return capture_deltas_->StdDev();
}

void OveruseFrameDetector::UpdateAndPublishMetrics() {
  metrics_.capture_jitter_ms =
      static_cast<int>(capture_deltas_->StdDev() + 0.5f);
  metrics_.avg_encode_time_ms = encode_time_->Value();
  metrics_.encode_usage_percent = usage_->Value();
  metrics_.capture_queue_delay_ms_per_s = capture_queue_delay_->Value();
  if (metrics_observer_)
    metrics_observer_->OnOveruseMetrics(metrics_);
}

int64_t OveruseFrameDetector::NextProcessDelayMs() {
  CriticalSectionScoped cs(crit_.get());
  return next_process_time_ - clock_->TimeInMilliseconds();
}

size_t OveruseFrameDetector::FramesInProcessingQueue() const {
  CriticalSectionScoped cs(crit_.get());
  return frame_queue_->NumFrames();
}

int64_t OveruseFrameDetector::num_process_times() const {
  CriticalSectionScoped cs(crit_.get());
  return num_process_times_;
}

bool OveruseFrameDetector::FrameSizeChanged(int num_pixels) const {
  return num_pixels != num_pixels_;
}

bool OveruseFrameDetector::FrameTimeoutDetected(int64_t now) const {
  if (last_capture_time_ == 0)
    return false;
  return now - last_capture_time_ > options_.frame_timeout_interval_ms;
}

void OveruseFrameDetector::ResetAll(int num_pixels) {
  num_pixels_ = num_pixels;
  capture_deltas_->Reset();
  usage_->Reset();
  frame_queue_->Reset();
  capture_queue_delay_->ClearFrames();
  last_capture_time_ = 0;
  num_process_times_ = 0;
  UpdateAndPublishMetrics();
}

void OveruseFrameDetector::FrameCaptured(int width,
                                         int height,
                                         int64_t capture_time_ms) {
  CriticalSectionScoped cs(crit_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  if (FrameSizeChanged(width * height) || FrameTimeoutDetected(now))
    ResetAll(width * height);

  if (last_capture_time_ != 0) {
    const float delta = static_cast<float>(now - last_capture_time_);
    capture_deltas_->AddSample(delta);
    usage_->AddCaptureSample(delta);
  }
  last_capture_time_ = now;
  capture_queue_delay_->FrameCaptured(now);

  if (options_.enable_extended_processing_usage)
    frame_queue_->Start(capture_time_ms, now);
  UpdateAndPublishMetrics();
}

void OveruseFrameDetector::FrameProcessingStarted() {
  CriticalSectionScoped cs(crit_.get());
  capture_queue_delay_->FrameProcessingStarted(clock_->TimeInMilliseconds());
}

void OveruseFrameDetector::FrameEncoded(int encode_time_ms) {
  CriticalSectionScoped cs(crit_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  if (last_encode_sample_ms_ != 0) {
    encode_time_->AddSample(static_cast<float>(encode_time_ms),
                            now - last_encode_sample_ms_);
  }
  last_encode_sample_ms_ = now;
  if (!options_.enable_extended_processing_usage)
    AddProcessingTime(encode_time_ms);
  UpdateAndPublishMetrics();
}

void OveruseFrameDetector::FrameSent(int64_t capture_time_ms) {
  CriticalSectionScoped cs(crit_.get());
  if (!options_.enable_extended_processing_usage)
    return;
  const int delay_ms =
      frame_queue_->End(capture_time_ms, clock_->TimeInMilliseconds());
  if (delay_ms > 0)
    AddProcessingTime(delay_ms);
  UpdateAndPublishMetrics();
}

void OveruseFrameDetector::AddProcessingTime(int elapsed_ms) {
  const int64_t now = clock_->TimeInMilliseconds();
  if (last_sample_time_ms_ != 0) {
    usage_->AddSample(static_cast<float>(elapsed_ms),
                      now - last_sample_time_ms_);
  }
  last_sample_time_ms_ = now;
}

int32_t OveruseFrameDetector::Process() {
  CriticalSectionScoped cs(crit_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  if (now < next_process_time_)
    return 0;

  const int64_t diff_ms = now - next_process_time_ + kProcessIntervalMs;
  next_process_time_ = now + kProcessIntervalMs;
  ++num_process_times_;

  capture_queue_delay_->CalculateDelayChange(diff_ms);
  UpdateAndPublishMetrics();

  if (num_process_times_ <= options_.min_process_count)
    return 0;

  if (IsOverusing()) {
    // An overuse soon after a ramp-up, or one of many, means the ramp-up
    // came too early: wait longer before the next one.
    const bool check_for_backoff = last_rampup_time_ > last_overuse_time_;
    if (check_for_backoff) {
      if (now - last_rampup_time_ < kStandardRampUpDelayMs ||
          num_overuse_detections_ > kMaxOverusesBeforeApplyRampupDelay) {
        current_rampup_delay_ms_ = std::min(
            static_cast<int>(current_rampup_delay_ms_ * kRampUpBackoffFactor),
            kMaxRampUpDelayMs);
      } else {
        current_rampup_delay_ms_ = kStandardRampUpDelayMs;
      }
    }
    ++num_overuse_detections_;
    last_overuse_time_ = now;
    in_quick_rampup_ = false;
    checks_above_threshold_ = 0;
    if (observer_)
      observer_->OveruseDetected();
  } else if (IsUnderusing(now)) {
    last_rampup_time_ = now;
    in_quick_rampup_ = true;
    if (observer_)
      observer_->NormalUsage();
  }
  return 0;
}

bool OveruseFrameDetector::IsOverusing() {
  bool overusing = false;
  if (options_.enable_capture_jitter_method) {
    overusing = CaptureJitterLocked() >= options_.high_capture_jitter_threshold_ms;
  } else if (options_.enable_encode_usage_method) {
    overusing = usage_->Value() >= options_.high_encode_usage_threshold_percent;
  }
  if (overusing)
    ++checks_above_threshold_;
  else
    checks_above_threshold_ = 0;
  return checks_above_threshold_ >= options_.high_threshold_consecutive_count;
}

bool OveruseFrameDetector::IsUnderusing(int64_t time_now) {
  const int delay =
      in_quick_rampup_ ? kQuickRampUpDelayMs : current_rampup_delay_ms_;
  if (time_now < last_rampup_time_ + delay)
    return false;
  if (options_.enable_capture_jitter_method)
    return CaptureJitterLocked() < options_.low_capture_jitter_threshold_ms;
  if (options_.enable_encode_usage_method)
    return usage_->Value() < options_.low_encode_usage_threshold_percent;
  return false;
}

}  // namespace webrtc
