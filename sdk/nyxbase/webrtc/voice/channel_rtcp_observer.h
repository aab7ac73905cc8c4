#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/base/exp_filter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace voe {

// Smooths the reported loss over time so one bad report does not swing the
// encoder's loss setting.
class LossRatePredictor {
 public:
  explicit LossRatePredictor(Clock* clock);
  void UpdatePacketLossRate(uint8_t loss_rate);
  // 0 until the first update; the smoothed loss (0..255) rounded half up.
  uint8_t GetLossRate() const;

 private:
  Clock* const clock_;
  int64_t last_update_ms_;
  rtc::ExpFilter filter_;
};

// Turns each batch of receiver reports into one loss fraction weighted by
// the packets every report block covers since its previous report.
class ChannelRtcpObserver : public RtcpBandwidthListener {
 public:
  // Called with the weighted fraction lost (0..255).
  class LossSink {
   public:
    virtual void OnIncomingFractionLoss(int fraction_lost) = 0;

   protected:
    virtual ~LossSink() {}
  };

  explicit ChannelRtcpObserver(LossSink* sink) : sink_(sink) {}

  void OnEstimatedBitrate(uint32_t) override {}
  void OnEstimatedBitrateForSsrc(uint32_t, uint32_t) override {}
  void OnReceiverReports(const std::vector<RtcpReportBlock>& blocks,
                         int64_t rtt_ms,
                         int64_t now_ms) override;

  // The weighted loss of |blocks|, updating the stored sequence numbers.
  int WeightedLoss(const std::vector<RtcpReportBlock>& blocks);

 private:
  LossSink* const sink_;
  std::map<uint32_t, uint32_t> extended_max_sequence_number_;
};

}  // namespace voe
}  // namespace webrtc
