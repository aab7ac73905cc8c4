/*
 * Counts loss between consecutive report blocks of the same source. AggregateBlocks and Store both
 * pass blocks to StoreWithIncrement, which compares a block with the last one kept under its
 * sourceSSRC and adds the differences to the running totals and to the caller's sums.
 * FractionLostInPercent reads the totals, while AggregateBlocks builds its result from the sums of
 * its own call.
 */
#include "webrtc/video_engine/report_block_loss_stats.h"

namespace webrtc {
namespace {

// Loss as a fraction of 255, rounded.
uint8_t FractionLost(uint32_t lost, uint32_t counted) {
  // Guards the division. Below, the 64-bit product cannot overflow, and adding counted / 2 rounds
  // to nearest: 1 lost of 10 gives (255 + 5) / 10 = 26.
  if (counted == 0)
    return 0;
  return static_cast<uint8_t>(
      (static_cast<uint64_t>(lost) * 255 + counted / 2) / counted);
}

}  // namespace

ReportBlockLossStats::ReportBlockLossStats()
    : num_sequence_numbers_(0), num_lost_sequence_numbers_(0) {}

ReportBlockLossStats::~ReportBlockLossStats() {}

RtcpReportBlock ReportBlockLossStats::AggregateBlocks(
    const std::vector<RtcpReportBlock>& blocks) {
  RtcpReportBlock aggregate;
  if (blocks.empty())
    return aggregate;
  uint32_t counted = 0;
  uint32_t lost = 0;
  uint32_t cumulative_lost = 0;
  uint64_t jitter_sum = 0;
  for (const RtcpReportBlock& block : blocks) {
    cumulative_lost += block.cumulativeLost;
    jitter_sum += block.jitter;
    StoreWithIncrement(block, &counted, &lost);
  }
  // Checked after the loop, so that a single block is still stored and counted before it is
  // returned unchanged.
  if (blocks.size() == 1)
    return blocks[0];
  aggregate.fractionLost = FractionLost(lost, counted);
  aggregate.cumulativeLost = cumulative_lost;
  // Half the divisor is added to round: jitters 10 and 13 give (23 + 1) / 2 = 12.
  aggregate.jitter = static_cast<uint32_t>(
      (jitter_sum + blocks.size() / 2) / blocks.size());
  return aggregate;
}

void ReportBlockLossStats::Store(const RtcpStreamStats& stats,
                                 uint32_t remote_ssrc, uint32_t source_ssrc) {
  RtcpReportBlock block;
  block.remoteSSRC = remote_ssrc;
  block.sourceSSRC = source_ssrc;
  block.fractionLost = stats.fraction_lost;
  block.cumulativeLost = stats.cumulative_lost;
  block.extendedHighSeqNum = stats.extended_max_sequence_number;
  block.jitter = stats.jitter;
  // These sums are needed for the call but not used afterwards; Store matters for the totals and
  // the kept block.
  uint32_t counted = 0;
  uint32_t lost = 0;
  StoreWithIncrement(block, &counted, &lost);
}

int ReportBlockLossStats::FractionLostInPercent() const {
  if (num_sequence_numbers_ == 0)
    return -1;
  // The division truncates: 1 lost of 10 is 26 of 255, and 2600 / 255 gives 10 percent.
  return FractionLost(num_lost_sequence_numbers_, num_sequence_numbers_) *
         100 / 255;
}

void ReportBlockLossStats::StoreWithIncrement(const RtcpReportBlock& block,
                                              uint32_t* counted,
                                              uint32_t* lost) {
  // The first block of a source has nothing to be compared with, so it counts nothing and just
  // sets the base.
  auto it = last_blocks_.find(block.sourceSSRC);
  if (it != last_blocks_.end()) {
    // Differences that went backwards (a restarted sender) count nothing.
    const int64_t seq_diff = static_cast<int64_t>(block.extendedHighSeqNum) -
                             it->second.extendedHighSeqNum;
    // Signed 64-bit values let a backward step show as a negative difference instead of wrapping.
    const int64_t lost_diff = static_cast<int64_t>(block.cumulativeLost) -
                              it->second.cumulativeLost;
    if (seq_diff >= 0 && lost_diff >= 0) {
      *counted += static_cast<uint32_t>(seq_diff);
      *lost += static_cast<uint32_t>(lost_diff);
      num_sequence_numbers_ += static_cast<uint32_t>(seq_diff);
      num_lost_sequence_numbers_ += static_cast<uint32_t>(lost_diff);
    }
  }
  // Kept even if the differences were refused, so counting resumes from the restarted values:
  // highest numbers 100, 120, 5, 15 count 20, nothing, then 10.
  last_blocks_[block.sourceSSRC] = block;
}

}  // namespace webrtc
