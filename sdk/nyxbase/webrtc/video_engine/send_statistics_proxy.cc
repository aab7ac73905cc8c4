/*
 * Merges the callbacks about one video send stream into a single stats_ struct and hands out
 * copies of it. Callbacks that store a value take crit_, and those that carry an SSRC find their
 * substream through GetStatsEntry, which drops SSRCs outside the configuration. Encoded images
 * also record a time per SSRC, which PurgeOldStats uses on each GetStats to blank the resolution
 * of a substream that has gone quiet. Separate lifetime trackers for input and sent frames are
 * read once, at destruction, to fill the histograms.
 */
#include "webrtc/video_engine/send_statistics_proxy.h"

#include <algorithm>

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

// Applies to width and height only; bitrates, counters and delays do not expire.
const int SendStatisticsProxy::kStatsTimeoutMs = 5000;

// The configuration is copied into a const member, so the caller's object may go away and the SSRC
// lists can be read without the lock.
SendStatisticsProxy::SendStatisticsProxy(Clock* clock, const Config& config)
    : clock_(clock),
      config_(config),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      last_sent_frame_timestamp_(0),
      sent_frames_(0) {}

// Takes the lock because OnSendEncodedImage may be raising the count on another thread.
int SendStatisticsProxy::SentFrames() const {
  CriticalSectionScoped lock(crit_.get());
  return sent_frames_;
}

// The histograms get their samples here, once per proxy. No lock is taken, so the sources must
// have stopped calling before the proxy is destroyed.
SendStatisticsProxy::~SendStatisticsProxy() {
  UpdateHistograms();
}

void SendStatisticsProxy::UpdateHistograms() {
  const int input_fps =
      static_cast<int>(input_frame_rate_tracker_total_.units_second());
  // A rate that comes out as 0, as for a stream without frames, adds no sample and so does not
  // pull the histogram down.
  if (input_fps > 0) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Video.InputFramesPerSecond", 1,
                                    200, 50),
        "WebRTC.Video.InputFramesPerSecond", input_fps);
  }
  const int sent_fps =
      static_cast<int>(sent_frame_rate_tracker_total_.units_second());
  if (sent_fps > 0) {
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Video.SentFramesPerSecond", 1, 200,
                                    50),
        "WebRTC.Video.SentFramesPerSecond", sent_fps);
  }
}

// Purging, refreshing the input rate and copying happen under one lock. The return value is copied
// before the lock is released, so the caller gets a consistent snapshot that later callbacks do
// not change.
VideoSendStreamStats SendStatisticsProxy::GetStats() {
  CriticalSectionScoped lock(crit_.get());
  PurgeOldStats();
  stats_.input_frame_rate =
      static_cast<int>(input_frame_rate_tracker_.units_second());
  return stats_;
}

// The caller must hold crit_. Entries are blanked but not erased, so their other values stay and
// the next image fills the size in again.
void SendStatisticsProxy::PurgeOldStats() {
  const int64_t old_stats_ms = clock_->TimeInMilliseconds() - kStatsTimeoutMs;
  for (auto& entry : stats_.substreams) {
    auto update = update_times_ms_.find(entry.first);
    // A substream created by another callback may have had no image yet; it counts as last updated
    // at time 0.
    const int64_t updated =
        update == update_times_ms_.end() ? 0 : update->second;
    // The comparison is strict. For an image stored at 1000 ms, a read at 6000 ms computes a limit
    // of 1000 and keeps the size; a read at 6001 ms computes 1001 and clears it.
    if (updated < old_stats_ms) {
      entry.second.width = 0;
      entry.second.height = 0;
    }
  }
}

// Finds the substream for an SSRC or creates it on first use; returns null when the SSRC is in
// neither configured list. The caller must hold crit_ during the call and for as long as it uses
// the pointer, which leads into stats_.
VideoSendStreamStats::Substream* SendStatisticsProxy::GetStatsEntry(
    uint32_t ssrc) {
  auto it = stats_.substreams.find(ssrc);
  if (it != stats_.substreams.end())
    return &it->second;
  const bool known =
      std::find(config_.ssrcs.begin(), config_.ssrcs.end(), ssrc) !=
          config_.ssrcs.end() ||
      std::find(config_.rtx_ssrcs.begin(), config_.rtx_ssrcs.end(), ssrc) !=
          config_.rtx_ssrcs.end();
  // Without this test any SSRC passed to a callback would add an entry to the map.
  if (!known)
    return nullptr;
  return &stats_.substreams[ssrc];
}

void SendStatisticsProxy::OnIncomingFrame() {
  CriticalSectionScoped lock(crit_.get());
  // Both trackers count the same frames: this one feeds GetStats, the other is kept for the
  // histogram.
  input_frame_rate_tracker_.Update(1);
  input_frame_rate_tracker_total_.Update(1);
}

void SendStatisticsProxy::OnSendEncodedImage(
    const EncodedImage& encoded_image,
    const RtpVideoHeader* rtp_video_header) {
  // An image without a video header is taken as layer 0.
  const size_t simulcast_idx =
      rtp_video_header ? rtp_video_header->simulcastIdx : 0;
  // Must come before the indexing below, since operator[] on a vector does not check its range.
  // With two SSRCs, indexes 0 and 1 pass and 2 is refused.
  if (simulcast_idx >= config_.ssrcs.size()) {
    LogMessage(__FILE__, __LINE__, rtc::LS_ERROR).stream()
        << "Encoded image outside simulcast range (" << simulcast_idx
        << " >= " << config_.ssrcs.size() << ").";
    return;
  }
  const uint32_t ssrc = config_.ssrcs[simulcast_idx];

  CriticalSectionScoped lock(crit_.get());
  // The SSRC comes from config_.ssrcs, so the entry is found or created.
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->width = static_cast<int>(encoded_image._encodedWidth);
  stats->height = static_cast<int>(encoded_image._encodedHeight);
  update_times_ms_[ssrc] = clock_->TimeInMilliseconds();
  // Layers of one picture share its timestamp: count the picture once.
  if (encoded_image._timeStamp != last_sent_frame_timestamp_) {
    // Only the previous timestamp is remembered: images stamped 3000, 3000, 6000 count as two
    // pictures, which relies on the layers of a picture arriving one after the other.
    last_sent_frame_timestamp_ = encoded_image._timeStamp;
    sent_frame_rate_tracker_total_.Update(1);
    ++sent_frames_;
  }
}

// Looks the SSRC up directly instead of through GetStatsEntry, so that a stream going inactive
// does not create an entry. Packet and frame counters, RTCP data and delays keep their last
// values.
void SendStatisticsProxy::OnInactiveSsrc(uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  auto it = stats_.substreams.find(ssrc);
  if (it == stats_.substreams.end())
    return;
  it->second.total_bitrate_bps = 0;
  it->second.retransmit_bitrate_bps = 0;
  it->second.height = 0;
  it->second.width = 0;
}

void SendStatisticsProxy::OnOveruseMetrics(const CpuOveruseMetrics& metrics) {
  CriticalSectionScoped lock(crit_.get());
  stats_.avg_encode_time_ms = metrics.avg_encode_time_ms;
  stats_.encode_usage_percent = metrics.encode_usage_percent;
}

// Fills media_bitrate_bps, which is separate from the target that OnRatesChanged stores; neither
// callback touches the other's field.
void SendStatisticsProxy::OutgoingRate(const int /* video_channel */,
                                       const unsigned int framerate,
                                       const unsigned int bitrate) {
  CriticalSectionScoped lock(crit_.get());
  stats_.encode_frame_rate = static_cast<int>(framerate);
  stats_.media_bitrate_bps = static_cast<int>(bitrate);
}

void SendStatisticsProxy::SuspendChange(int /* video_channel */,
                                        bool is_suspended) {
  CriticalSectionScoped lock(crit_.get());
  stats_.suspended = is_suspended;
}

void SendStatisticsProxy::OnRatesChanged(int bitrate_bps, int /* framerate */) {
  CriticalSectionScoped lock(crit_.get());
  stats_.target_media_bitrate_bps = bitrate_bps;
}

// Replaces the whole block with the latest report; nothing is added up here. RTX SSRCs are
// accepted as well as media SSRCs.
void SendStatisticsProxy::OnStatisticsUpdated(
    const RtcpStreamStats& statistics,
    uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->rtcp_stats = statistics;
}

void SendStatisticsProxy::OnCnameChanged(const char* /* cname */,
                                         uint32_t /* ssrc */) {}

// The SSRC comes first here, while the other per-SSRC callbacks take it last.
void SendStatisticsProxy::CountersUpdated(uint32_t ssrc,
                                          const RtcpPacketCounters& counters) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->rtcp_packet_type_counts = counters;
}

void SendStatisticsProxy::OnDataCountersUpdated(
    const StreamDataCounters& counters,
    uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->rtp_stats = counters;
}

// Both rates are stored under one lock, so a snapshot never pairs a total with the retransmit rate
// of another report.
void SendStatisticsProxy::Notify(const BitrateStatistics& total_stats,
                                 const BitrateStatistics& retransmit_stats,
                                 uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->total_bitrate_bps = static_cast<int>(total_stats.bitrate_bps);
  stats->retransmit_bitrate_bps = static_cast<int>(retransmit_stats.bitrate_bps);
}

void SendStatisticsProxy::FrameCountUpdated(const FrameCounts& frame_counts,
                                            uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->frame_counts = frame_counts;
}

// The two delays stay until the next report; neither the timeout nor OnInactiveSsrc resets them.
void SendStatisticsProxy::SendSideDelayUpdated(int avg_delay_ms,
                                               int max_delay_ms,
                                               uint32_t ssrc) {
  CriticalSectionScoped lock(crit_.get());
  VideoSendStreamStats::Substream* stats = GetStatsEntry(ssrc);
  if (stats == nullptr)
    return;
  stats->avg_delay_ms = avg_delay_ms;
  stats->max_delay_ms = max_delay_ms;
}

}  // namespace webrtc
