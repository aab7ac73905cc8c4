#pragma once

#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"

namespace webrtc {

class SendBitrateController;

// The send bitrate controller's ear on one RTCP receiver: REMB values go to
// the named SSRC's estimator, receiver-report loss is aggregated over the
// packets each block newly covers. Its sequence-number map is guarded by
// the controller's lock, since RTCP may arrive on more than one thread.
class ControllerRtcpListener : public RtcpBandwidthListener {
 public:
  explicit ControllerRtcpListener(SendBitrateController* owner);
  ~ControllerRtcpListener() override;

  // TMMBR never changes the send bitrate.
  void OnEstimatedBitrate(uint32_t bitrate_bps) override;
  void OnEstimatedBitrateForSsrc(uint32_t ssrc, uint32_t bitrate_bps) override;
  void OnReceiverReports(const std::vector<RtcpReportBlock>& blocks,
                         int64_t rtt_ms,
                         int64_t now_ms) override;

 private:
  SendBitrateController* const owner_;
  // Source SSRC → the last extended highest sequence number reported.
  std::map<uint32_t, uint32_t> last_extended_high_seq_;
};

}  // namespace webrtc
