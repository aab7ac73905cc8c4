#pragma once

// When a received frame is to be rendered and how long the decoder may wait
// for it: a target delay from jitter, decode time and render delay (never
// under the minimum playout delay), approached at most 100 ms per second
// of stream time, on top of the local time the sender's timestamp maps to.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/video_coding/main/source/decode_time_filter.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class TimestampExtrapolator;

class VCMRenderTiming {
 public:
  // With |master|, its timestamp extrapolator is shared (it must outlive
  // this one); without, one of its own starts at the clock's time.
  VCMRenderTiming(Clock* clock, VCMRenderTiming* master = nullptr);
  ~VCMRenderTiming();

  void Reset();
  void ResetDecodeTime();
  void set_min_playout_delay(uint32_t ms);
  void set_render_delay(uint32_t ms);
  void SetJitterMs(uint32_t ms);
  void AdjustCurrentDelay(uint32_t frame_timestamp);
  void AdjustCurrentDelay(int64_t render_time_ms, int64_t actual_decode_start_ms);
  int32_t RecordDecodeTime(uint32_t timestamp,
                           int64_t decode_start_ms,
                           int64_t now_ms,
                           int64_t render_time_ms);
  void OnTimestampArrival(uint32_t timestamp, int64_t now_ms);
  int64_t RenderTimeFor(uint32_t timestamp, int64_t now_ms) const;
  // The render time of a frame with no frame before it on the screen: its
  // decode and render delay and any minimum playout delay, but no jitter
  // margin, which only keeps the frames after one from running dry.
  int64_t FirstRenderTimeFor(uint32_t timestamp, int64_t now_ms) const;
  uint32_t MaxWaitMs(int64_t render_time_ms, int64_t now_ms) const;
  uint32_t TargetDelayMs() const;
  uint32_t CurrentDelayMs() const;
  void TimingSnapshot(int* last_decode_ms,
                      int* max_decode_ms,
                      int* current_delay_ms,
                      int* target_delay_ms,
                      int* jitter_delay_ms,
                      int* min_playout_delay_ms,
                      int* render_delay_ms) const;

  int decoded_frames() const;
  int late_frames() const;

 private:
  int MaxDecodeTimeMs() const;
  uint32_t TargetDelayLocked() const;

  const std::unique_ptr<CriticalSectionWrapper> crit_;
  Clock* const clock_;
  const bool owns_extrapolator_;
  TimestampExtrapolator* extrapolator_;
  VCMDecodeTimeFilter decode_time_;
  uint32_t render_delay_ms_;
  uint32_t min_playout_delay_ms_;
  uint32_t jitter_delay_ms_;
  uint32_t current_delay_ms_;
  int last_decode_ms_;
  uint32_t prev_frame_timestamp_;
  int decoded_frames_;
  int late_frames_;
  int64_t first_decoded_ms_;
  int64_t sum_missed_render_deadline_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VCMRenderTiming);
};

}  // namespace webrtc
