#pragma once

// The arithmetic of lip sync: how much later video arrives than audio, from
// the sender reports of both streams, and the extra delay that one side
// (only ever one) must take on, moved in filtered, capped steps.

#include <stdint.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/system_wrappers/include/rtp_to_ntp.h"

namespace webrtc {

// What is known of one received stream's timing.
struct SyncStreamMeasurement {
  RtcpList rtcp;
  int64_t latest_receive_time_ms = 0;
  uint32_t latest_timestamp = 0;
};

class SyncDelayCalculator {
 public:
  static constexpr int kFilterLength = 4;
  // Average differences smaller than this change nothing.
  static constexpr int kMinDeltaMs = 30;
  static constexpr int kMaxChangeMs = 80;
  static constexpr int kMaxDeltaDelayMs = 10000;

  SyncDelayCalculator(uint32_t video_primary_ssrc, int audio_channel_id);
  ~SyncDelayCalculator();

  // Video's lateness behind audio in ms (positive: video is late); false
  // without two sender reports per stream, an unusable report pair or a
  // difference beyond +-10 s.
  static bool ComputeRelativeDelay(const SyncStreamMeasurement& audio,
                                   const SyncStreamMeasurement& video,
                                   int* relative_delay_ms);

  // Moves the targets one step; false while the filtered difference stays
  // below 30 ms. |total_video_delay_target_ms| comes in as the current video
  // delay.
  bool ComputeDelays(int relative_delay_ms, int current_audio_delay_ms,
                     int* total_audio_delay_target_ms,
                     int* total_video_delay_target_ms);

 private:
  struct SyncDelay {
    int extra_video_delay_ms = 0;
    int last_video_delay_ms = 0;
    int extra_audio_delay_ms = 0;
    int last_audio_delay_ms = 0;
    // Kept; nothing reads it.
    int network_delay = 120;
  };

  SyncDelay channel_delay_;
  const int base_target_delay_ms_;
  int avg_diff_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SyncDelayCalculator);
};

}  // namespace webrtc
