#pragma once

// Statistics records of a received stream and the listeners told about
// them.

#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

// What one RTCP report block says about a received stream.
struct RtcpStreamStats {
  RtcpStreamStats()
      : fraction_lost(0),
        cumulative_lost(0),
        extended_max_sequence_number(0),
        jitter(0) {}

  // 0..255 for 0..100 %.
  uint8_t fraction_lost;
  uint32_t cumulative_lost;
  uint32_t extended_max_sequence_number;
  // RTP timestamp units.
  uint32_t jitter;
};

class RtcpStatsListener {
 public:
  virtual ~RtcpStatsListener() {}
  virtual void OnStatisticsUpdated(const RtcpStreamStats& statistics,
                                   uint32_t ssrc) = 0;
  virtual void OnCnameChanged(const char* cname, uint32_t ssrc) = 0;
};

class StreamDataCountersListener {
 public:
  virtual ~StreamDataCountersListener() {}
  virtual void OnDataCountersUpdated(const StreamDataCounters& counters,
                                     uint32_t ssrc) = 0;
};

}  // namespace webrtc
