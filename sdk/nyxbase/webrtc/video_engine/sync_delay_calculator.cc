#include "webrtc/video_engine/sync_delay_calculator.h"

#include <stdlib.h>

#include <algorithm>

namespace webrtc {

SyncDelayCalculator::SyncDelayCalculator(uint32_t /*video_primary_ssrc*/,
                                         int /*audio_channel_id*/)
    : base_target_delay_ms_(0),
      avg_diff_ms_(0) {}

SyncDelayCalculator::~SyncDelayCalculator() {}

bool SyncDelayCalculator::ComputeRelativeDelay(
    const SyncStreamMeasurement& audio, const SyncStreamMeasurement& video,
    int* relative_delay_ms) {
  if (audio.rtcp.size() < 2 || video.rtcp.size() < 2)
    return false;
  int64_t audio_last_capture_time_ms = 0;
  if (!RtpToNtpMs(audio.latest_timestamp, audio.rtcp,
                  &audio_last_capture_time_ms)) {
    return false;
  }
  int64_t video_last_capture_time_ms = 0;
  if (!RtpToNtpMs(video.latest_timestamp, video.rtcp,
                  &video_last_capture_time_ms)) {
    return false;
  }
  if (video_last_capture_time_ms < 0)
    return false;
  // Positive: video is behind audio.
  const int64_t relative =
      (video.latest_receive_time_ms - audio.latest_receive_time_ms) -
      (video_last_capture_time_ms - audio_last_capture_time_ms);
  if (relative > kMaxDeltaDelayMs || relative < -kMaxDeltaDelayMs)
    return false;
  *relative_delay_ms = static_cast<int>(relative);
  return true;
}

bool SyncDelayCalculator::ComputeDelays(int relative_delay_ms,
                                        int current_audio_delay_ms,
                                        int* total_audio_delay_target_ms,
                                        int* total_video_delay_target_ms) {
  const int current_video_delay_ms = *total_video_delay_target_ms;
  const int current_diff_ms =
      current_video_delay_ms - current_audio_delay_ms + relative_delay_ms;

  avg_diff_ms_ =
      ((kFilterLength - 1) * avg_diff_ms_ + current_diff_ms) / kFilterLength;
  if (abs(avg_diff_ms_) < kMinDeltaMs)
    return false;

  int diff_ms = avg_diff_ms_ / 2;
  diff_ms = std::min(diff_ms, kMaxChangeMs);
  diff_ms = std::max(diff_ms, -kMaxChangeMs);
  avg_diff_ms_ = 0;

  if (diff_ms > 0) {
    // Video is late: take delay off video first, else add it to audio.
    if (channel_delay_.extra_video_delay_ms > base_target_delay_ms_) {
      channel_delay_.extra_video_delay_ms -= diff_ms;
      channel_delay_.extra_audio_delay_ms = base_target_delay_ms_;
    } else {
      channel_delay_.extra_audio_delay_ms += diff_ms;
      channel_delay_.extra_video_delay_ms = base_target_delay_ms_;
    }
  } else {
    // Audio is late: take delay off audio first, else add it to video.
    if (channel_delay_.extra_audio_delay_ms > base_target_delay_ms_) {
      channel_delay_.extra_audio_delay_ms += diff_ms;
      channel_delay_.extra_video_delay_ms = base_target_delay_ms_;
    } else {
      channel_delay_.extra_video_delay_ms -= diff_ms;
      channel_delay_.extra_audio_delay_ms = base_target_delay_ms_;
    }
  }

  channel_delay_.extra_video_delay_ms =
      std::max(channel_delay_.extra_video_delay_ms, base_target_delay_ms_);

  int new_video_delay_ms =
      channel_delay_.extra_video_delay_ms > base_target_delay_ms_
          ? channel_delay_.extra_video_delay_ms
          : channel_delay_.last_video_delay_ms;
  new_video_delay_ms =
      std::max(new_video_delay_ms, channel_delay_.extra_video_delay_ms);
  new_video_delay_ms =
      std::min(new_video_delay_ms, base_target_delay_ms_ + kMaxDeltaDelayMs);

  int new_audio_delay_ms =
      channel_delay_.extra_audio_delay_ms > base_target_delay_ms_
          ? channel_delay_.extra_audio_delay_ms
          : channel_delay_.last_audio_delay_ms;
  new_audio_delay_ms =
      std::max(new_audio_delay_ms, channel_delay_.extra_audio_delay_ms);
  new_audio_delay_ms =
      std::min(new_audio_delay_ms, base_target_delay_ms_ + kMaxDeltaDelayMs);

  channel_delay_.last_video_delay_ms = new_video_delay_ms;
  channel_delay_.last_audio_delay_ms = new_audio_delay_ms;
  *total_video_delay_target_ms = new_video_delay_ms;
  *total_audio_delay_target_ms = new_audio_delay_ms;
  return true;
}

}  // namespace webrtc
