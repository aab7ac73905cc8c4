#pragma once

// Turns series of RTCP report blocks into loss figures: the loss counted
// between consecutive blocks of each source, and one block that stands for
// several. No lock of its own: owners call it under theirs.

#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"

namespace webrtc {

class ReportBlockLossStats {
 public:
  ReportBlockLossStats();
  ~ReportBlockLossStats();

  // One block for |blocks|: all zero for none, the block itself for one,
  // else the loss counted in this call, the summed cumulative loss and the
  // rounded mean jitter.
  RtcpReportBlock AggregateBlocks(const std::vector<RtcpReportBlock>& blocks);

  void Store(const RtcpStreamStats& stats, uint32_t remote_ssrc,
             uint32_t source_ssrc);

  // Percent of all counted sequence numbers lost; -1 before any.
  int FractionLostInPercent() const;

 private:
  void StoreWithIncrement(const RtcpReportBlock& block, uint32_t* counted,
                          uint32_t* lost);

  uint32_t num_sequence_numbers_;
  uint32_t num_lost_sequence_numbers_;
  std::map<uint32_t, RtcpReportBlock> last_blocks_;
};

}  // namespace webrtc
