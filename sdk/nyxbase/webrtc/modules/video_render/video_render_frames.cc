#include "webrtc/modules/video_render/video_render_frames.h"

#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {

namespace {

constexpr int64_t kOldRenderTimestampMs = 500;
constexpr int64_t kFutureRenderTimestampMs = 10000;
constexpr uint32_t kEventMaxWaitTimeMs = 200;
constexpr uint32_t kMinRenderDelayMs = 10;
constexpr uint32_t kMaxRenderDelayMs = 500;

}  // namespace

VideoRenderFrames::VideoRenderFrames() : render_delay_ms_(10) {}

int32_t VideoRenderFrames::AddFrame(const VideoFrame& new_frame) {
  const int64_t time_now = TickTime::MillisecondTimestamp();
  // A late frame still goes into an empty queue, so that a slow machine
  // keeps showing pictures.
  if (!incoming_frames_.empty() &&
      new_frame.render_time_ms() + kOldRenderTimestampMs < time_now)
    return -1;
  if (new_frame.render_time_ms() > time_now + kFutureRenderTimestampMs)
    return -1;
  incoming_frames_.push_back(new_frame);
  return static_cast<int32_t>(incoming_frames_.size());
}

VideoFrame VideoRenderFrames::FrameToRender() {
  VideoFrame render_frame;
  const int64_t now = TickTime::MillisecondTimestamp();
  while (!incoming_frames_.empty() &&
         incoming_frames_.front().render_time_ms() - render_delay_ms_ <= now) {
    render_frame = incoming_frames_.front();
    incoming_frames_.pop_front();
  }
  return render_frame;
}

int32_t VideoRenderFrames::ReleaseAllFrames() {
  incoming_frames_.clear();
  return 0;
}

uint32_t VideoRenderFrames::TimeToNextFrameRelease() {
  if (incoming_frames_.empty())
    return kEventMaxWaitTimeMs;
  const int64_t time_to_release = incoming_frames_.front().render_time_ms() -
                                  render_delay_ms_ -
                                  TickTime::MillisecondTimestamp();
  return time_to_release < 0 ? 0u : static_cast<uint32_t>(time_to_release);
}

int32_t VideoRenderFrames::SetRenderDelay(const uint32_t render_delay) {
  if (render_delay < kMinRenderDelayMs || render_delay > kMaxRenderDelayMs)
    return -1;
  render_delay_ms_ = render_delay;
  return 0;
}

}  // namespace webrtc
