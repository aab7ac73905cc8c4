#pragma once

// The longest recent decode time: per-second maxima over the last ten
// seconds, so that one slow frame raises the playout delay for a while
// but not for good.

#include <stdint.h>

namespace webrtc {

class VCMDecodeTimeFilter {
 public:
  VCMDecodeTimeFilter();

  void Reset();
  // Adds the decode that started at |start_ms|; returns its duration.
  int AddDecodeTime(int64_t start_ms, int64_t now_ms);
  int RequiredDecodeTimeMs() const { return filtered_max_; }

 private:
  static constexpr int kHistorySize = 10;
  static constexpr int kIgnoredSampleCount = 5;
  static constexpr int64_t kSlotMs = 1000;
  static constexpr int64_t kHistoryMs = 10000;

  void UpdateMaxSlot(int decode_time_ms, int64_t now_ms);
  void ProcessHistory(int64_t now_ms);

  struct Slot {
    int max_ms;
    int64_t time_ms;  // start of the slot, -1 unused
  };

  int filtered_max_;
  int ignored_sample_count_;
  int short_max_;
  Slot history_[kHistorySize];
};

}  // namespace webrtc
