#pragma once

// A video channel's options: 25 optional settings, unset meaning "leave
// as it is".

#include <stdint.h>

#include <string>

#include "talk/media/base/settable.h"

namespace cricket {

struct VideoOptions {
  // Load thresholds and the early-receive count are set from the start.
  VideoOptions();

  // Every field set in |change| is taken; the others keep their state.
  void SetAll(const VideoOptions& change);
  bool operator==(const VideoOptions& o) const;
  bool operator!=(const VideoOptions& o) const { return !(*this == o); }
  // "VideoOptions {process: 0.1, ...}": the set fields in record order.
  std::string ToString() const;

  Settable<bool> cpu_adaption;
  Settable<bool> cpu_adaptation_smoothing;
  Settable<bool> video_adapt_third;
  Settable<bool> noise_reduction;
  Settable<int32_t> start_bitrate;
  Settable<int32_t> highest_video_bitrate;
  Settable<bool> cpu_overuse_detection;
  Settable<int32_t> cpu_underuse_threshold;
  Settable<int32_t> cpu_overuse_threshold;
  Settable<int32_t> cpu_underuse_encode_rsd_threshold;
  Settable<int32_t> cpu_overuse_encode_rsd_threshold;
  Settable<bool> cpu_overuse_encode_usage;
  Settable<bool> conference_mode;
  Settable<float> process_threshold;
  Settable<float> low_threshold;
  Settable<float> high_threshold;
  Settable<int32_t> buffered_mode_latency;
  Settable<bool> dscp;
  Settable<bool> suspend_below_min_bitrate;
  Settable<int32_t> num_channels_for_early_receive;
  Settable<bool> use_simulcast_adapter;
  Settable<int32_t> screencast_min_bitrate;
  Settable<bool> drop_receive_media;
  Settable<bool> is_assist_stream;
  Settable<bool> use_srtp;
};

}  // namespace cricket
