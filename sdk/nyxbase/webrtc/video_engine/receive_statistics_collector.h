#pragma once

// Collects the statistics of one video receive stream for one remote SSRC:
// timing and rates from the video channel, decoded and rendered frame rates
// from the receive stream, and the RTP/RTCP values of the stream.

#include <stdint.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_defines.h"
#include "webrtc/video_engine/report_block_loss_stats.h"
#include "webrtc/video_engine/vie_decoder_observer.h"
#include "webrtc/video_engine/video_receive_stats.h"

namespace webrtc {

class Clock;

class ReceiveStatisticsCollector : public ViEDecoderObserver,
                                   public VCMReceiveStatsCallback,
                                   public RtcpStatsListener,
                                   public RtcpPacketCountListener,
                                   public StreamDataCountersListener {
 public:
  ReceiveStatisticsCollector(uint32_t ssrc, Clock* clock);
  ~ReceiveStatisticsCollector() override;

  VideoReceiveStats GetStats() const;

  // From the receive stream, per decoded and per rendered frame.
  void OnDecodedFrame();
  void OnRenderedFrame();

  // ViEDecoderObserver.
  void IncomingCodecChanged(int video_channel,
                            const VideoCodecSettings& codec) override;
  void IncomingRate(int video_channel, unsigned int framerate,
                    unsigned int bitrate_bps) override;
  void DecoderTiming(int decode_ms, int max_decode_ms, int current_delay_ms,
                     int target_delay_ms, int jitter_buffer_ms,
                     int min_playout_delay_ms, int render_delay_ms) override;
  void RequestNewKeyFrame(int video_channel) override;

  // VCMReceiveStatsCallback.
  void OnReceiveRates(uint32_t bit_rate, uint32_t frame_rate) override;
  void OnDiscardedPackets(int discarded_packets) override;
  void OnFrameCounts(const FrameCounts& frame_counts) override;

  // RTP/RTCP values; those of another SSRC are ignored.
  void OnStatisticsUpdated(const RtcpStreamStats& statistics,
                           uint32_t ssrc) override;
  void OnCnameChanged(const char* cname, uint32_t ssrc) override;
  void CountersUpdated(uint32_t ssrc,
                       const RtcpPacketCounters& counters) override;
  void OnDataCountersUpdated(const StreamDataCounters& counters,
                             uint32_t ssrc) override;

 private:
  void UpdateHistograms();

  Clock* const clock_;
  mutable rtc::CriticalSection crit_;
  VideoReceiveStats stats_;
  WindowedRateCounter decode_fps_estimator_;
  WindowedRateCounter renders_fps_estimator_;
  ReportBlockLossStats report_block_stats_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ReceiveStatisticsCollector);
};

}  // namespace webrtc
