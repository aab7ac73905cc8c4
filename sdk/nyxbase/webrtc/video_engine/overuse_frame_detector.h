#pragma once

// Watches how much of the time between captured frames one send stream's
// encoding takes, and tells an observer when the machine is overused (so
// the media layer can lower resolution or frame rate) and when usage is
// back to normal. It decides every 5000 ms on a process thread; after
// every event and decision it publishes its figures to a metrics observer.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;

class CpuOveruseObserver {
 public:
  // Lower resolution or frame rate.
  virtual void OveruseDetected() = 0;
  // Resolution or frame rate may go up again.
  virtual void NormalUsage() = 0;

 protected:
  virtual ~CpuOveruseObserver() {}
};

struct CpuOveruseOptions {
  CpuOveruseOptions()
      : enable_capture_jitter_method(false),
        low_capture_jitter_threshold_ms(20.0f),
        high_capture_jitter_threshold_ms(30.0f),
        enable_encode_usage_method(true),
        low_encode_usage_threshold_percent(55),
        high_encode_usage_threshold_percent(85),
        low_encode_time_rsd_threshold(-1),
        high_encode_time_rsd_threshold(-1),
        enable_extended_processing_usage(true),
        frame_timeout_interval_ms(1500),
        min_frame_samples(120),
        min_process_count(3),
        high_threshold_consecutive_count(2) {}

  bool enable_capture_jitter_method;
  float low_capture_jitter_threshold_ms;
  float high_capture_jitter_threshold_ms;
  bool enable_encode_usage_method;
  int low_encode_usage_threshold_percent;
  int high_encode_usage_threshold_percent;
  int low_encode_time_rsd_threshold;   // not read here
  int high_encode_time_rsd_threshold;  // not read here
  bool enable_extended_processing_usage;
  int frame_timeout_interval_ms;
  int min_frame_samples;
  int min_process_count;
  int high_threshold_consecutive_count;
};

struct CpuOveruseMetrics {
  CpuOveruseMetrics()
      : capture_jitter_ms(-1),
        avg_encode_time_ms(-1),
        encode_usage_percent(-1),
        capture_queue_delay_ms_per_s(-1) {}

  int capture_jitter_ms;
  int avg_encode_time_ms;
  int encode_usage_percent;
  int capture_queue_delay_ms_per_s;
};

class CpuOveruseMetricsObserver {
 public:
  virtual ~CpuOveruseMetricsObserver() {}
  virtual void OnOveruseMetrics(const CpuOveruseMetrics& metrics) = 0;
};

class OveruseFrameDetector : public ProcessModule {
 public:
  // |observer| and |metrics_observer| may be null.
  OveruseFrameDetector(Clock* clock,
                       const CpuOveruseOptions& options,
                       CpuOveruseObserver* observer,
                       CpuOveruseMetricsObserver* metrics_observer);
  ~OveruseFrameDetector() override;

  // A frame of |width| x |height| was captured at |capture_time_ms|.
  void FrameCaptured(int width, int height, int64_t capture_time_ms);
  // The capture thread took the oldest waiting frame.
  void FrameProcessingStarted();
  void FrameEncoded(int encode_time_ms);
  // The frame captured at |capture_time_ms| left the encoder.
  void FrameSent(int64_t capture_time_ms);

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

  // For tests.
  size_t FramesInProcessingQueue() const;
  int64_t num_process_times() const;

 private:
  class CaptureDeltas;
  class EncodeTimeAvg;
  class SendProcessingUsage;
  class FrameQueue;
  class CaptureQueueDelay;

  float CaptureJitterLocked() const;
  bool IsOverusing();
  bool IsUnderusing(int64_t time_now);
  bool FrameTimeoutDetected(int64_t now) const;
  bool FrameSizeChanged(int num_pixels) const;
  void ResetAll(int num_pixels);
  void AddProcessingTime(int elapsed_ms);
  void UpdateAndPublishMetrics();

  const std::unique_ptr<CriticalSectionWrapper> crit_;
  const CpuOveruseOptions options_;
  CpuOveruseObserver* const observer_;
  CpuOveruseMetricsObserver* const metrics_observer_;
  CpuOveruseMetrics metrics_;
  Clock* const clock_;
  int64_t next_process_time_;
  int64_t num_process_times_;
  const std::unique_ptr<CaptureDeltas> capture_deltas_;
  int64_t last_capture_time_;
  int64_t last_overuse_time_;
  int checks_above_threshold_;
  int num_overuse_detections_;
  int64_t last_rampup_time_;
  bool in_quick_rampup_;
  int current_rampup_delay_ms_;
  int num_pixels_;
  int64_t last_encode_sample_ms_;
  const std::unique_ptr<EncodeTimeAvg> encode_time_;
  const std::unique_ptr<SendProcessingUsage> usage_;
  const std::unique_ptr<FrameQueue> frame_queue_;
  int64_t last_sample_time_ms_;
  const std::unique_ptr<CaptureQueueDelay> capture_queue_delay_;

  RTC_DISALLOW_COPY_AND_ASSIGN(OveruseFrameDetector);
};

}  // namespace webrtc
