/*
 * Decides which frames to drop so that the incoming rate comes down to the target.
 * UpdateIncomingFrameRate has to run for an arriving frame before DropFrame, which works from the
 * rate measured there. The decision is spread over calls: run counters and a carried rounding
 * error persist between them until Reset.
 */
#include "webrtc/modules/video_processing/source/video_decimator.h"

#include <string.h>

#include "webrtc/modules/video_processing/include/video_processing.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

VideoDecimator::VideoDecimator() {
  Reset();
}

void VideoDecimator::Reset() {
  overshoot_modifier_ = 0;
  drop_count_ = 0;
  keep_count_ = 0;
  target_frame_rate_ = 30;
  incoming_frame_rate_ = 0.0f;
  memset(incoming_frame_times_, 0, sizeof(incoming_frame_times_));
  enable_temporal_decimation_ = true;
}

int32_t VideoDecimator::SetTargetFrameRate(uint32_t frame_rate) {
  if (frame_rate == 0)
    return VPM_PARAMETER_ERROR;
  target_frame_rate_ = frame_rate;
  return VPM_OK;
}

bool VideoDecimator::DropFrame() {
  if (!enable_temporal_decimation_ || incoming_frame_rate_ <= 0.0f)
    return false;
  const uint32_t incoming = static_cast<uint32_t>(incoming_frame_rate_ + 0.5f);
  if (target_frame_rate_ == 0)
    return true;
  if (incoming <= target_frame_rate_)
    return false;

  bool drop = false;
  int32_t overshoot =
      overshoot_modifier_ + static_cast<int32_t>(incoming - target_frame_rate_);
  if (overshoot < 0) {
    overshoot = 0;
    overshoot_modifier_ = 0;
  }
  const uint32_t over = static_cast<uint32_t>(overshoot);
  // 30 fps to 20: over is 10 and a run is 30 / 10 = 3, so in the steady state one frame in three
  // is dropped.
  if (over > 0 && 2 * over < incoming) {
    // Few frames too many: keep a run, drop one, and carry the rounding
    // error into the next run.
    if (drop_count_ != 0) {
      drop_count_ = 0;
      return true;
    }
    if (keep_count_ >= incoming / over) {
      drop = true;
      // 30 fps to 22: over is 8 and the remainder 6, so the next overshoot is 8 - 2 = 6 and the
      // run grows from 3 to 5.
      overshoot_modifier_ = -static_cast<int32_t>(incoming % over) / 3;
      keep_count_ = 1;
    } else {
      ++keep_count_;
    }
  } else {
    // Many frames too many: drop a run, keep one.
    keep_count_ = 0;
    // 30 fps to 12: over is 18, so one is dropped and one kept, carrying 6; then over is 24, two
    // are dropped and one kept. That keeps 2 of 5 frames, which is 12 fps.
    const uint32_t drop_var = over / target_frame_rate_;
    if (drop_count_ < drop_var) {
      drop = true;
      ++drop_count_;
    } else {
      overshoot_modifier_ = static_cast<int32_t>(over % target_frame_rate_);
      drop_count_ = 0;
    }
  }
  return drop;
}

uint32_t VideoDecimator::DecimatedFrameRate() {
  // Measured again at the present time, so the rate sinks when frames stop coming.
  ProcessIncomingFrameRate(TickTime::MillisecondTimestamp());
  const uint32_t rate = static_cast<uint32_t>(incoming_frame_rate_ + 0.5f);
  if (enable_temporal_decimation_ && rate > target_frame_rate_)
    return target_frame_rate_;
  return rate;
}

uint32_t VideoDecimator::InputFrameRate() {
  ProcessIncomingFrameRate(TickTime::MillisecondTimestamp());
  return static_cast<uint32_t>(incoming_frame_rate_ + 0.5f);
}

void VideoDecimator::UpdateIncomingFrameRate() {
  const int64_t now = TickTime::MillisecondTimestamp();
  // A 0 in the first slot means that no frame has come yet and there is nothing to shift.
  if (incoming_frame_times_[0] != 0) {
    memmove(&incoming_frame_times_[1], &incoming_frame_times_[0],
            sizeof(incoming_frame_times_[0]) * (kFrameCountHistorySize - 1));
  }
  incoming_frame_times_[0] = now;
  ProcessIncomingFrameRate(now);
}

void VideoDecimator::ProcessIncomingFrameRate(int64_t now) {
  int counted = 0;
  // Starts at 1 because slot 0 is the latest frame, so |counted| is a number of intervals. Slots
  // run from new to old, and the first empty or outdated one ends the count. Times 40, 80 and 120
  // ms back give 3 * 1000 / 120 = 25 fps.
  for (int i = 1; i < kFrameCountHistorySize - 1; ++i) {
    if (incoming_frame_times_[i] <= 0 ||
        now - incoming_frame_times_[i] > kFrameHistoryWindowMs) {
      break;
    }
    ++counted;
  }
  if (counted > 0) {
    const int64_t span = now - incoming_frame_times_[counted];
    // Stands when the counted frames share the present millisecond, where the division would be by
    // zero.
    incoming_frame_rate_ = 1.0f;
    if (span > 0)
      incoming_frame_rate_ = counted * 1000.0f / static_cast<float>(span);
  } else {
    incoming_frame_rate_ = 0.0f;
  }
}

}  // namespace webrtc
