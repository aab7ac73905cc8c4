/*
 * Turns decode durations into a peak that fades with time: samples collect into slots of a second,
 * newest first, and the largest recent maximum becomes the result.
 */
#include "webrtc/modules/video_coding/main/source/decode_time_filter.h"

namespace webrtc {

VCMDecodeTimeFilter::VCMDecodeTimeFilter() {
  Reset();
}

void VCMDecodeTimeFilter::Reset() {
  filtered_max_ = 0;
  ignored_sample_count_ = 0;
  short_max_ = 0;
  for (Slot& s : history_) {
    s.max_ms = 0;
    s.time_ms = -1;
  }
}

int VCMDecodeTimeFilter::AddDecodeTime(int64_t start_ms, int64_t now_ms) {
  const int time_ms = static_cast<int>(now_ms - start_ms);
  // The first decodes of a stream run cold and would overstate the need.
  if (ignored_sample_count_ < kIgnoredSampleCount) {
    // A skipped sample still returns its duration, but the required time stays 0 until the sixth.
    ++ignored_sample_count_;
    return time_ms;
  }
  UpdateMaxSlot(time_ms, now_ms);
  ProcessHistory(now_ms);
  return time_ms;
}

void VCMDecodeTimeFilter::UpdateMaxSlot(int decode_time_ms, int64_t now_ms) {
  if (history_[0].time_ms != -1 && now_ms - history_[0].time_ms < kSlotMs) {
    if (decode_time_ms > short_max_)
      short_max_ = decode_time_ms;
    return;
  }
  if (history_[0].time_ms == -1) {
    short_max_ = decode_time_ms;
  } else {
    // Moves from the oldest end so that no entry is overwritten before it is copied; the tenth
    // drops out.
    for (int i = kHistorySize - 1; i > 0; --i)
      history_[i] = history_[i - 1];
  }
  if (short_max_ == 0)
    short_max_ = decode_time_ms;
  history_[0].max_ms = short_max_;
  history_[0].time_ms = now_ms;
  short_max_ = 0;
}

void VCMDecodeTimeFilter::ProcessHistory(int64_t now_ms) {
  // Starts from the maximum still being gathered, which is not in history_ yet.
  filtered_max_ = short_max_;
  if (history_[0].time_ms == -1)
    return;
  for (int i = 0; i < kHistorySize; ++i) {
    // Slots run from newest to oldest, so the first unused or expired one ends the search. One
    // exactly 10000 ms old still counts.
    if (history_[i].time_ms == -1 || now_ms - history_[i].time_ms > kHistoryMs)
      break;
    if (history_[i].max_ms > filtered_max_)
      filtered_max_ = history_[i].max_ms;
  }
}

}  // namespace webrtc
