#include "talk/media/base/videooptions.h"

#include <sstream>

namespace cricket {

VideoOptions::VideoOptions() {
  process_threshold.Set(0.1f);
  low_threshold.Set(0.65f);
  high_threshold.Set(0.85f);
  num_channels_for_early_receive.Set(0);
  use_srtp.Set(true);
}

void VideoOptions::SetAll(const VideoOptions& change) {
  cpu_adaption.SetFrom(change.cpu_adaption);
  cpu_adaptation_smoothing.SetFrom(change.cpu_adaptation_smoothing);
  video_adapt_third.SetFrom(change.video_adapt_third);
  noise_reduction.SetFrom(change.noise_reduction);
  start_bitrate.SetFrom(change.start_bitrate);
  highest_video_bitrate.SetFrom(change.highest_video_bitrate);
  cpu_overuse_detection.SetFrom(change.cpu_overuse_detection);
  cpu_underuse_threshold.SetFrom(change.cpu_underuse_threshold);
  cpu_overuse_threshold.SetFrom(change.cpu_overuse_threshold);
  cpu_underuse_encode_rsd_threshold.SetFrom(change.cpu_underuse_encode_rsd_threshold);
  cpu_overuse_encode_rsd_threshold.SetFrom(change.cpu_overuse_encode_rsd_threshold);
  cpu_overuse_encode_usage.SetFrom(change.cpu_overuse_encode_usage);
  conference_mode.SetFrom(change.conference_mode);
  process_threshold.SetFrom(change.process_threshold);
  low_threshold.SetFrom(change.low_threshold);
  high_threshold.SetFrom(change.high_threshold);
  buffered_mode_latency.SetFrom(change.buffered_mode_latency);
  dscp.SetFrom(change.dscp);
  suspend_below_min_bitrate.SetFrom(change.suspend_below_min_bitrate);
  num_channels_for_early_receive.SetFrom(change.num_channels_for_early_receive);
  use_simulcast_adapter.SetFrom(change.use_simulcast_adapter);
  screencast_min_bitrate.SetFrom(change.screencast_min_bitrate);
  drop_receive_media.SetFrom(change.drop_receive_media);
  is_assist_stream.SetFrom(change.is_assist_stream);
  use_srtp.SetFrom(change.use_srtp);
}

bool VideoOptions::operator==(const VideoOptions& o) const {
  return cpu_adaption == o.cpu_adaption &&
         cpu_adaptation_smoothing == o.cpu_adaptation_smoothing &&
         video_adapt_third == o.video_adapt_third &&
         noise_reduction == o.noise_reduction &&
         start_bitrate == o.start_bitrate &&
         highest_video_bitrate == o.highest_video_bitrate &&
         cpu_overuse_detection == o.cpu_overuse_detection &&
         cpu_underuse_threshold == o.cpu_underuse_threshold &&
         cpu_overuse_threshold == o.cpu_overuse_threshold &&
         cpu_underuse_encode_rsd_threshold == o.cpu_underuse_encode_rsd_threshold &&
         cpu_overuse_encode_rsd_threshold == o.cpu_overuse_encode_rsd_threshold &&
         cpu_overuse_encode_usage == o.cpu_overuse_encode_usage &&
         conference_mode == o.conference_mode &&
         process_threshold == o.process_threshold &&
         low_threshold == o.low_threshold &&
         high_threshold == o.high_threshold &&
         buffered_mode_latency == o.buffered_mode_latency &&
         dscp == o.dscp &&
         suspend_below_min_bitrate == o.suspend_below_min_bitrate &&
         num_channels_for_early_receive == o.num_channels_for_early_receive &&
         use_simulcast_adapter == o.use_simulcast_adapter &&
         screencast_min_bitrate == o.screencast_min_bitrate &&
         drop_receive_media == o.drop_receive_media &&
         is_assist_stream == o.is_assist_stream &&
         use_srtp == o.use_srtp;
}

std::string VideoOptions::ToString() const {
  std::ostringstream os;
  os << "VideoOptions {";
  os << ToStringIfSet("cpu adaption", cpu_adaption);
  os << ToStringIfSet("cpu adaptation smoothing", cpu_adaptation_smoothing);
  os << ToStringIfSet("video adapt third", video_adapt_third);
  os << ToStringIfSet("noise reduction", noise_reduction);
  os << ToStringIfSet("start bitrate", start_bitrate);
  os << ToStringIfSet("highest video bitrate", highest_video_bitrate);
  os << ToStringIfSet("cpu overuse detection", cpu_overuse_detection);
  os << ToStringIfSet("cpu underuse threshold", cpu_underuse_threshold);
  os << ToStringIfSet("cpu overuse threshold", cpu_overuse_threshold);
  os << ToStringIfSet("cpu underuse encode rsd threshold", cpu_underuse_encode_rsd_threshold);
  os << ToStringIfSet("cpu overuse encode rsd threshold", cpu_overuse_encode_rsd_threshold);
  os << ToStringIfSet("cpu overuse encode usage", cpu_overuse_encode_usage);
  os << ToStringIfSet("conference mode", conference_mode);
  os << ToStringIfSet("process", process_threshold);
  os << ToStringIfSet("low", low_threshold);
  os << ToStringIfSet("high", high_threshold);
  os << ToStringIfSet("buffered mode latency", buffered_mode_latency);
  os << ToStringIfSet("dscp", dscp);
  os << ToStringIfSet("suspend below min bitrate", suspend_below_min_bitrate);
  os << ToStringIfSet("num channels for early receive", num_channels_for_early_receive);
  os << ToStringIfSet("use simulcast adapter", use_simulcast_adapter);
  os << ToStringIfSet("screencast min bitrate", screencast_min_bitrate);
  os << ToStringIfSet("drop receive media", drop_receive_media);
  os << ToStringIfSet("is assist stream", is_assist_stream);
  os << ToStringIfSet("use srtp", use_srtp);
  os << "}";
  return os.str();
}

}  // namespace cricket
