#pragma once

// The voice statistics a voice media channel fills for the session layer:
// one sender record per send stream, one receiver record per receiving
// voice-engine channel.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/mediainfo.h"

namespace cricket {

typedef SsrcInfo VoiceSsrcInfo;

struct VoiceSenderInfo : MediaSenderInfo {
  int32_t ext_seqnum = 0;
  int32_t jitter_ms = 0;
  int32_t audio_level = 0;
  float aec_quality_min = 0;
  int32_t echo_delay_median_ms = 0;
  int32_t echo_delay_std_ms = 0;
  int32_t echo_return_loss = 0;
  int32_t echo_return_loss_enhancement = 0;
  bool typing_noise_detected = false;
};

struct VoiceReceiverInfo : MediaReceiverInfo {
  int32_t ext_seqnum = 0;
  int32_t jitter_ms = 0;
  int32_t jitter_buffer_ms = 0;
  int32_t jitter_buffer_preferred_ms = 0;
  int32_t delay_estimate_ms = 0;
  int32_t audio_level = 0;
  float expand_rate = 0;
  float speech_expand_rate = 0;
  float secondary_decoded_rate = 0;
  float accelerate_rate = 0;
  float preemptive_expand_rate = 0;
  int32_t decoding_calls_to_silence_generator = 0;
  int32_t decoding_calls_to_neteq = 0;
  int32_t decoding_normal = 0;
  int32_t decoding_plc = 0;
  int32_t decoding_cng = 0;
  int32_t decoding_plc_cng = 0;
  int64_t capture_start_ntp_time_ms = -1;
};

struct VoiceMediaInfo {
  void Clear() {
    senders.clear();
    receivers.clear();
  }
  std::vector<VoiceSenderInfo> senders;
  std::vector<VoiceReceiverInfo> receivers;
};

}  // namespace cricket
