#include "webrtc/modules/video_coding/main/source/frame_delay_meter.h"

namespace webrtc {

VCMFrameDelayMeter::VCMFrameDelayMeter(int64_t now_ms) {
  Reset(now_ms);
}

void VCMFrameDelayMeter::Reset(int64_t now_ms) {
  zero_wall_clock_ = now_ms;
  wrap_arounds_ = 0;
  prev_timestamp_ = 0;
  prev_wall_clock_ = 0;
  last_timestamp_diff_ms_ = 0;
}

bool VCMFrameDelayMeter::MeasureDelay(uint32_t timestamp,
                                      int64_t* delay_ms,
                                      int64_t now_ms) {
  if (prev_wall_clock_ == 0) {
    prev_wall_clock_ = now_ms;
    prev_timestamp_ = timestamp;
    *delay_ms = 0;
    return true;
  }
  const int prev_wraps = wrap_arounds_;
  if (timestamp < prev_timestamp_) {
    if (static_cast<int32_t>(timestamp - prev_timestamp_) > 0)
      ++wrap_arounds_;
  } else if (static_cast<int32_t>(prev_timestamp_ - timestamp) > 0) {
    --wrap_arounds_;
  }
  const int64_t wraps = wrap_arounds_ - prev_wraps;
  if (wraps < 0 || (wraps == 0 && timestamp < prev_timestamp_)) {
    *delay_ms = 0;
    return false;
  }
  last_timestamp_diff_ms_ = static_cast<int64_t>(
      (static_cast<double>(timestamp) + wraps * 4294967296.0 -
       static_cast<double>(prev_timestamp_)) / 90.0 + 0.5);
  *delay_ms = now_ms - prev_wall_clock_ - last_timestamp_diff_ms_;
  prev_timestamp_ = timestamp;
  prev_wall_clock_ = now_ms;
  return true;
}

}  // namespace webrtc
