#pragma once

// The video statistics a video media channel fills for the session layer:
// one sender record per send stream, one receiver record per receive
// stream, and the call's bandwidth estimate.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/mediainfo.h"
#include "talk/media/base/streamparams.h"
#include "talk/media/base/videocapturer.h"

namespace cricket {

typedef SsrcInfo VideoSsrcInfo;

struct VideoSenderInfo : MediaSenderInfo {
  std::vector<SsrcGroup> ssrc_groups;
  int32_t cached_packets = 0;
  int32_t fir_requests_received = 0;
  int32_t pli_requests_received = 0;
  int32_t nack_packets_received = 0;
  int32_t input_width = 0;
  int32_t input_height = 0;
  int32_t sent_width = 0;
  int32_t sent_height = 0;
  int32_t input_frame_rate = 0;
  int32_t sent_frame_rate = 0;
  int32_t media_bitrate = 0;
  int32_t wanted_bitrate = 0;
  int32_t adaptation_reason = 0;
  int32_t adaptation_changes = 0;
  int32_t average_encode_ms = 0;
  int32_t encode_usage = 0;
  VariableInfo adapter_drops;
  VariableInfo effect_drops;
  VariableInfo capture_frame_time;
};

struct VideoReceiverInfo : MediaReceiverInfo {
  std::vector<SsrcGroup> ssrc_groups;
  int32_t concealed_packets = 0;
  int32_t fir_requests_sent = 0;
  int32_t pli_requests_sent = 0;
  int32_t nack_packets_sent = 0;
  int32_t rendered_width = -1;
  int32_t rendered_height = -1;
  int32_t network_frame_rate = 0;
  int32_t decode_frame_rate = 0;
  int32_t render_frame_rate = 0;
  int32_t render_input_frame_rate = 0;
  int32_t render_output_frame_rate = 0;
  int32_t decode_ms = 0;
  int32_t max_decode_ms = 0;
  int32_t jitter_buffer_ms = 0;
  int32_t min_playout_delay_ms = 0;
  int32_t render_delay_ms = 0;
  int32_t target_delay_ms = 0;
  int32_t current_delay_ms = 0;
  int64_t capture_start_ntp_time_ms = -1;
};

struct BandwidthEstimationInfo {
  int32_t send_bandwidth = 0;
  int32_t receive_bandwidth = 0;
  int32_t target_encoder_bitrate = 0;
  int32_t actual_encoder_bitrate = 0;
  int32_t retransmit_bitrate = 0;
  int32_t transmit_bitrate = 0;
  int64_t pacer_delay_ms = 0;
};

struct VideoMediaInfo {
  void Clear() {
    senders.clear();
    receivers.clear();
    bw_estimations.clear();
  }
  std::vector<VideoSenderInfo> senders;
  std::vector<VideoReceiverInfo> receivers;
  std::vector<BandwidthEstimationInfo> bw_estimations;
};

}  // namespace cricket
