#pragma once

// How much later a frame arrived than its RTP timestamp says it should
// have, relative to the frame before: arrival spacing minus timestamp
// spacing, across timestamp wraps.

#include <stdint.h>

namespace webrtc {

class VCMFrameDelayMeter {
 public:
  explicit VCMFrameDelayMeter(int64_t now_ms);

  void Reset(int64_t now_ms);
  // False for a frame older than the previous one (reordered); |delay_ms|
  // is then 0 and nothing is learnt.
  bool MeasureDelay(uint32_t timestamp, int64_t* delay_ms, int64_t now_ms);

 private:
  int64_t zero_wall_clock_;
  int wrap_arounds_;
  uint32_t prev_timestamp_;
  int64_t prev_wall_clock_;
  int64_t last_timestamp_diff_ms_;
};

}  // namespace webrtc
