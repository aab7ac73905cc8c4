#pragma once

// Decides per captured frame the output size, or that the frame is
// dropped: a pixel budget met by fixed scale steps, and a maximum output
// rate. The constrained adapter derives the budget from view, bandwidth
// and CPU limits; CPU requests move it a step at a time.

#include <stdint.h>

#include "talk/media/base/videocommon.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"

namespace cricket {

class VideoAdapter {
 public:
  VideoAdapter();
  virtual ~VideoAdapter();

  virtual void SetInputFormat(const VideoFormat& format);
  void SetOutputFormat(const VideoFormat& format);
  // The output format of a frame of this size; all zero: dropped.
  const VideoFormat& AdaptFrame(int in_width, int in_height);

  const VideoFormat& input_format() const;
  const VideoFormat& output_format() const;
  int GetOutputNumPixels() const;

 protected:
  float FindScale(int width, int height, int target_num_pixels);
  void SetOutputNumPixels(int num_pixels);

  mutable rtc::CriticalSection critical_section_;

 private:
  VideoFormat input_format_;
  VideoFormat output_format_;
  int output_num_pixels_;
  int frames_in_;
  int frames_out_;
  int frames_scaled_;
  int adaption_changes_;
  int previous_width_;
  int previous_height_;
  int64_t interval_next_frame_;
  // What AdaptFrame answers; kept so that it can answer a reference.
  VideoFormat adapted_format_;
};

class ConstrainedVideoAdapter : public VideoAdapter,
                                public sigslot::has_slots<> {
 public:
  enum AdaptRequest {
    CPU_UPGRADE = 0,
    CPU_KEEP = 1,
    CPU_DOWNGRADE = 2,
  };
  enum AdaptReasonEnum {
    ADAPTREASON_NONE = 0,
    ADAPTREASON_CPU = 1,
    ADAPTREASON_BANDWIDTH = 2,
    ADAPTREASON_VIEW = 4,
  };
  typedef int AdaptReason;

  ConstrainedVideoAdapter();
  ~ConstrainedVideoAdapter() override;

  void SetInputFormat(const VideoFormat& format) override;

  void OnCpuRequest(AdaptRequest request);
  // Computes a new budget and output format; whether the budget changed.
  bool Readapt(int* new_width, int* new_height);
  bool IsOutputAtLeast(int pixels);

  // Under the request lock: the statistics read them while load reports
  // change them on the call's thread.
  int cpu_steps() const {
    rtc::CritScope cs(&request_critical_section_);
    return cpu_downgrade_count_;
  }
  int cpu_limit() const {
    rtc::CritScope cs(&request_critical_section_);
    return cpu_desired_num_pixels_;
  }
  AdaptReason adapt_reason() const {
    rtc::CritScope cs(&request_critical_section_);
    return adapt_reason_;
  }

  // Raised when a CPU downgrade is refused because none is left.
  sigslot::signal0<> SignalCpuLimitReached;

  static const char* ReasonName(AdaptReason reason);

 private:
  int view_desired_num_pixels_;
  int64_t view_desired_interval_;
  int encoder_desired_num_pixels_;
  int cpu_desired_num_pixels_;
  int cpu_downgrade_count_;
  AdaptReason adapt_reason_;
  mutable rtc::CriticalSection request_critical_section_;
};

}  // namespace cricket
