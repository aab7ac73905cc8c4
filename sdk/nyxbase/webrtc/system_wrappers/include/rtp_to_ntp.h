#pragma once

#include <stdint.h>

#include <list>

namespace webrtc {

// What one RTCP sender report tells: the sender's NTP time and the RTP
// timestamp that belongs to it.
struct RtcpMeasurement {
  RtcpMeasurement();
  RtcpMeasurement(uint32_t ntp_secs, uint32_t ntp_frac, uint32_t timestamp);

  uint32_t ntp_secs;
  uint32_t ntp_frac;
  uint32_t rtp_timestamp;
};

// The last two sender reports, newest first.
typedef std::list<RtcpMeasurement> RtcpList;

// Puts a new sender report first in |rtcp_list|, dropping the oldest of two.
// False for an NTP time of zero; a report whose NTP time is already listed
// is taken as a repeat and changes nothing (|new_rtcp_sr| stays false).
bool UpdateRtcpList(uint32_t ntp_secs,
                    uint32_t ntp_frac,
                    uint32_t rtp_timestamp,
                    RtcpList* rtcp_list,
                    bool* new_rtcp_sr);

// Converts |rtp_timestamp| to the sender's NTP time in milliseconds from the
// two sender reports in |rtcp|. False when the reports do not give a usable
// clock rate or the result would lie before the NTP epoch.
bool RtpToNtpMs(uint32_t rtp_timestamp,
                const RtcpList& rtcp,
                int64_t* timestamp_in_ms);

// Unwraps |new_timestamp| against |old_timestamp|: a step across 2^32 going
// forward adds 2^32; one going backward fails.
bool CompensateForWrapAround(uint32_t new_timestamp,
                             uint32_t old_timestamp,
                             int64_t* compensated_timestamp);

}  // namespace webrtc
