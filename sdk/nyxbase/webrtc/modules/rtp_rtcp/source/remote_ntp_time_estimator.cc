/*
 * Maps a remote sender's RTP timestamps to local NTP time. Sender reports feed both a list that
 * ties RTP to the sender's NTP time and an extrapolator that ties sender time to local arrival
 * time. An estimate passes through the list, then the extrapolator, and is finally shifted from
 * the local millisecond clock to NTP.
 */
#include "webrtc/modules/rtp_rtcp/include/remote_ntp_time_estimator.h"

#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

namespace webrtc {

RemoteNtpTimeEstimator::RemoteNtpTimeEstimator(Clock* clock)
    : clock_(clock),
      ts_extrapolator_(new TimestampExtrapolator(clock->TimeInMilliseconds())) {}

RemoteNtpTimeEstimator::~RemoteNtpTimeEstimator() {}

bool RemoteNtpTimeEstimator::UpdateRtcpTimestamp(int64_t rtt,
                                                 uint32_t ntp_secs,
                                                 uint32_t ntp_frac,
                                                 uint32_t rtp_timestamp) {
  bool new_rtcp_sr = false;
  if (!UpdateRtcpList(ntp_secs, ntp_frac, rtp_timestamp, &rtcp_list_,
                      &new_rtcp_sr)) {
    return false;
  }
  // A repeated report still succeeds, but it must not train the extrapolator again with a later
  // arrival time.
  if (!new_rtcp_sr)
    return true;
  // The report left the sender half a round trip before it arrived here;
  // the extrapolator learns the sender's time line in 90 kHz units.
  const int64_t receiver_arrival_time_ms = clock_->TimeInMilliseconds();
  const int64_t sender_send_time_ms = Clock::NtpToMs(ntp_secs, ntp_frac);
  const int64_t sender_arrival_time_90k =
      (sender_send_time_ms + rtt / 2) * 90;
  ts_extrapolator_->Update(receiver_arrival_time_ms,
                           static_cast<uint32_t>(sender_arrival_time_90k));
  return true;
}

int64_t RemoteNtpTimeEstimator::Estimate(uint32_t rtp_timestamp) {
  if (rtcp_list_.size() < 2)
    return -1;
  int64_t sender_capture_ntp_ms = 0;
  if (!RtpToNtpMs(rtp_timestamp, rtcp_list_, &sender_capture_ntp_ms))
    return -1;
  // Same 90 kHz scale and 32-bit wrap as in the update, so the extrapolator compares like with
  // like.
  const uint32_t timestamp = static_cast<uint32_t>(sender_capture_ntp_ms * 90);
  const int64_t receiver_capture_ms =
      ts_extrapolator_->ExtrapolateLocalTime(timestamp);
  // The extrapolator answers in TimeInMilliseconds() terms; this difference moves the answer onto
  // the NTP clock.
  const int64_t ntp_offset =
      clock_->CurrentNtpInMilliseconds() - clock_->TimeInMilliseconds();
  return receiver_capture_ms + ntp_offset;
}

}  // namespace webrtc
