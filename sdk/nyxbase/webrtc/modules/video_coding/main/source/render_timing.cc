/*
 * Turns sender timestamps into local render times and tells how long decoding can be held back.
 * OnTimestampArrival trains the extrapolator, SetJitterMs and RecordDecodeTime supply what the
 * target delay is made of, and the two AdjustCurrentDelay overloads move the current delay towards
 * that target. RenderTimeFor reads the result, so callers set the jitter and adjust the delay
 * before asking for a time. crit_ guards the changing members; the private helpers take no lock
 * and expect it to be held.
 */
#include "webrtc/modules/video_coding/main/source/render_timing.h"

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

namespace webrtc {
namespace {
const uint32_t kDefaultRenderDelayMs = 10;
// Delay changes at most this much per second of stream time.
const int64_t kDelayMaxChangeMsPerS = 100;
}  // namespace

// A current delay of 0 stands for none chosen yet, and first_decoded_ms_ stays -1 until a frame
// was decoded.
VCMRenderTiming::VCMRenderTiming(Clock* clock, VCMRenderTiming* master)
    : crit_(CriticalSectionWrapper::CreateCriticalSection()),
      clock_(clock),
      owns_extrapolator_(master == nullptr),
      extrapolator_(master ? master->extrapolator_
                           : new TimestampExtrapolator(
                                 clock->TimeInMilliseconds())),
      render_delay_ms_(kDefaultRenderDelayMs),
      min_playout_delay_ms_(0),
      jitter_delay_ms_(0),
      current_delay_ms_(0),
      last_decode_ms_(0),
      prev_frame_timestamp_(0),
      decoded_frames_(0),
      late_frames_(0),
      first_decoded_ms_(-1),
      sum_missed_render_deadline_ms_(0) {}

VCMRenderTiming::~VCMRenderTiming() {
  if (owns_extrapolator_)
    delete extrapolator_;
}

// With a shared extrapolator this restarts the master's mapping too. Render delay and minimum
// playout delay return to their defaults, so other values have to be set again; the frame counters
// and the missed-deadline sum carry on.
void VCMRenderTiming::Reset() {
  CriticalSectionScoped cs(crit_.get());
  extrapolator_->Reset(clock_->TimeInMilliseconds());
  decode_time_.Reset();
  render_delay_ms_ = kDefaultRenderDelayMs;
  min_playout_delay_ms_ = 0;
  jitter_delay_ms_ = 0;
  current_delay_ms_ = 0;
  prev_frame_timestamp_ = 0;
}

void VCMRenderTiming::ResetDecodeTime() {
  CriticalSectionScoped cs(crit_.get());
  decode_time_.Reset();
}

// Acts at once on render times, since RenderTimeFor takes the larger of this and the current
// delay. The current delay itself still moves gradually.
void VCMRenderTiming::set_min_playout_delay(uint32_t ms) {
  CriticalSectionScoped cs(crit_.get());
  min_playout_delay_ms_ = ms;
}

void VCMRenderTiming::set_render_delay(uint32_t ms) {
  CriticalSectionScoped cs(crit_.get());
  render_delay_ms_ = ms;
}

void VCMRenderTiming::SetJitterMs(uint32_t ms) {
  CriticalSectionScoped cs(crit_.get());
  if (ms != jitter_delay_ms_) {
    jitter_delay_ms_ = ms;
    // The first jitter value is taken whole, as slewing from 0 would need half a second of stream
    // time to reach 50 ms. Once a delay is set, new values only move the target.
    if (current_delay_ms_ == 0)
      current_delay_ms_ = jitter_delay_ms_;
  }
}

// The allowed change follows stream time, not local time: frames 3000 ticks apart at 90 kHz permit
// 100 * 3000 / 90000 = 3 ms up or down.
void VCMRenderTiming::AdjustCurrentDelay(uint32_t frame_timestamp) {
  CriticalSectionScoped cs(crit_.get());
  const uint32_t target = TargetDelayLocked();
  if (current_delay_ms_ == 0) {
    current_delay_ms_ = target;
  } else if (target != current_delay_ms_) {
    int64_t diff = static_cast<int64_t>(target) - current_delay_ms_;
    int64_t max_change;
    // The 32-bit timestamp wrapped between the two frames, so 2^32 is added back: from 0xFFFFF000
    // to 0x0B00 is 4096 + 2816 = 6912 ticks, which permits 7 ms.
    if (frame_timestamp < 0x0000ffff && prev_frame_timestamp_ > 0xffff0000) {
      max_change = kDelayMaxChangeMsPerS *
                   (frame_timestamp + (static_cast<int64_t>(1) << 32) -
                    prev_frame_timestamp_) / 90000;
    } else {
      max_change = static_cast<int64_t>(
          static_cast<uint32_t>(kDelayMaxChangeMsPerS *
                                (frame_timestamp - prev_frame_timestamp_)) /
          90000);
    }
    // prev_frame_timestamp_ is not updated on this return, so short gaps add up: 800 ticks give 0,
    // but 900 from the same start give 1.
    if (max_change <= 0)
      return;  // not even 1 ms: wait for frames further apart
    diff = std::max(std::min(diff, max_change), -max_change);
    current_delay_ms_ = static_cast<uint32_t>(current_delay_ms_ + diff);
  }
  // Also stored when the delay already matches the target, so that time is not credited to a later
  // change.
  prev_frame_timestamp_ = frame_timestamp;
}

// Raises the delay by how late decoding began. For render time 1000, decode time 20 and render
// delay 10 the latest start is 970; a start at 985 is 15 late and lifts a delay of 50 to 65, while
// one at 1000 stops at a target of 70.
void VCMRenderTiming::AdjustCurrentDelay(int64_t render_time_ms,
                                         int64_t actual_decode_start_ms) {
  CriticalSectionScoped cs(crit_.get());
  const uint32_t target = TargetDelayLocked();
  const int64_t delayed_ms =
      actual_decode_start_ms -
      (render_time_ms - MaxDecodeTimeMs() - render_delay_ms_);
  if (delayed_ms < 0)
    return;
  // A current delay already above the target drops to it here in one step.
  if (current_delay_ms_ + delayed_ms <= target)
    current_delay_ms_ += static_cast<uint32_t>(delayed_ms);
  else
    current_delay_ms_ = target;
}

int32_t VCMRenderTiming::RecordDecodeTime(uint32_t /*timestamp*/,
                                          int64_t decode_start_ms,
                                          int64_t now_ms,
                                          int64_t render_time_ms) {
  CriticalSectionScoped cs(crit_.get());
  last_decode_ms_ = decode_time_.AddDecodeTime(decode_start_ms, now_ms);
  if (decoded_frames_++ == 0)
    first_decoded_ms_ = now_ms;
  // Decoding has to end one render delay before the render time: due at 1000 with a render delay
  // of 10, a frame finished at 995 is 5 ms late.
  const int64_t margin = render_time_ms - render_delay_ms_ - now_ms;
  if (margin < 0) {
    sum_missed_render_deadline_ms_ += -margin;
    ++late_frames_;
  }
  return 0;
}

void VCMRenderTiming::OnTimestampArrival(uint32_t timestamp, int64_t now_ms) {
  CriticalSectionScoped cs(crit_.get());
  extrapolator_->Update(now_ms, timestamp);
}

int64_t VCMRenderTiming::RenderTimeFor(uint32_t timestamp,
                                       int64_t now_ms) const {
  CriticalSectionScoped cs(crit_.get());
  int64_t estimated = extrapolator_->ExtrapolateLocalTime(timestamp);
  // On -1 there is no usable mapping, so the delay is counted from now.
  if (estimated == -1)
    estimated = now_ms;
  return estimated + std::max(current_delay_ms_, min_playout_delay_ms_);
}

int64_t VCMRenderTiming::FirstRenderTimeFor(uint32_t timestamp,
                                            int64_t now_ms) const {
  CriticalSectionScoped cs(crit_.get());
  int64_t estimated = extrapolator_->ExtrapolateLocalTime(timestamp);
  if (estimated == -1)
    estimated = now_ms;
  // Decode time 20 and render delay 10 give 30 ms after the estimate; a minimum playout delay of
  // 70 would make it 70.
  const int64_t own = static_cast<int64_t>(MaxDecodeTimeMs()) + render_delay_ms_;
  return estimated +
         std::max<int64_t>(own, static_cast<int64_t>(min_playout_delay_ms_));
}

uint32_t VCMRenderTiming::MaxWaitMs(int64_t render_time_ms,
                                    int64_t now_ms) const {
  CriticalSectionScoped cs(crit_.get());
  const int64_t wait =
      render_time_ms - now_ms - MaxDecodeTimeMs() - render_delay_ms_;
  // The difference is signed, so a start already missed becomes 0 and not a huge unsigned wait.
  return wait < 0 ? 0 : static_cast<uint32_t>(wait);
}

int VCMRenderTiming::MaxDecodeTimeMs() const {
  return decode_time_.RequiredDecodeTimeMs();
}

// Jitter 50, decode time 20 and render delay 10 make 80; a minimum playout delay of 100 would win
// over that.
uint32_t VCMRenderTiming::TargetDelayLocked() const {
  return std::max(min_playout_delay_ms_,
                  jitter_delay_ms_ + MaxDecodeTimeMs() + render_delay_ms_);
}

uint32_t VCMRenderTiming::TargetDelayMs() const {
  CriticalSectionScoped cs(crit_.get());
  return TargetDelayLocked();
}

uint32_t VCMRenderTiming::CurrentDelayMs() const {
  CriticalSectionScoped cs(crit_.get());
  return current_delay_ms_;
}

void VCMRenderTiming::TimingSnapshot(int* last_decode_ms,
                                     int* max_decode_ms,
                                     int* current_delay_ms,
                                     int* target_delay_ms,
                                     int* jitter_delay_ms,
                                     int* min_playout_delay_ms,
                                     int* render_delay_ms) const {
  // One lock covers all the reads, so the values belong to the same moment.
  CriticalSectionScoped cs(crit_.get());
  *last_decode_ms = last_decode_ms_;
  *max_decode_ms = MaxDecodeTimeMs();
  *current_delay_ms = static_cast<int>(current_delay_ms_);
  *target_delay_ms = static_cast<int>(TargetDelayLocked());
  *jitter_delay_ms = static_cast<int>(jitter_delay_ms_);
  *min_playout_delay_ms = static_cast<int>(min_playout_delay_ms_);
  *render_delay_ms = static_cast<int>(render_delay_ms_);
}

int VCMRenderTiming::decoded_frames() const {
  CriticalSectionScoped cs(crit_.get());
  return decoded_frames_;
}

int VCMRenderTiming::late_frames() const {
  CriticalSectionScoped cs(crit_.get());
  return late_frames_;
}

}  // namespace webrtc
