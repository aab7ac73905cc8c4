/*
 * Converts RTP timestamps to NTP time in milliseconds, using the two latest sender reports.
 * UpdateRtcpList() keeps those reports, newest arrival first, and RtpToNtpMs() draws a straight
 * line through them to get a clock rate and an offset. CompensateForWrapAround() first puts the
 * 32-bit timestamps on one 64-bit scale, with the older report as reference.
 */
#include "webrtc/system_wrappers/include/rtp_to_ntp.h"

#include "webrtc/base/checks.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

namespace {

// At most this many sender reports are kept.
const size_t kNumRtcpReports = 2;

// Doubles at or beyond this do not convert to int64_t.
const double kMaxInt64AsDouble = 9223372036854775807.0;

}  // namespace

RtcpMeasurement::RtcpMeasurement()
    : ntp_secs(0), ntp_frac(0), rtp_timestamp(0) {}

RtcpMeasurement::RtcpMeasurement(uint32_t ntp_secs,
                                 uint32_t ntp_frac,
                                 uint32_t timestamp)
    : ntp_secs(ntp_secs), ntp_frac(ntp_frac), rtp_timestamp(timestamp) {}

bool UpdateRtcpList(uint32_t ntp_secs,
                    uint32_t ntp_frac,
                    uint32_t rtp_timestamp,
                    RtcpList* rtcp_list,
                    bool* new_rtcp_sr) {
  RTC_DCHECK(rtcp_list);
  RTC_DCHECK(new_rtcp_sr);
  *new_rtcp_sr = false;
  if (ntp_secs == 0 && ntp_frac == 0)
    return false;

  // Reports are told apart by NTP time alone; a repeat succeeds with *new_rtcp_sr false and the
  // stored RTP timestamp kept.
  for (const RtcpMeasurement& m : *rtcp_list) {
    if (m.ntp_secs == ntp_secs && m.ntp_frac == ntp_frac) {
      // The same report again.
      return true;
    }
  }

  if (rtcp_list->size() == kNumRtcpReports)
    rtcp_list->pop_back();
  // Order is by arrival; RtpToNtpMs() checks that the times really increase.
  rtcp_list->push_front(RtcpMeasurement(ntp_secs, ntp_frac, rtp_timestamp));
  *new_rtcp_sr = true;
  return true;
}

bool RtpToNtpMs(uint32_t rtp_timestamp,
                const RtcpList& rtcp,
                int64_t* timestamp_in_ms) {
  RTC_DCHECK(timestamp_in_ms);
  if (rtcp.size() < kNumRtcpReports)
    return false;
  const RtcpMeasurement& newest = rtcp.front();
  const RtcpMeasurement& oldest = rtcp.back();
  const int64_t ntp_ms_new = Clock::NtpToMs(newest.ntp_secs, newest.ntp_frac);
  const int64_t ntp_ms_old = Clock::NtpToMs(oldest.ntp_secs, oldest.ntp_frac);
  const int64_t rtp_timestamp_old = oldest.rtp_timestamp;
  int64_t rtp_timestamp_new;
  if (!CompensateForWrapAround(newest.rtp_timestamp, oldest.rtp_timestamp,
                               &rtp_timestamp_new)) {
    return false;
  }
  if (ntp_ms_new <= ntp_ms_old)
    return false;
  // RTP ticks per millisecond: reports (1 s, 90000) and (2 s, 180000) give 90000 / 1000 = 90. The
  // offset is then 180000 - 90 * 2000 = 0, and timestamp 135000 maps to 1500 ms.
  const double freq_khz =
      static_cast<double>(rtp_timestamp_new - rtp_timestamp_old) /
      static_cast<double>(ntp_ms_new - ntp_ms_old);
  // Two reports with the same RTP timestamp, or one running backwards, give
  // no clock rate to convert with.
  if (!(freq_khz > 0))
    return false;
  const double offset =
      static_cast<double>(rtp_timestamp_new) - freq_khz * ntp_ms_new;
  int64_t rtp_timestamp_unwrapped;
  // Unwrapped against the same report as above, so that both lie on one scale.
  if (!CompensateForWrapAround(rtp_timestamp, oldest.rtp_timestamp,
                               &rtp_timestamp_unwrapped)) {
    return false;
  }
  const double ms =
      (static_cast<double>(rtp_timestamp_unwrapped) - offset) / freq_khz + 0.5;
  // The first test is negated so that NaN fails too; the cast below is undefined for values out of
  // range.
  if (!(ms >= 0) || ms >= kMaxInt64AsDouble)
    return false;
  *timestamp_in_ms = static_cast<int64_t>(ms);
  return true;
}

bool CompensateForWrapAround(uint32_t new_timestamp,
                             uint32_t old_timestamp,
                             int64_t* compensated_timestamp) {
  RTC_DCHECK(compensated_timestamp);
  int64_t result = new_timestamp;
  // Modulo 2^32, 10 - 0xFFFFFFF0 is 26, a small step forward, so 10 becomes 2^32 + 10. A distance
  // of exactly 2^31 is negative as int32_t and counts as no wrap.
  if (new_timestamp<old_timestamp&& static_cast<int32_t>(new_timestamp -
                                                         old_timestamp)> 0) {
    // Forward across the wrap.
    result += int64_t{1} << 32;
  } else if (new_timestamp >= old_timestamp &&
             static_cast<int32_t>(old_timestamp - new_timestamp) > 0) {
    // Backward across the wrap: older than the reference.
    return false;
  }
  *compensated_timestamp = result;
  return true;
}

}  // namespace webrtc
