/*
 * Turns the report blocks of RTCP receiver reports into one loss figure for the sink, weighting
 * each source by the packets its report covers. A separate predictor smooths loss rates over time.
 */
#include "webrtc/voice/channel_rtcp_observer.h"

namespace webrtc {
namespace voe {

LossRatePredictor::LossRatePredictor(Clock* clock)
    : clock_(clock),
      last_update_ms_(clock->TimeInMilliseconds()),
      filter_(0.9999f) {}

void LossRatePredictor::UpdatePacketLossRate(uint8_t loss_rate) {
  const int64_t now = clock_->TimeInMilliseconds();
  // The filter raises 0.9999 to the elapsed milliseconds: after 1000 ms the old value still weighs
  // about 0.90.
  filter_.Apply(static_cast<float>(now - last_update_ms_), loss_rate);
  last_update_ms_ = now;
}

uint8_t LossRatePredictor::GetLossRate() const {
  const float value = filter_.filtered();
  // No sample yet counts as no loss.
  if (value == rtc::ExpFilter::kValueUndefined)
    return 0;
  return static_cast<uint8_t>(value + 0.5f);
}

int ChannelRtcpObserver::WeightedLoss(const std::vector<RtcpReportBlock>& blocks) {
  int64_t weighted = 0;
  int64_t total = 0;
  for (const RtcpReportBlock& block : blocks) {
    auto it = extended_max_sequence_number_.find(block.sourceSSRC);
    const uint32_t previous =
        it == extended_max_sequence_number_.end() ? 0 : it->second;
    // A reordered or restarted stream reports fewer than before: it covers
    // no packets this time.
    const int64_t packets = block.extendedHighSeqNum >= previous
                                ? block.extendedHighSeqNum - previous
                                : 0;
    // Stored even when lower, so a restarted stream is counted from its new position next time.
    extended_max_sequence_number_[block.sourceSSRC] = block.extendedHighSeqNum;
    weighted += packets * block.fractionLost;
    total += packets;
  }
  if (total < 1)
    return 0;
  // Half the total is added to round: 100 packets at 10 and 300 at 20 give (7000 + 200) / 400 =
  // 18.
  return static_cast<int>((weighted + total / 2) / total);
}

void ChannelRtcpObserver::OnReceiverReports(
    const std::vector<RtcpReportBlock>& blocks,
    int64_t /*rtt_ms*/,
    int64_t /*now_ms*/) {
  if (blocks.empty())
    return;
  sink_->OnIncomingFractionLoss(WeightedLoss(blocks));
}

}  // namespace voe
}  // namespace webrtc
