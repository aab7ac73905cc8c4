#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/inter_arrival_deltas.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/overuse_threshold_detector.h"
#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;

// One paced packet seen while probing.
struct ProbeRecord {
  ProbeRecord(int64_t send_time_ms, int64_t recv_time_ms, size_t payload_size)
      : send_time_ms(send_time_ms),
        recv_time_ms(recv_time_ms),
        payload_size(payload_size) {}
  int64_t send_time_ms;
  int64_t recv_time_ms;
  size_t payload_size;
};

// A run of probes with similar send spacing.
struct ProbeCluster {
  ProbeCluster()
      : send_mean_ms(0.0f),
        recv_mean_ms(0.0f),
        mean_size(0),
        count(0),
        num_above_min_delta(0) {}

  int GetSendBitrateBps() const;
  int GetRecvBitrateBps() const;

  float send_mean_ms;
  float recv_mean_ms;
  size_t mean_size;
  int count;
  int num_above_min_delta;
};

// Estimates at the receiver what the remote sender may use, from arrival
// times and the absolute send time the sender writes into each packet, and
// turns the sender's probe trains into an immediate estimate. One lock
// guards everything; the observer is called with it held.
class RemoteBitrateEstimatorAbsSendTime : public RemoteBitrateEstimatorModule {
 public:
  RemoteBitrateEstimatorAbsSendTime(RemoteRateObserver* observer,
                                    Clock* clock,
                                    uint32_t min_bitrate_bps);
  ~RemoteBitrateEstimatorAbsSendTime() override;

  void OnRttUpdate(int64_t rtt_ms) override;
  void IncomingPacketFeedbackVector(
      const std::vector<PacketFeedback>& packet_feedback_vector) override;
  void IncomingPacket(int64_t arrival_time_ms,
                      size_t payload_size,
                      const RTPHeader& header,
                      bool was_paced) override;
  void RemoveStream(uint32_t ssrc) override;
  bool LatestEstimate(std::vector<uint32_t>* ssrcs,
                      uint32_t* bitrate_bps) const override;
  bool GetStats(ReceiveBandwidthStats* output) const override;
  void SetMinMaxBitrate(uint32_t min_bitrate_bps,
                        uint32_t max_bitrate_bps) override;

  int64_t TimeUntilNextProcess() override;
  int32_t Process() override;

  // The probes kept for clustering, for tests of the probe bounds.
  size_t ProbeCountForTesting() const;

 private:
  void IncomingPacketInfo(int64_t arrival_time_ms,
                          uint32_t send_time_24bits,
                          size_t payload_size,
                          uint32_t ssrc,
                          bool was_paced);
  void ComputeClusters(std::list<ProbeCluster>* clusters) const;
  std::list<ProbeCluster>::const_iterator FindBestProbe(
      const std::list<ProbeCluster>& clusters) const;
  void ProcessClusters(int64_t now_ms);
  bool IsBitrateImproving(int probe_bitrate_bps) const;
  // Both called with the lock held.
  void UpdateEstimate(int64_t now_ms);
  void UpdateStats(int propagation_delta_ms, int64_t now_ms);

  std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  RemoteRateObserver* const observer_;
  Clock* const clock_;
  std::map<uint32_t, int64_t> ssrcs_;
  std::unique_ptr<InterArrivalDeltas> inter_arrival_;
  OveruseEstimator estimator_;
  OveruseThresholdDetector detector_;
  WindowedRateCounter incoming_bitrate_;
  std::unique_ptr<AimdRateController> remote_rate_;
  int64_t last_process_time_;
  // Deques: the oldest entry leaves with nearly every packet.
  std::deque<int> recent_propagation_delta_ms_;
  std::deque<int64_t> recent_update_time_ms_;
  int64_t process_interval_ms_;
  int total_propagation_delta_ms_;
  std::list<ProbeRecord> probes_;
  size_t total_probes_received_;
  int64_t first_packet_time_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RemoteBitrateEstimatorAbsSendTime);
};

}  // namespace webrtc
