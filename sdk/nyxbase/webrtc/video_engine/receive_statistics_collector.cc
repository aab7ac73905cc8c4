#include "webrtc/video_engine/receive_statistics_collector.h"

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

ReceiveStatisticsCollector::ReceiveStatisticsCollector(uint32_t ssrc,
                                                       Clock* clock)
    : clock_(clock),
      // Events per second over one second.
      decode_fps_estimator_(1000, 1000),
      renders_fps_estimator_(1000, 1000) {
  stats_.ssrc = ssrc;
}

ReceiveStatisticsCollector::~ReceiveStatisticsCollector() {
  UpdateHistograms();
}

void ReceiveStatisticsCollector::UpdateHistograms() {
  const int fraction_lost = report_block_stats_.FractionLostInPercent();
  if (fraction_lost != -1) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Video.ReceivedPacketsLostInPercent",
                                    0, 100, 101),
        "WebRTC.Video.ReceivedPacketsLostInPercent", fraction_lost);
  }
}

VideoReceiveStats ReceiveStatisticsCollector::GetStats() const {
  rtc::CritScope lock(&crit_);
  return stats_;
}

void ReceiveStatisticsCollector::OnDecodedFrame() {
  const int64_t now = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&crit_);
  decode_fps_estimator_.Update(1, now);
  stats_.decode_frame_rate = decode_fps_estimator_.Rate(now);
}

void ReceiveStatisticsCollector::OnRenderedFrame() {
  const int64_t now = clock_->TimeInMilliseconds();
  rtc::CritScope lock(&crit_);
  renders_fps_estimator_.Update(1, now);
  stats_.render_frame_rate = renders_fps_estimator_.Rate(now);
}

void ReceiveStatisticsCollector::IncomingCodecChanged(
    int, const VideoCodecSettings&) {}

void ReceiveStatisticsCollector::IncomingRate(int, unsigned int framerate,
                                              unsigned int bitrate_bps) {
  rtc::CritScope lock(&crit_);
  stats_.network_frame_rate = framerate;
  stats_.total_bitrate_bps = bitrate_bps;
}

void ReceiveStatisticsCollector::DecoderTiming(
    int decode_ms, int max_decode_ms, int current_delay_ms,
    int target_delay_ms, int jitter_buffer_ms, int min_playout_delay_ms,
    int render_delay_ms) {
  rtc::CritScope lock(&crit_);
  stats_.decode_ms = decode_ms;
  stats_.max_decode_ms = max_decode_ms;
  stats_.current_delay_ms = current_delay_ms;
  stats_.target_delay_ms = target_delay_ms;
  stats_.jitter_buffer_ms = jitter_buffer_ms;
  stats_.min_playout_delay_ms = min_playout_delay_ms;
  stats_.render_delay_ms = render_delay_ms;
}

void ReceiveStatisticsCollector::RequestNewKeyFrame(int) {}

void ReceiveStatisticsCollector::OnReceiveRates(uint32_t, uint32_t) {}

void ReceiveStatisticsCollector::OnDiscardedPackets(int discarded_packets) {
  rtc::CritScope lock(&crit_);
  stats_.discarded_packets = discarded_packets;
}

void ReceiveStatisticsCollector::OnFrameCounts(
    const FrameCounts& frame_counts) {
  rtc::CritScope lock(&crit_);
  stats_.frame_counts = frame_counts;
}

void ReceiveStatisticsCollector::OnStatisticsUpdated(
    const RtcpStreamStats& statistics, uint32_t ssrc) {
  rtc::CritScope lock(&crit_);
  if (stats_.ssrc != ssrc)
    return;
  stats_.rtcp_stats = statistics;
  report_block_stats_.Store(statistics, ssrc, 0);
}

void ReceiveStatisticsCollector::OnCnameChanged(const char* cname,
                                                uint32_t ssrc) {
  rtc::CritScope lock(&crit_);
  if (stats_.ssrc != ssrc)
    return;
  stats_.c_name = cname ? cname : "";
}

void ReceiveStatisticsCollector::CountersUpdated(
    uint32_t ssrc, const RtcpPacketCounters& counters) {
  rtc::CritScope lock(&crit_);
  if (stats_.ssrc != ssrc)
    return;
  stats_.rtcp_packet_type_counts = counters;
}

void ReceiveStatisticsCollector::OnDataCountersUpdated(
    const StreamDataCounters& counters, uint32_t ssrc) {
  rtc::CritScope lock(&crit_);
  if (stats_.ssrc != ssrc)
    return;
  stats_.rtp_stats = counters;
}

}  // namespace webrtc
