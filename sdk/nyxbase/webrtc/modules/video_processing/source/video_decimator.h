#pragma once

// Drops frames so that what passes meets a target frame rate, from the
// rate measured over the last two seconds of arrivals.

#include <stdint.h>

namespace webrtc {

class VideoDecimator {
 public:
  VideoDecimator();

  void Reset();
  void EnableTemporalDecimation(bool enable) { enable_temporal_decimation_ = enable; }
  // -3 for 0.
  int32_t SetTargetFrameRate(uint32_t frame_rate);
  bool DropFrame();
  void UpdateIncomingFrameRate();
  // The incoming rate, limited to the target while decimating.
  uint32_t DecimatedFrameRate();
  uint32_t InputFrameRate();

 private:
  static constexpr int kFrameCountHistorySize = 90;
  static constexpr int64_t kFrameHistoryWindowMs = 2000;

  void ProcessIncomingFrameRate(int64_t now);

  int32_t overshoot_modifier_;
  uint32_t drop_count_;
  uint32_t keep_count_;
  uint32_t target_frame_rate_;
  float incoming_frame_rate_;
  int64_t incoming_frame_times_[kFrameCountHistorySize];
  bool enable_temporal_decimation_;
};

}  // namespace webrtc
