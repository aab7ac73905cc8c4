/*
 * Detects outliers among the packet gaps and stores each one's height with the time since the
 * outlier before it. IncrementCounter ages that time and Update reads it as the new peak's period,
 * so the counter has to advance between updates.
 */
#include "webrtc/modules/audio_coding/neteq/peak_delay_tracker.h"

#include <algorithm>

namespace webrtc {

void PeakDelayTracker::Reset() {
  period_counter_ms_ = -1;
  peak_found_ = false;
  peaks_.clear();
}

void PeakDelayTracker::SetPacketAudioLength(int length_ms) {
  // Packets of 20 ms give a margin of 78 / 20 = 3 packets; a length of zero or less keeps the old
  // margin.
  if (length_ms > 0)
    threshold_ = 78 / length_ms;
}

int PeakDelayTracker::MaxPeakHeight() const {
  if (peaks_.empty())
    return -1;
  int m = peaks_.front().height;
  for (const Peak& p : peaks_)
    m = std::max(m, p.height);
  return m;
}

int PeakDelayTracker::MaxPeakPeriod() const {
  if (peaks_.empty())
    return -1;
  int m = peaks_.front().period_ms;
  for (const Peak& p : peaks_)
    m = std::max(m, p.period_ms);
  return m;
}

bool PeakDelayTracker::Update(int inter_arrival_time, int target_level) {
  if (inter_arrival_time > target_level + threshold_ ||
      inter_arrival_time > 2 * target_level) {
    // The first outlier only starts the clock, as it has no period yet, so recurrence takes at
    // least three outliers.
    if (period_counter_ms_ == -1) {
      period_counter_ms_ = 0;
    } else if (period_counter_ms_ <= kMaxPeakPeriodMs) {
      peaks_.push_back(Peak{period_counter_ms_, inter_arrival_time});
      while (peaks_.size() > kMaxNumPeaks)
        peaks_.pop_front();
      period_counter_ms_ = 0;
    } else if (period_counter_ms_ <= kMaxTimeSincePeakMs) {
      period_counter_ms_ = 0;
    } else {
      Reset();
    }
  }
  peak_found_ = peaks_.size() >= 2 &&
                period_counter_ms_ <= 2 * MaxPeakPeriod();
  return peak_found_;
}

void PeakDelayTracker::IncrementCounter(int inc_ms) {
  if (period_counter_ms_ >= 0)
    period_counter_ms_ += inc_ms;
}

}  // namespace webrtc
