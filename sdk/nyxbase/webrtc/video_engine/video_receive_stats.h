#pragma once

// The statistics of one video receive stream.

#include <stdint.h>

#include <string>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"

namespace webrtc {

struct VideoReceiveStats {
  int network_frame_rate = 0;
  int decode_frame_rate = 0;
  int render_frame_rate = 0;
  FrameCounts frame_counts;
  int decode_ms = 0;
  int max_decode_ms = 0;
  int current_delay_ms = 0;
  int target_delay_ms = 0;
  int jitter_buffer_ms = 0;
  int min_playout_delay_ms = 0;
  int render_delay_ms = 10;
  int total_bitrate_bps = 0;
  int discarded_packets = 0;
  uint32_t ssrc = 0;
  std::string c_name;
  StreamDataCounters rtp_stats;
  RtcpPacketCounters rtcp_packet_type_counts;
  RtcpStreamStats rtcp_stats;
};

}  // namespace webrtc
