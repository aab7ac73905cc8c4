#pragma once

// Observers the engines give an RTP sender for its send-side statistics.

#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

// One meter's latest rates.
struct BitrateStatistics {
  BitrateStatistics() : bitrate_bps(0), packet_rate(0), timestamp_ms(0) {}

  uint32_t bitrate_bps;
  uint32_t packet_rate;
  int64_t timestamp_ms;
};

// Told the total and the retransmission rates of a stream whenever either
// meter updates.
class BitrateStatisticsObserver {
 public:
  virtual void Notify(const BitrateStatistics& total_stats,
                      const BitrateStatistics& retransmit_stats,
                      uint32_t ssrc) = 0;

 protected:
  virtual ~BitrateStatisticsObserver() {}
};

// Told the key and delta frames sent so far after each frame.
class FrameCountObserver {
 public:
  virtual void FrameCountUpdated(const FrameCounts& frame_counts,
                                 uint32_t ssrc) = 0;

 protected:
  virtual ~FrameCountObserver() {}
};

// Told the average and largest delay between capture and sending over the
// last second, after each packet with a capture time.
class SendSideDelayObserver {
 public:
  virtual void SendSideDelayUpdated(int avg_delay_ms, int max_delay_ms,
                                    uint32_t ssrc) = 0;

 protected:
  virtual ~SendSideDelayObserver() {}
};

}  // namespace webrtc
