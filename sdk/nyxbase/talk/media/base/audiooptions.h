#pragma once

// The process-wide audio-processing settings and a voice channel's
// options: 29 optional settings, unset meaning "leave as it is".

#include <stdint.h>

#include <string>

#include "talk/media/base/settable.h"

namespace cricket {

struct AudioOptions {
  // Every field set in |change| is taken; the others keep their state.
  void SetAll(const AudioOptions& change);
  bool operator==(const AudioOptions& o) const;
  bool operator!=(const AudioOptions& o) const { return !(*this == o); }
  // "AudioOptions {aec: true, }": the set fields in record order.
  std::string ToString() const;

  Settable<bool> echo_cancellation;
  Settable<bool> auto_gain_control;
  Settable<bool> rx_auto_gain_control;
  Settable<bool> noise_suppression;
  Settable<bool> highpass_filter;
  Settable<bool> stereo_swapping;
  Settable<int32_t> audio_jitter_buffer_max_packets;
  Settable<bool> audio_jitter_buffer_fast_accelerate;
  Settable<bool> typing_detection;
  Settable<bool> aecm_generate_comfort_noise;
  Settable<bool> conference_mode;
  Settable<int32_t> adjust_agc_delta;
  Settable<bool> experimental_agc;
  Settable<bool> extended_filter_aec;
  Settable<bool> delay_agnostic_aec;
  Settable<bool> experimental_ns;
  Settable<bool> aec_dump;
  Settable<uint16_t> tx_agc_target_dbov;
  Settable<uint16_t> tx_agc_digital_compression_gain;
  Settable<bool> tx_agc_limiter;
  Settable<uint16_t> rx_agc_target_dbov;
  Settable<uint16_t> rx_agc_digital_compression_gain;
  Settable<bool> rx_agc_limiter;
  Settable<uint32_t> recording_sample_rate;
  Settable<uint32_t> playout_sample_rate;
  Settable<bool> dscp;
  Settable<bool> combined_audio_video_bwe;
  Settable<bool> drop_receive_media;
  Settable<bool> use_srtp;
};

}  // namespace cricket
