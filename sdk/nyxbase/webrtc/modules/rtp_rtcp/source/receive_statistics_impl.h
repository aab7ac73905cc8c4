#pragma once

#include <atomic>
#include <map>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class StreamStatisticianImpl : public StreamStatistician {
 public:
  static constexpr int kDefaultMaxReorderingThreshold = 50;

  // |rtp_listener|, when given, is the listener |rtp_callback| passes the
  // counters on to: while it is null a packet skips the report.
  StreamStatisticianImpl(
      Clock* clock, RtcpStatsListener* rtcp_callback,
      StreamDataCountersListener* rtp_callback,
      const std::atomic<StreamDataCountersListener*>* rtp_listener = nullptr);
  ~StreamStatisticianImpl() override;

  bool GetStatistics(RtcpStreamStats* statistics, bool reset) override;
  void GetDataCounters(size_t* bytes_received,
                       uint32_t* packets_received) const override;
  void GetReceiveStreamDataCounters(
      StreamDataCounters* data_counters) const override;
  uint32_t BitrateReceived() const override;
  bool IsRetransmitOfOldPacket(const RTPHeader& header,
                               int64_t min_rtt) const override;
  bool IsPacketInOrder(uint16_t sequence_number) const override;
  void LastReceiveTimeNtp(uint32_t* secs, uint32_t* frac) const override;

  void IncomingPacket(const RTPHeader& rtp_header, size_t packet_length,
                      bool retransmitted);
  void FecPacketReceived(const RTPHeader& header, size_t packet_length);
  void SetMaxReorderingThreshold(int max_reordering_threshold);
  void ProcessBitrate();

 private:
  bool InOrderPacketInternal(uint16_t sequence_number) const;
  // Stores what the order of a packet depends on into |order_state_|;
  // called under |stream_lock_| after each change of it.
  void PublishOrderState();
  RtcpStreamStats CalculateRtcpStatistics();
  void UpdateJitter(const RTPHeader& header, uint32_t receive_time_secs,
                    uint32_t receive_time_frac);
  void UpdateCounters(const RTPHeader& rtp_header, size_t packet_length,
                      bool retransmitted, StreamDataCounters* counters);
  void NotifyRtpCallback();
  void NotifyRtcpCallback();

  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> stream_lock_;
  BitrateMeter incoming_bitrate_;
  uint32_t ssrc_;
  int max_reordering_threshold_;

  // Q4: 16 times the RFC 3550 jitter.
  int32_t jitter_q4_;
  uint32_t cumulative_loss_;

  int64_t last_receive_time_ms_;
  uint32_t last_receive_time_secs_;
  uint32_t last_receive_time_frac_;
  uint32_t last_received_timestamp_;
  uint16_t received_seq_first_;
  uint16_t received_seq_max_;
  uint16_t received_seq_wraps_;

  uint32_t received_packet_overhead_;
  StreamDataCounters receive_counters_;

  uint32_t last_report_inorder_packets_;
  uint32_t last_report_old_packets_;
  uint16_t last_report_seq_max_;
  RtcpStreamStats last_reported_statistics_;

  // The highest sequence number (bits 0..15), the reordering threshold
  // (bits 16..47) and whether a packet came in order yet (bit 63): written
  // under |stream_lock_|, read without it, so that asking a packet's order
  // before counting it takes no lock.
  std::atomic<uint64_t> order_state_;

  RtcpStatsListener* const rtcp_callback_;
  StreamDataCountersListener* const rtp_callback_;
  const std::atomic<StreamDataCountersListener*>* const rtp_listener_;
};

class ReceiveStatisticsImpl : public ReceiveStatistics,
                              public RtcpStatsListener,
                              public StreamDataCountersListener {
 public:
  explicit ReceiveStatisticsImpl(Clock* clock);
  ~ReceiveStatisticsImpl() override;

  // ReceiveStatistics.
  void IncomingPacket(const RTPHeader& header, size_t packet_length,
                      bool retransmitted) override;
  void FecPacketReceived(const RTPHeader& header,
                         size_t packet_length) override;
  StatisticianMap GetActiveStatisticians() const override;
  StreamStatistician* GetStatistician(uint32_t ssrc) const override;
  void SetMaxReorderingThreshold(int max_reordering_threshold) override;
  void RegisterRtcpStatisticsCallback(RtcpStatsListener* callback) override;
  void RegisterRtpStatisticsCallback(
      StreamDataCountersListener* callback) override;

  // ProcessModule.
  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

  // The process-thread name of NextProcessDelayMs.
  int64_t TimeUntilNextProcess() { return NextProcessDelayMs(); }

 private:
  // Listeners of the statisticians.
  void OnStatisticsUpdated(const RtcpStreamStats& statistics,
                           uint32_t ssrc) override;
  void OnCnameChanged(const char* cname, uint32_t ssrc) override;
  void OnDataCountersUpdated(const StreamDataCounters& counters,
                             uint32_t ssrc) override;

  // The statistician of |ssrc|, or null.
  StreamStatisticianImpl* FindStatistician(uint32_t ssrc) const;

  typedef std::map<uint32_t, StreamStatisticianImpl*> StatisticianImplMap;

  Clock* const clock_;
  const std::unique_ptr<CriticalSectionWrapper> receive_statistics_lock_;
  int64_t last_rate_update_ms_;
  StatisticianImplMap statisticians_;
  // The entry of the stream seen last, published once its statistician is
  // in it: packets of one stream come in runs, and the entries stay until
  // destruction, so the lookup for each packet needs no lock.
  mutable std::atomic<const StatisticianImplMap::value_type*> last_entry_{
      nullptr};
  // Kept for the streams that appear later: the threshold is usually set
  // (with NACK) before the first packet arrives.
  int max_reordering_threshold_;
  RtcpStatsListener* rtcp_stats_callback_;
  // Set under the lock, which a report holds while calling it (so that none
  // is under way once it is cleared); read first without the lock, so that a
  // packet pays nothing while no one listens.
  std::atomic<StreamDataCountersListener*> rtp_stats_callback_;
};

}  // namespace webrtc
