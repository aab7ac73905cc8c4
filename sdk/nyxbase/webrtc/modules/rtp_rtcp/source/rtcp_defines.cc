#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"

namespace webrtc {

void NackRequestStats::ReportRequest(uint16_t sequence_number) {
  const uint16_t diff =
      static_cast<uint16_t>(sequence_number - max_sequence_number_);
  const bool newer = diff == 0x8000
                         ? sequence_number > max_sequence_number_
                         : diff != 0 && diff < 0x8000;
  if (requests_ == 0 || newer) {
    max_sequence_number_ = sequence_number;
    ++unique_requests_;
  }
  ++requests_;
}

}  // namespace webrtc
