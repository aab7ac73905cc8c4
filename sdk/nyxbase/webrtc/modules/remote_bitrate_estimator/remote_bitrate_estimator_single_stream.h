#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/remote_bitrate_estimator/aimd_rate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"

namespace webrtc {

class Clock;
class CriticalSectionWrapper;

// The receive-side estimator for video without absolute send time: one
// delay filter per SSRC on the 90 kHz RTP timestamps (corrected by the
// transmission time offset), their worst state and mean noise driving one
// rate control. One lock guards everything; the observer is called with it
// held.
class RemoteBitrateEstimatorSingleStream : public RemoteBitrateEstimatorModule {
 public:
  RemoteBitrateEstimatorSingleStream(RemoteRateObserver* observer,
                                     Clock* clock,
                                     uint32_t min_bitrate_bps);
  ~RemoteBitrateEstimatorSingleStream() override;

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

  // Whether the rate control has a valid estimate, and the signal it last
  // took, for tests of how streams are combined.
  bool ValidEstimateForTesting() const;
  RateControlSignal LastSignalForTesting() const;

 private:
  struct StreamDelayDetector;
  typedef std::map<uint32_t, StreamDelayDetector*> SsrcDetectorMap;

  // Called with the lock held.
  void UpdateEstimate(int64_t now_ms);
  std::vector<uint32_t> Ssrcs() const;

  Clock* const clock_;
  SsrcDetectorMap overuse_detectors_;
  WindowedRateCounter incoming_bitrate_;
  std::unique_ptr<AimdRateController> remote_rate_;
  RemoteRateObserver* const observer_;
  std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  int64_t last_process_time_;
  int64_t process_interval_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RemoteBitrateEstimatorSingleStream);
};

}  // namespace webrtc
