#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"

namespace webrtc {

// A rate over a sliding window of whole milliseconds: counts (bytes,
// frames) are added at millisecond times and the rate is read at a time.
// With a window of 1000 ms and a scale of 8000, bytes become bits per
// second. Not thread-safe; owners lock around it.
class WindowedRateCounter {
 public:
  WindowedRateCounter(uint32_t window_ms, float scale);
  ~WindowedRateCounter();

  // Adds |count| at |now_ms|; a time before the window's start is ignored.
  void Update(size_t count, int64_t now_ms);
  // The rate over the window that ends at |now_ms|.
  uint32_t Rate(int64_t now_ms);

 private:
  void EraseOld(int64_t now_ms);

  // One bucket per millisecond of the window, plus one, used as a ring.
  const int bucket_count_;
  std::unique_ptr<uint32_t[]> buckets_;
  uint32_t accumulated_count_;
  int64_t oldest_time_;
  int oldest_index_;
  const float scale_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WindowedRateCounter);
};

}  // namespace webrtc
