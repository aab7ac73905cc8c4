#include "webrtc/modules/audio_coding/neteq/rtcp_receive_stats.h"

#include <stdlib.h>

#include <algorithm>

#include "webrtc/common_types.h"

namespace webrtc {

void RtcpReceiveStats::Init(uint16_t start_sequence_number) {
  cycles_ = 0;
  max_seq_no_ = start_sequence_number;
  base_seq_no_ = start_sequence_number;
  received_packets_ = 0;
  received_packets_prior_ = 0;
  expected_prior_ = 0;
  jitter_ = 0;
  transit_ = 0;
}

void RtcpReceiveStats::Update(const RTPHeader& rtp_header,
                              uint32_t receive_timestamp) {
  ++received_packets_;
  const int16_t sn_diff =
      static_cast<int16_t>(rtp_header.sequenceNumber - max_seq_no_);
  if (sn_diff >= 0) {
    if (rtp_header.sequenceNumber < max_seq_no_)
      ++cycles_;
    max_seq_no_ = rtp_header.sequenceNumber;
  }
  if (received_packets_ > 1) {
    const int64_t d = static_cast<int32_t>(
        static_cast<uint32_t>(transit_) + receive_timestamp -
        rtp_header.timestamp);
    const int64_t d_abs = d < 0 ? -d : d;
    const int64_t update = (d_abs * 16 - jitter_ + 8) >> 4;
    jitter_ = static_cast<uint32_t>(static_cast<int64_t>(jitter_) + update);
  }
  transit_ = static_cast<int32_t>(rtp_header.timestamp - receive_timestamp);
}

void RtcpReceiveStats::GetStatistics(bool no_reset,
                                     RtcpReportStatistics* stats) {
  if (!stats)
    return;
  const uint32_t ext_max =
      (static_cast<uint32_t>(cycles_) << 16) + max_seq_no_;
  stats->extended_max_sequence_number = ext_max;
  const uint32_t expected = ext_max - base_seq_no_ + 1;
  if (received_packets_ == 0 || expected <= received_packets_)
    stats->cumulative_lost = 0;
  else
    stats->cumulative_lost = std::min<uint32_t>(expected - received_packets_, 0xFFFFFF);
  const int64_t expected_interval =
      static_cast<int64_t>(expected) - expected_prior_;
  const int64_t received_interval =
      static_cast<int64_t>(received_packets_) - received_packets_prior_;
  if (!no_reset) {
    expected_prior_ = expected;
    received_packets_prior_ = received_packets_;
  }
  const int64_t lost = expected_interval - received_interval;
  if (expected_interval == 0 || lost <= 0 || received_packets_ == 0)
    stats->fraction_lost = 0;
  else
    stats->fraction_lost =
        static_cast<uint8_t>(std::min<int64_t>(255, (lost << 8) / expected_interval));
  stats->jitter = jitter_ >> 4;
}

}  // namespace webrtc
