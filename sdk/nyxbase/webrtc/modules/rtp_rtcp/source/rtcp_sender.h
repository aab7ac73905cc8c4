#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_writers.h"
#include "webrtc/modules/rtp_rtcp/source/seq_lock.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class ReceiveStatistics;
class StreamStatistician;
class Transport;

// What the module knows at the moment of a send, filled in fresh each time.
struct RtcpFeedbackState {
  RtcpFeedbackState();

  uint8_t send_payload_type;
  uint32_t frequency_hz;
  uint32_t packets_sent;
  size_t media_bytes_sent;
  uint32_t send_bitrate;

  // When the last remote SR arrived, and its middle NTP bits.
  uint32_t last_rr_ntp_secs;
  uint32_t last_rr_ntp_frac;
  uint32_t remote_sr;

  bool has_last_xr_rr;
  XrReceiveTimeInfo last_xr_rr;

  // Reads the received TMMBN set for the TMMBR writer.
  RtcpBoundingSetSource* module;
};

// Decides when RTCP goes out and assembles each compound packet of one
// stream: reports with blocks about the streams received, SDES, feedback,
// and the histories the RTCP receiver needs for round-trip times.
//
// Lock order: this sender's lock before the RTCP receiver's.
class RTCPSender {
 public:
  // Report blocks per report, and CSRC CNAMEs, at most.
  static constexpr size_t kMaxReportBlocks = 31;
  static constexpr size_t kMaxMixedCnames = 15;
  static constexpr int kSrHistorySize = 60;

  // |receive_statistics| and |packet_type_counter_observer| may be null.
  RTCPSender(int32_t id, bool audio, Clock* clock,
             ReceiveStatistics* receive_statistics,
             RtcpPacketCountListener* packet_type_counter_observer);
  ~RTCPSender();

  int32_t RegisterSendTransport(Transport* outgoing_transport);

  RtcpMode Status() const;
  void SetRTCPStatus(RtcpMode method);

  bool Sending() const;
  int32_t SetSendingStatus(const RtcpFeedbackState& feedback_state,
                           bool enabled);

  bool REMB() const;
  void SetREMBStatus(bool enable);
  void SetREMBData(uint32_t bitrate, const std::vector<uint32_t>& ssrcs);

  bool TMMBR() const;
  void SetTMMBRStatus(bool enable);

  bool IJ() const;
  void SetIJStatus(bool enable);

  void SetStartTimestamp(uint32_t start_timestamp);
  void SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms);
  void SetSSRC(uint32_t ssrc);
  void SetRemoteSSRC(uint32_t ssrc);
  // -1 for null and for names of 256 bytes or more.
  int32_t SetCNAME(const char* c_name);
  int32_t AddMixedCNAME(uint32_t ssrc, const char* c_name);
  int32_t RemoveMixedCNAME(uint32_t ssrc);
  void SetCsrcs(const std::vector<uint32_t>& csrcs);
  void SetTargetBitrate(unsigned int target_bitrate);
  int32_t SetTMMBN(const TmmbrSet* bounding_set, uint32_t max_bitrate_kbit);
  int32_t SetApplicationSpecificData(uint8_t sub_type, uint32_t name,
                                     const uint8_t* data, uint16_t length);
  int32_t SetRTCPVoIPMetrics(const RtcpVoipMetric* voip_metric);
  void SendRtcpXrReceiverReferenceTime(bool enable);
  bool RtcpXrReceiverReferenceTime() const;

  bool TimeToSendRTCPReport(bool send_keyframe_before_rtp = false) const;
  int64_t SendTimeOfSendReport(uint32_t send_report);
  bool SendTimeOfXrRrReport(uint32_t mid_ntp, int64_t* time_ms) const;

  int32_t SendRTCP(const RtcpFeedbackState& feedback_state,
                   RtcpPacketKind packet_type, int32_t nack_size = 0,
                   const uint16_t* nack_list = nullptr, bool repeat = false,
                   uint64_t picture_id = 0);
  // |packet_types| is a bit set of RtcpPacketKind values.
  int32_t SendCompoundRTCP(const RtcpFeedbackState& feedback_state,
                           uint32_t packet_types,
                           int32_t nack_size = 0,
                           const uint16_t* nack_list = nullptr,
                           bool repeat = false, uint64_t picture_id = 0);

  // The time the next regular report is due, for tests and the module.
  int64_t NextReportTimeMs() const;
  RtcpPacketCounters packet_counters() const;

 private:
  struct BuildContext;

  int PrepareRTCP(const RtcpFeedbackState& feedback_state,
                  uint32_t packet_types,
                  int32_t nack_size, const uint16_t* nack_list, bool repeat,
                  uint64_t picture_id, uint8_t* buffer, size_t buffer_size);
  void PrepareReportBlocks(BuildContext* ctx);
  bool PrepareReport(const RtcpFeedbackState& feedback_state,
                     StreamStatistician* statistician,
                     RtcpReportBlock* report_block, uint32_t ntp_secs,
                     uint32_t ntp_frac);
  int32_t AddReportBlock(const RtcpReportBlock& report_block);
  void ScheduleNextReport(const RtcpFeedbackState& feedback_state);
  RtcpBuildResult Write(uint32_t kind, BuildContext* ctx);

  RtcpBuildResult BuildSR(BuildContext* ctx);
  RtcpBuildResult BuildRR(BuildContext* ctx);
  RtcpBuildResult BuildSDES(BuildContext* ctx);
  RtcpBuildResult BuildPLI(BuildContext* ctx);
  RtcpBuildResult BuildFIR(BuildContext* ctx);
  RtcpBuildResult BuildNACK(BuildContext* ctx);
  RtcpBuildResult BuildTMMBR(BuildContext* ctx);
  RtcpBuildResult BuildREMB(BuildContext* ctx);
  RtcpBuildResult BuildReceiverReferenceTime(BuildContext* ctx);

  // Pending kinds: kind -> volatile (written once) or not (sticky).
  void SetFlag(uint32_t kind, bool is_volatile);
  bool IsFlagPresent(uint32_t kind) const;
  bool ConsumeFlag(uint32_t kind, bool forced = false);
  bool AllVolatileFlagsConsumed() const;

  const int32_t id_;
  const bool audio_;
  Clock* const clock_;
  // Written under the lock; TimeToSendRTCPReport, asked for every frame
  // sent, reads these two without it.
  std::atomic<RtcpMode> method_;

  const std::unique_ptr<CriticalSectionWrapper> critical_section_transport_;
  Transport* cbTransport_;

  const std::unique_ptr<CriticalSectionWrapper> critical_section_rtcp_sender_;
  bool using_nack_;
  bool sending_;
  bool remb_enabled_;
  bool extended_jitter_report_enabled_;
  std::atomic<int64_t> next_time_to_send_rtcp_;

  uint32_t start_timestamp_;
  // The last frame's RTP time and capture time, set for every frame by the
  // sending thread (one at a time) without the lock and read together by
  // the report builder.
  SeqLock last_rtp_lock_;
  std::atomic<uint32_t> last_rtp_timestamp_;
  std::atomic<int64_t> last_frame_capture_time_ms_;
  uint32_t ssrc_;
  uint32_t remote_ssrc_;
  std::string cname_;

  ReceiveStatistics* const receive_statistics_;
  std::map<uint32_t, RtcpReportBlock> report_blocks_;
  std::map<uint32_t, std::string> csrc_cnames_;

  uint32_t last_send_report_[kSrHistorySize];
  int64_t last_rtcp_time_[kSrHistorySize];
  std::map<uint32_t, int64_t> last_xr_rr_;

  std::vector<uint32_t> csrcs_;
  uint8_t sequence_number_fir_;

  uint32_t remb_bitrate_;
  std::vector<uint32_t> remb_ssrcs_;

  TmmbrNegotiator tmmbr_help_;
  uint32_t tmmbr_send_;
  uint32_t packet_oh_send_;

  uint8_t app_sub_type_;
  uint32_t app_name_;
  std::vector<uint8_t> app_data_;

  bool xr_send_receiver_reference_time_enabled_;
  RtcpVoipMetric xr_voip_metric_;

  RtcpPacketCountListener* const packet_type_counter_observer_;
  RtcpPacketCounters packet_type_counter_;
  NackRequestStats nack_stats_;

  std::map<uint32_t, bool> report_flags_;
};

}  // namespace webrtc
