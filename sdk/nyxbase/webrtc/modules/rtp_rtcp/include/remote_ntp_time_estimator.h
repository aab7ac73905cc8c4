#pragma once

#include <stdint.h>

#include <memory>

#include "webrtc/system_wrappers/include/rtp_to_ntp.h"

namespace webrtc {

class Clock;
class TimestampExtrapolator;

// Turns the RTP timestamp of a received frame into the local NTP time (ms)
// at which the remote side captured it, from the stream's sender reports
// and the round-trip time.
class RemoteNtpTimeEstimator {
 public:
  explicit RemoteNtpTimeEstimator(Clock* clock);
  ~RemoteNtpTimeEstimator();

  // Feeds one received sender report. False for an unusable report.
  bool UpdateRtcpTimestamp(int64_t rtt, uint32_t ntp_secs, uint32_t ntp_frac,
                           uint32_t rtp_timestamp);

  // The capture time in the local NTP clock, or -1 before two reports.
  int64_t Estimate(uint32_t rtp_timestamp);
  // Whether the reports are there that Estimate needs (without them it
  // answers -1 for any timestamp).
  bool CanEstimate() const { return rtcp_list_.size() >= 2; }

 private:
  Clock* const clock_;
  const std::unique_ptr<TimestampExtrapolator> ts_extrapolator_;
  RtcpList rtcp_list_;
};

}  // namespace webrtc
