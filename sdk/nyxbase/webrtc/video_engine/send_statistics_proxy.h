#pragma once

// Collects the statistics of one video send stream from the places that
// produce them (capture input, overuse detector, encoder pipeline, the RTP
// modules of the stream) and hands out one consistent snapshot. Per-SSRC
// values are kept only for the stream's own media and RTX SSRCs.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/ratetracker.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_send_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/video_engine/overuse_frame_detector.h"
#include "webrtc/video_engine/vie_encoder_observer.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;

// Statistics of one send stream.
struct VideoSendStreamStats {
  struct Substream {
    FrameCounts frame_counts;
    int width = 0;
    int height = 0;
    int total_bitrate_bps = 0;
    int retransmit_bitrate_bps = 0;
    int avg_delay_ms = 0;
    int max_delay_ms = 0;
    StreamDataCounters rtp_stats;
    RtcpPacketCounters rtcp_packet_type_counts;
    RtcpStreamStats rtcp_stats;
  };

  int input_frame_rate = 0;
  int encode_frame_rate = 0;
  int avg_encode_time_ms = 0;
  int encode_usage_percent = 0;
  int target_media_bitrate_bps = 0;
  int media_bitrate_bps = 0;
  bool suspended = false;
  std::map<uint32_t, Substream> substreams;
};

class SendStatisticsProxy : public CpuOveruseMetricsObserver,
                            public RtcpStatsListener,
                            public RtcpPacketCountListener,
                            public StreamDataCountersListener,
                            public BitrateStatisticsObserver,
                            public FrameCountObserver,
                            public ViEEncoderObserver,
                            public VCMEncoderRateObserver,
                            public SendSideDelayObserver {
 public:
  // The SSRCs of the stream's configuration: media SSRCs by simulcast
  // index, and their RTX SSRCs.
  struct Config {
    std::vector<uint32_t> ssrcs;
    std::vector<uint32_t> rtx_ssrcs;
  };

  static const int kStatsTimeoutMs;

  SendStatisticsProxy(Clock* clock, const Config& config);
  ~SendStatisticsProxy() override;

  VideoSendStreamStats GetStats();

  void OnIncomingFrame();
  void OnSendEncodedImage(const EncodedImage& encoded_image,
                          const RtpVideoHeader* rtp_video_header);
  void OnInactiveSsrc(uint32_t ssrc);
  // Pictures sent so far (layers of one picture count once).
  int SentFrames() const;

  // CpuOveruseMetricsObserver.
  void OnOveruseMetrics(const CpuOveruseMetrics& metrics) override;
  // ViEEncoderObserver.
  void OutgoingRate(const int video_channel,
                    const unsigned int framerate,
                    const unsigned int bitrate) override;
  void SuspendChange(int video_channel, bool is_suspended) override;
  // VCMEncoderRateObserver.
  void OnRatesChanged(int bitrate_bps, int framerate) override;
  // RtcpStatsListener; CNAME changes mean nothing here.
  void OnStatisticsUpdated(const RtcpStreamStats& statistics,
                           uint32_t ssrc) override;
  void OnCnameChanged(const char* cname, uint32_t ssrc) override;
  // RtcpPacketCountListener.
  void CountersUpdated(uint32_t ssrc,
                       const RtcpPacketCounters& counters) override;
  // StreamDataCountersListener.
  void OnDataCountersUpdated(const StreamDataCounters& counters,
                             uint32_t ssrc) override;
  // BitrateStatisticsObserver.
  void Notify(const BitrateStatistics& total_stats,
              const BitrateStatistics& retransmit_stats,
              uint32_t ssrc) override;
  // FrameCountObserver.
  void FrameCountUpdated(const FrameCounts& frame_counts,
                         uint32_t ssrc) override;
  // SendSideDelayObserver.
  void SendSideDelayUpdated(int avg_delay_ms,
                            int max_delay_ms,
                            uint32_t ssrc) override;

 private:
  VideoSendStreamStats::Substream* GetStatsEntry(uint32_t ssrc);
  void PurgeOldStats();
  void UpdateHistograms();

  Clock* const clock_;
  const Config config_;
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  VideoSendStreamStats stats_;
  std::map<uint32_t, int64_t> update_times_ms_;
  rtc::RateTracker input_frame_rate_tracker_;
  rtc::RateTracker input_frame_rate_tracker_total_;
  rtc::RateTracker sent_frame_rate_tracker_total_;
  uint32_t last_sent_frame_timestamp_;
  int sent_frames_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SendStatisticsProxy);
};

}  // namespace webrtc
