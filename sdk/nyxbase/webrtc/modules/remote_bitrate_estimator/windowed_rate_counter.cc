#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"

namespace webrtc {

WindowedRateCounter::WindowedRateCounter(uint32_t window_ms, float scale)
    : bucket_count_(static_cast<int>(window_ms) + 1),
      buckets_(new uint32_t[bucket_count_]()),
      accumulated_count_(0),
      oldest_time_(0),
      oldest_index_(0),
      scale_(scale / (bucket_count_ - 1)) {}

WindowedRateCounter::~WindowedRateCounter() {}

void WindowedRateCounter::Update(size_t count, int64_t now_ms) {
  if (now_ms < oldest_time_)
    return;
  EraseOld(now_ms);
  int index = oldest_index_ + static_cast<int>(now_ms - oldest_time_);
  if (index >= bucket_count_)
    index -= bucket_count_;
  buckets_[index] += static_cast<uint32_t>(count);
  accumulated_count_ += static_cast<uint32_t>(count);
}

uint32_t WindowedRateCounter::Rate(int64_t now_ms) {
  EraseOld(now_ms);
  return static_cast<uint32_t>(accumulated_count_ * scale_ + 0.5f);
}

void WindowedRateCounter::EraseOld(int64_t now_ms) {
  const int64_t new_oldest_time = now_ms - bucket_count_ + 1;
  if (new_oldest_time <= oldest_time_)
    return;
  // Once the window holds nothing the remaining buckets are all zero, so a
  // long silence costs at most one pass over the ring.
  while (oldest_time_ < new_oldest_time && accumulated_count_ > 0) {
    accumulated_count_ -= buckets_[oldest_index_];
    buckets_[oldest_index_] = 0;
    if (++oldest_index_ >= bucket_count_)
      oldest_index_ = 0;
    ++oldest_time_;
  }
  oldest_time_ = new_oldest_time;
}

}  // namespace webrtc
