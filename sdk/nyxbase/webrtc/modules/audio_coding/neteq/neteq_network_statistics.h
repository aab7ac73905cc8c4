#pragma once

#include <stdint.h>

namespace webrtc {

// What the jitter buffer did to the audio since the last request; rates in
// Q14 (16384 = 1.0).
struct NetEqNetworkStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  uint16_t jitter_peaks_found = 0;
  uint16_t packet_loss_rate = 0;
  uint16_t packet_discard_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t speech_expand_rate = 0;
  uint16_t preemptive_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t secondary_decoded_rate = 0;
  int32_t clockdrift_ppm = 0;
  int added_zero_samples = 0;
};

// The RFC 3550 receiver-report values of the audio stream.
struct RtcpReportStatistics {
  uint8_t fraction_lost = 0;  // Q8
  uint32_t cumulative_lost = 0;
  uint32_t extended_max_sequence_number = 0;
  uint32_t jitter = 0;  // timestamp units
};

}  // namespace webrtc
