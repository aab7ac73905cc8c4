#include "webrtc/modules/bitrate_controller/controller_rtcp_listener.h"

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

ControllerRtcpListener::ControllerRtcpListener(SendBitrateController* owner)
    : owner_(owner) {}

ControllerRtcpListener::~ControllerRtcpListener() {}

void ControllerRtcpListener::OnEstimatedBitrate(uint32_t /* bitrate_bps */) {}

void ControllerRtcpListener::OnEstimatedBitrateForSsrc(uint32_t ssrc,
                                                       uint32_t bitrate_bps) {
  {
    CriticalSectionScoped cs(owner_->critsect_.get());
    owner_->Estimator(ssrc)->UpdateReceiverEstimate(bitrate_bps);
  }
  owner_->CheckAndNotify();
}

void ControllerRtcpListener::OnReceiverReports(
    const std::vector<RtcpReportBlock>& blocks,
    int64_t rtt_ms,
    int64_t now_ms) {
  if (blocks.empty())
    return;
  {
    CriticalSectionScoped cs(owner_->critsect_.get());
    int64_t weighted_loss = 0;
    int64_t total_packets = 0;
    for (const RtcpReportBlock& block : blocks) {
      auto it = last_extended_high_seq_.find(block.sourceSSRC);
      if (it != last_extended_high_seq_.end()) {
        // The packets this block covers beyond the last one; the first
        // block for a stream only sets the base.
        const int packets = static_cast<int>(block.extendedHighSeqNum - it->second);
        weighted_loss += static_cast<int64_t>(packets) * block.fractionLost;
        total_packets += packets;
      }
      last_extended_high_seq_[block.sourceSSRC] = block.extendedHighSeqNum;
    }
    const int64_t loss =
        total_packets == 0 ? 0 : (weighted_loss + total_packets / 2) / total_packets;
    // Sequence numbers running backwards (reordered or forged reports) can
    // make the aggregate negative as well as too large: neither is a loss
    // fraction.
    if (loss > 255 || loss < 0)
      return;
    // The estimator multiplies the count by the loss in 32 bits; a forged
    // jump of billions of packets is held to a count that cannot overflow.
    const int64_t kMaxPackets = (1 << 23) - 1;
    const int packets = static_cast<int>(
        total_packets > kMaxPackets ? kMaxPackets
                                    : (total_packets < -kMaxPackets ? -kMaxPackets
                                                                    : total_packets));
    owner_->Estimator(blocks.back().sourceSSRC)
        ->UpdateReceiverBlock(static_cast<uint8_t>(loss), rtt_ms, packets, now_ms);
  }
  owner_->CheckAndNotify();
}

}  // namespace webrtc
