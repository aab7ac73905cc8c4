#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

class Clock;

// The counters and estimates of one received SSRC.
class StreamStatistician {
 public:
  virtual ~StreamStatistician() {}

  // |reset| computes a new report (and tells the RTCP listener); otherwise
  // the last one. False while nothing was received, or with no report yet.
  virtual bool GetStatistics(RtcpStreamStats* statistics, bool reset) = 0;
  virtual void GetDataCounters(size_t* bytes_received,
                               uint32_t* packets_received) const = 0;
  virtual void GetReceiveStreamDataCounters(
      StreamDataCounters* data_counters) const = 0;
  virtual uint32_t BitrateReceived() const = 0;
  // Whether a packet that is not in order came late because it was resent.
  virtual bool IsRetransmitOfOldPacket(const RTPHeader& header,
                                       int64_t min_rtt) const = 0;
  virtual bool IsPacketInOrder(uint16_t sequence_number) const = 0;
  virtual void LastReceiveTimeNtp(uint32_t* secs, uint32_t* frac) const = 0;
};

typedef std::map<uint32_t, StreamStatistician*> StatisticianMap;

// The statistics of every SSRC a channel receives; refreshes the bitrates
// once a second as a process-thread module.
class ReceiveStatistics : public ProcessModule {
 public:
  // Statisticians silent for this long (by NTP time) are not active.
  static constexpr int64_t kStatisticsTimeoutMs = 8000;
  static constexpr int64_t kStatisticsProcessIntervalMs = 1000;

  static ReceiveStatistics* Create(Clock* clock);

  ~ReceiveStatistics() override {}

  virtual void IncomingPacket(const RTPHeader& rtp_header,
                              size_t packet_length, bool retransmitted) = 0;
  virtual void FecPacketReceived(const RTPHeader& header,
                                 size_t packet_length) = 0;
  virtual StatisticianMap GetActiveStatisticians() const = 0;
  virtual StreamStatistician* GetStatistician(uint32_t ssrc) const = 0;
  virtual void SetMaxReorderingThreshold(int max_reordering_threshold) = 0;
  virtual void RegisterRtcpStatisticsCallback(
      RtcpStatsListener* callback) = 0;
  virtual void RegisterRtpStatisticsCallback(
      StreamDataCountersListener* callback) = 0;
};

// The RTP/RTCP module's default: counts nothing. Process-wide, created on
// first use.
ReceiveStatistics* NullReceiveStatistics();

// seconds x frequency + the fraction's share of it, modulo 2^32.
uint32_t ConvertNtpTimeToRtp(uint32_t ntp_secs, uint32_t ntp_frac,
                             uint32_t freq);
// The clock's current NTP time in RTP units of |freq|.
uint32_t CurrentRtp(const Clock& clock, uint32_t freq);

}  // namespace webrtc
