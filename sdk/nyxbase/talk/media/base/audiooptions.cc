#include "talk/media/base/audiooptions.h"

#include <sstream>

namespace cricket {

void AudioOptions::SetAll(const AudioOptions& change) {
  echo_cancellation.SetFrom(change.echo_cancellation);
  auto_gain_control.SetFrom(change.auto_gain_control);
  rx_auto_gain_control.SetFrom(change.rx_auto_gain_control);
  noise_suppression.SetFrom(change.noise_suppression);
  highpass_filter.SetFrom(change.highpass_filter);
  stereo_swapping.SetFrom(change.stereo_swapping);
  audio_jitter_buffer_max_packets.SetFrom(change.audio_jitter_buffer_max_packets);
  audio_jitter_buffer_fast_accelerate.SetFrom(change.audio_jitter_buffer_fast_accelerate);
  typing_detection.SetFrom(change.typing_detection);
  aecm_generate_comfort_noise.SetFrom(change.aecm_generate_comfort_noise);
  conference_mode.SetFrom(change.conference_mode);
  adjust_agc_delta.SetFrom(change.adjust_agc_delta);
  experimental_agc.SetFrom(change.experimental_agc);
  extended_filter_aec.SetFrom(change.extended_filter_aec);
  delay_agnostic_aec.SetFrom(change.delay_agnostic_aec);
  experimental_ns.SetFrom(change.experimental_ns);
  aec_dump.SetFrom(change.aec_dump);
  tx_agc_target_dbov.SetFrom(change.tx_agc_target_dbov);
  tx_agc_digital_compression_gain.SetFrom(change.tx_agc_digital_compression_gain);
  tx_agc_limiter.SetFrom(change.tx_agc_limiter);
  rx_agc_target_dbov.SetFrom(change.rx_agc_target_dbov);
  rx_agc_digital_compression_gain.SetFrom(change.rx_agc_digital_compression_gain);
  rx_agc_limiter.SetFrom(change.rx_agc_limiter);
  recording_sample_rate.SetFrom(change.recording_sample_rate);
  playout_sample_rate.SetFrom(change.playout_sample_rate);
  dscp.SetFrom(change.dscp);
  combined_audio_video_bwe.SetFrom(change.combined_audio_video_bwe);
  drop_receive_media.SetFrom(change.drop_receive_media);
  use_srtp.SetFrom(change.use_srtp);
}

bool AudioOptions::operator==(const AudioOptions& o) const {
  return echo_cancellation == o.echo_cancellation &&
         auto_gain_control == o.auto_gain_control &&
         rx_auto_gain_control == o.rx_auto_gain_control &&
         noise_suppression == o.noise_suppression &&
         highpass_filter == o.highpass_filter &&
         stereo_swapping == o.stereo_swapping &&
         audio_jitter_buffer_max_packets == o.audio_jitter_buffer_max_packets &&
         audio_jitter_buffer_fast_accelerate == o.audio_jitter_buffer_fast_accelerate &&
         typing_detection == o.typing_detection &&
         aecm_generate_comfort_noise == o.aecm_generate_comfort_noise &&
         conference_mode == o.conference_mode &&
         adjust_agc_delta == o.adjust_agc_delta &&
         experimental_agc == o.experimental_agc &&
         extended_filter_aec == o.extended_filter_aec &&
         delay_agnostic_aec == o.delay_agnostic_aec &&
         experimental_ns == o.experimental_ns &&
         aec_dump == o.aec_dump &&
         tx_agc_target_dbov == o.tx_agc_target_dbov &&
         tx_agc_digital_compression_gain == o.tx_agc_digital_compression_gain &&
         tx_agc_limiter == o.tx_agc_limiter &&
         rx_agc_target_dbov == o.rx_agc_target_dbov &&
         rx_agc_digital_compression_gain == o.rx_agc_digital_compression_gain &&
         rx_agc_limiter == o.rx_agc_limiter &&
         recording_sample_rate == o.recording_sample_rate &&
         playout_sample_rate == o.playout_sample_rate &&
         dscp == o.dscp &&
         combined_audio_video_bwe == o.combined_audio_video_bwe &&
         drop_receive_media == o.drop_receive_media &&
         use_srtp == o.use_srtp;
}

std::string AudioOptions::ToString() const {
  std::ostringstream os;
  os << "AudioOptions {";
  os << ToStringIfSet("aec", echo_cancellation);
  os << ToStringIfSet("agc", auto_gain_control);
  os << ToStringIfSet("rx_agc", rx_auto_gain_control);
  os << ToStringIfSet("ns", noise_suppression);
  os << ToStringIfSet("hf", highpass_filter);
  os << ToStringIfSet("swap", stereo_swapping);
  os << ToStringIfSet("audio_jitter_buffer_max_packets", audio_jitter_buffer_max_packets);
  os << ToStringIfSet("audio_jitter_buffer_fast_accelerate", audio_jitter_buffer_fast_accelerate);
  os << ToStringIfSet("typing", typing_detection);
  os << ToStringIfSet("comfort_noise", aecm_generate_comfort_noise);
  os << ToStringIfSet("conference", conference_mode);
  os << ToStringIfSet("agc_delta", adjust_agc_delta);
  os << ToStringIfSet("experimental_agc", experimental_agc);
  os << ToStringIfSet("extended_filter_aec", extended_filter_aec);
  os << ToStringIfSet("delay_agnostic_aec", delay_agnostic_aec);
  os << ToStringIfSet("experimental_ns", experimental_ns);
  os << ToStringIfSet("aec_dump", aec_dump);
  os << ToStringIfSet("tx_agc_target_dbov", tx_agc_target_dbov);
  os << ToStringIfSet("tx_agc_digital_compression_gain", tx_agc_digital_compression_gain);
  os << ToStringIfSet("tx_agc_limiter", tx_agc_limiter);
  os << ToStringIfSet("rx_agc_target_dbov", rx_agc_target_dbov);
  os << ToStringIfSet("rx_agc_digital_compression_gain", rx_agc_digital_compression_gain);
  os << ToStringIfSet("rx_agc_limiter", rx_agc_limiter);
  os << ToStringIfSet("recording_sample_rate", recording_sample_rate);
  os << ToStringIfSet("playout_sample_rate", playout_sample_rate);
  os << ToStringIfSet("dscp", dscp);
  os << ToStringIfSet("combined_audio_video_bwe", combined_audio_video_bwe);
  os << ToStringIfSet("drop_receive_media", drop_receive_media);
  os << ToStringIfSet("use_srtp", use_srtp);
  os << "}";
  return os.str();
}

}  // namespace cricket
