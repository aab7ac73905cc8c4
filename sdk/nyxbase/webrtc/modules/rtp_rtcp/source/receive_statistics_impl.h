#pragma once

#include <atomic>
#include <map>
#include <memory>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/bitrate_meter.h"
#include "webrtc/modules/rtp_rtcp/source/seq_lock.h"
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
  // What the packets left behind: written by the receiving thread alone,
  // which keeps the working copy and publishes it after each packet.
  struct PacketState {
    StreamDataCounters counters;
    int64_t last_receive_time_ms = 0;
    uint32_t last_receive_time_secs = 0;
    uint32_t last_receive_time_frac = 0;
    uint32_t last_received_timestamp = 0;
    // Q4: 16 times the RFC 3550 jitter.
    int32_t jitter_q4 = 0;
    uint32_t ssrc = 0;
    uint32_t packet_overhead = 12;
    uint16_t seq_first = 0;
    uint16_t seq_max = 0;
    uint16_t seq_wraps = 0;
  };

  bool InOrderPacketInternal(uint16_t sequence_number) const;
  RtcpStreamStats CalculateRtcpStatistics(const PacketState& packets);
  void UpdateJitter(const RTPHeader& header, uint32_t receive_time_secs,
                    uint32_t receive_time_frac);
  void UpdateCounters(const RTPHeader& rtp_header, size_t packet_length,
                      bool retransmitted);
  // Makes |packets_| what readers see, and the order state with it.
  void Publish(bool order_changed);
  // What was published last, whole.
  PacketState Published() const;

  // |packets_| as readers see it. Field by field, each load as wide as the
  // store before it: a wider copy of values just written waits for them.
  struct AtomicPacketCounter {
    std::atomic<size_t> header_bytes{0};
    std::atomic<size_t> payload_bytes{0};
    std::atomic<size_t> padding_bytes{0};
    std::atomic<uint32_t> packets{0};
  };
  struct PublishedState {
    SeqLock lock;
    std::atomic<int64_t> first_packet_time_ms{-1};
    AtomicPacketCounter transmitted;
    AtomicPacketCounter retransmitted;
    AtomicPacketCounter fec;
    std::atomic<int64_t> last_receive_time_ms{0};
    std::atomic<uint32_t> last_receive_time_secs{0};
    std::atomic<uint32_t> last_receive_time_frac{0};
    std::atomic<uint32_t> last_received_timestamp{0};
    std::atomic<int32_t> jitter_q4{0};
    std::atomic<uint32_t> ssrc{0};
    std::atomic<uint16_t> seq_first{0};
    std::atomic<uint16_t> seq_max{0};
    std::atomic<uint16_t> seq_wraps{0};
  };

  Clock* const clock_;
  // Taken by the readers that make reports, never by a packet.
  const std::unique_ptr<CriticalSectionWrapper> report_lock_;
  BitrateMeter incoming_bitrate_;
  std::atomic<int> max_reordering_threshold_;

  // IncomingPacket and FecPacketReceived come from one thread at a time
  // (the receive path); only they touch |packets_|. Every other reader
  // takes |published_|.
  PacketState packets_;
  PublishedState published_;

  // The highest sequence number (bits 0..15) and whether a packet came in
  // order yet (bit 63), so that asking a packet's order before counting it
  // costs one load.
  std::atomic<uint64_t> order_state_;

  // Under |report_lock_|.
  uint32_t cumulative_loss_;
  uint32_t last_report_inorder_packets_;
  uint32_t last_report_old_packets_;
  uint16_t last_report_seq_max_;
  RtcpStreamStats last_reported_statistics_;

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
