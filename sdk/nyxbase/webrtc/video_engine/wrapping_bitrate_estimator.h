#pragma once

// The call's receive-side bandwidth estimator: a single-stream estimator
// (transmission time offset) until a packet carries the absolute send time,
// then an absolute-send-time estimator until 30 packets in a row arrive
// without it. Each switch starts a new estimator without history. It hears
// the call's round-trip times as a call statistics observer.

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/video_engine/rtt_statistics.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;

class WrappingBitrateEstimator : public RemoteBitrateEstimatorModule,
                                 public CallStatsObserver {
 public:
  // Packets without the extension after which the estimator falls back.
  static constexpr int kTimeOffsetSwitchThreshold = 30;

  WrappingBitrateEstimator(RemoteRateObserver* observer, Clock* clock,
                           uint32_t min_bitrate_bps);
  ~WrappingBitrateEstimator() override;

  void OnRttUpdate(int64_t rtt_ms) override;
  // Batched feedback is not used on the receive side of a call.
  void IncomingPacketFeedbackVector(
      const std::vector<PacketFeedback>& packet_feedback_vector) override;
  void IncomingPacket(int64_t arrival_time_ms, size_t payload_size,
                      const RTPHeader& header, bool was_paced) override;
  void RemoveStream(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs,
                      uint32_t* bitrate_bps) const override;
  bool GetStats(ReceiveBandwidthStats* output) const override;
  void SetMinMaxBitrate(uint32_t min_bitrate_bps,
                        uint32_t max_bitrate_bps) override;

  int64_t TimeUntilNextProcess() override;
  int32_t Process() override;
  void OnProcessThreadAttached(ProcessThread* process_thread) override;

  bool UsingAbsoluteSendTime() const;

 private:
  void PickEstimatorFromHeader(const RTPHeader& header);
  void PickEstimator();

  RemoteRateObserver* const observer_;
  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  const uint32_t min_bitrate_bps_;
  std::unique_ptr<RemoteBitrateEstimatorModule> rbe_;
  bool using_absolute_send_time_;
  uint32_t packets_since_absolute_send_time_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WrappingBitrateEstimator);
};

}  // namespace webrtc
