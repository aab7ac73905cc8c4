#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// One channel's call figures: what the receiver measured of the remote
// stream, the round-trip time and the byte and packet counts both ways.
struct CallStatistics {
  // 0..255 for 0..100 %.
  uint16_t fractionLost = 0;
  uint32_t cumulativeLost = 0;
  uint32_t extendedMax = 0;
  // In RTP timestamp units of the remote stream.
  uint32_t jitterSamples = 0;
  int64_t rttMs = 0;
  size_t bytesSent = 0;
  int packetsSent = 0;
  size_t bytesReceived = 0;
  int packetsReceived = 0;
  // The sender's NTP time of the first played frame; -1 while unknown.
  int64_t capture_start_ntp_time_ms_ = -1;
};

}  // namespace webrtc
