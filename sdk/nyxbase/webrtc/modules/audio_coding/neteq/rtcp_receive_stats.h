#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/neteq_network_statistics.h"

namespace webrtc {

struct RTPHeader;

// The RFC 3550 receiver-report values of one received audio stream.
class RtcpReceiveStats {
 public:
  RtcpReceiveStats() { Init(0); }

  void Init(uint16_t start_sequence_number);
  // |receive_timestamp| on the stream's timestamp clock.
  void Update(const RTPHeader& rtp_header, uint32_t receive_timestamp);
  // Unless |no_reset|, the interval for the fraction lost restarts here.
  void GetStatistics(bool no_reset, RtcpReportStatistics* stats);

 private:
  uint16_t cycles_;
  uint16_t max_seq_no_;
  uint16_t base_seq_no_;
  uint32_t received_packets_;
  uint32_t received_packets_prior_;
  uint32_t expected_prior_;
  uint32_t jitter_;  // Q4
  int32_t transit_;
};

}  // namespace webrtc
