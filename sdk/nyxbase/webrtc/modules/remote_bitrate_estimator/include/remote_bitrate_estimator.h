#pragma once

// The receive-side bandwidth estimators' face: what the video engine drives
// and what it hears back.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

// Told the receive-side estimate and the SSRCs it covers; the video engine
// sends it to the remote sender as REMB.
class RemoteRateObserver {
 public:
  virtual void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                                       uint32_t bitrate_bps) = 0;

 protected:
  virtual ~RemoteRateObserver() {}
};

// One element of a batch of send-side feedback.
struct PacketFeedback {
  PacketFeedback(int64_t arrival_time_ms,
                 int64_t send_time_ms,
                 uint16_t sequence_number,
                 size_t payload_size,
                 bool was_paced)
      : arrival_time_ms(arrival_time_ms),
        send_time_ms(send_time_ms),
        sequence_number(sequence_number),
        payload_size(payload_size),
        was_paced(was_paced) {}

  int64_t arrival_time_ms;
  int64_t send_time_ms;
  uint16_t sequence_number;
  size_t payload_size;
  bool was_paced;
};

// The propagation-delay statistics of the last second.
struct ReceiveBandwidthStats {
  ReceiveBandwidthStats() : total_propagation_time_delta_ms(0) {}

  int total_propagation_time_delta_ms;
  // Matching by position.
  std::vector<int> recent_propagation_time_delta_ms;
  std::vector<int64_t> recent_arrival_time_ms;
};

class RemoteBitrateEstimator {
 public:
  virtual void OnRttUpdate(int64_t rtt_ms) = 0;
  virtual ~RemoteBitrateEstimator() {}
  virtual void IncomingPacketFeedbackVector(
      const std::vector<PacketFeedback>& packet_feedback_vector) = 0;
  // |payload_size| excludes the RTP header.
  virtual void IncomingPacket(int64_t arrival_time_ms,
                              size_t payload_size,
                              const RTPHeader& header,
                              bool was_paced) = 0;
  virtual void RemoveStream(uint32_t ssrc) = 0;
  // false while there is no valid estimate.
  virtual bool LatestEstimate(std::vector<uint32_t>* ssrcs,
                              uint32_t* bitrate_bps) const = 0;
  virtual bool GetStats(ReceiveBandwidthStats* output) const = 0;
  virtual void SetMinMaxBitrate(uint32_t min_bitrate_bps,
                                uint32_t max_bitrate_bps) = 0;
};

// An estimator together with its process-thread face.
class RemoteBitrateEstimatorModule : public RemoteBitrateEstimator,
                                     public ProcessModule {
 public:
  // Milliseconds until Process is due; negative when overdue.
  virtual int64_t TimeUntilNextProcess() = 0;
  int64_t NextProcessDelayMs() override { return TimeUntilNextProcess(); }
};

}  // namespace webrtc
