#pragma once

#include <stdint.h>

namespace webrtc {

// Playout modes of the module; the jitter buffer's modes follow them.
enum AudioPlayoutMode { voice = 0, fax = 1, streaming = 2, off = 3 };

// Aggressiveness of the send side's voice activity detector.
enum ACMVADMode { VADNormal = 0, VADLowBitrate = 1, VADAggr = 2, VADVeryAggr = 3 };

// Opus tuning.
enum OpusApplicationMode { kVoip = 0, kAudio = 1 };

// How the playout calls were answered.
struct AudioDecodingCallStats {
  // Answered with silence while an initial delay was buffered.
  int32_t calls_to_silence_generator = 0;
  // Served by the jitter buffer, and those by the speech type of the output.
  int32_t calls_to_neteq = 0;
  int32_t decoded_normal = 0;
  int32_t decoded_plc = 0;
  int32_t decoded_cng = 0;
  int32_t decoded_plc_cng = 0;
};

// The jitter buffer's figures; rates in Q14 (16384 = 1.0).
struct AudioNetworkStatistics {
  uint16_t current_buffer_size_ms = 0;
  uint16_t preferred_buffer_size_ms = 0;
  bool jitter_peaks_found = false;
  uint16_t packet_loss_rate = 0;
  uint16_t packet_discard_rate = 0;
  uint16_t expand_rate = 0;
  uint16_t speech_expand_rate = 0;
  uint16_t preemptive_rate = 0;
  uint16_t accelerate_rate = 0;
  uint16_t secondary_decoded_rate = 0;
  int32_t clockdrift_ppm = 0;
  // -1 each while no packet has waited.
  int32_t mean_waiting_time_ms = -1;
  int32_t median_waiting_time_ms = -1;
  int32_t min_waiting_time_ms = -1;
  int32_t max_waiting_time_ms = -1;
  int32_t added_zero_samples = 0;
};

}  // namespace webrtc
