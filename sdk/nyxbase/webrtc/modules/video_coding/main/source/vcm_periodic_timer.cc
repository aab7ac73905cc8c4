#include "webrtc/modules/video_coding/main/source/vcm_periodic_timer.h"

#include <algorithm>

namespace webrtc {

VCMPeriodicTimer::VCMPeriodicTimer(int64_t period_ms, Clock* clock)
    : clock_(clock),
      period_ms_(period_ms),
      latest_ms_(clock->TimeInMilliseconds()) {}

int64_t VCMPeriodicTimer::TimeUntilProcess() const {
  const int64_t since = clock_->TimeInMilliseconds() - latest_ms_;
  return std::max<int64_t>(period_ms_ - since, 0);
}

void VCMPeriodicTimer::Processed() {
  latest_ms_ = clock_->TimeInMilliseconds();
}

}  // namespace webrtc
