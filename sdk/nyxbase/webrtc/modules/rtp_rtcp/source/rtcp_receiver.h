#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_statistics_defines.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class Clock;
class RtcpCompoundParser;

// Consumes the incoming compound RTCP of one media stream: keeps what each
// remote SSRC reported (sender info, report blocks with round-trip times,
// CNAMEs, TMMBR and TMMBN, FIR de-duplication) and then triggers the
// reactions (retransmissions, key frames, bandwidth, statistics).
//
// Lock order: the RTCP sender's lock before this receiver's; the receiver
// lets go of its lock around its two calls into the sender.
class RTCPReceiver {
 public:
  // The listeners may be null; |owner| outlives the receiver.
  RTCPReceiver(int32_t id, Clock* clock, bool receiver_only,
               RtcpPacketCountListener* packet_type_counter_observer,
               RtcpBandwidthListener* rtcp_bandwidth_observer,
               RtcpKeyFrameListener* rtcp_intra_frame_observer,
               RtcpReceiverModule* owner);
  ~RTCPReceiver();

  // Walks every item of |parser|; always 0.
  int32_t IncomingRTCPPacket(RtcpPacketInfo& packet_info,
                             RtcpCompoundParser* parser);
  void TriggerCallbacksFromRTCPPacket(RtcpPacketInfo& packet_info);

  int64_t LastReceived();
  void SetRTCPStatus(RtcpMode method);
  int64_t LastReceivedReceiverReport() const;

  void SetSsrcs(uint32_t main_ssrc, const std::set<uint32_t>& registered);
  void SetRemoteSSRC(uint32_t ssrc);
  uint32_t RemoteSSRC() const;

  // Each out argument may be null.
  bool NTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac,
           uint32_t* rtcp_arrival_time_secs, uint32_t* rtcp_arrival_time_frac,
           uint32_t* rtcp_timestamp) const;
  // Of the last accepted SR: -1 while there was none.
  int32_t SenderInfoReceived(uint32_t* ntp_secs, uint32_t* ntp_frac,
                             uint32_t* rtp_timestamp, uint32_t* packet_count,
                             uint32_t* octet_count) const;
  bool LastReceivedXrReferenceTimeInfo(XrReceiveTimeInfo* info) const;

  int32_t RTT(uint32_t remote_ssrc, int64_t* last_rtt, int64_t* avg_rtt,
              int64_t* min_rtt, int64_t* max_rtt) const;
  bool GetAndResetXrRrRtt(int64_t* rtt_ms);
  int32_t StatisticsReceived(std::vector<RtcpReportBlock>* receive_blocks) const;
  // The stored CNAME; false when there is none.
  bool CNAME(uint32_t remote_ssrc, std::string* cname) const;

  // True once when no report block arrived for 3 intervals.
  bool RtcpRrTimeout(int64_t rtcp_interval_ms);
  // True once when the highest sequence number did not grow for 3.
  bool RtcpRrSequenceNumberTimeout(int64_t rtcp_interval_ms);

  // Expires remote TMMBR state after 25 s without RTCP; true when a new
  // TMMBN must be worked out.
  bool UpdateRTCPReceiveInformationTimers();

  int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* bounding_set_rec);
  int32_t TMMBRReceived(uint32_t size, uint32_t accumulated_size,
                        TmmbrSet* candidate_set);
  int32_t UpdateTMMBR();

  void RegisterRtcpStatisticsCallback(RtcpStatsListener* callback);
  RtcpStatsListener* GetRtcpStatisticsCallback();

  RtcpPacketCounters packet_counters() const;

 private:
  typedef std::map<uint32_t, ReceivedReportBlock*> ReportBlockInfoMap;
  typedef std::map<uint32_t, ReportBlockInfoMap> ReportBlockMap;

  RemoteSsrcInfo* CreateReceiveInformation(uint32_t remote_ssrc);
  RemoteSsrcInfo* GetReceiveInformation(uint32_t remote_ssrc);
  ReceivedReportBlock* CreateOrGetReportBlockInformation(uint32_t remote_ssrc,
                                                         uint32_t source_ssrc);
  const ReceivedReportBlock* GetReportBlockInformation(
      uint32_t remote_ssrc, uint32_t source_ssrc) const;

  void HandleSenderReceiverReport(RtcpCompoundParser* parser,
                                  RtcpPacketInfo& info);
  void HandleReportBlock(const RtcpCompoundParser& parser,
                         RtcpPacketInfo& info, uint32_t remote_ssrc);
  void HandleSDES(RtcpCompoundParser* parser);
  void HandleBYE(RtcpCompoundParser* parser);
  void HandleJitter(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleNACK(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandlePLI(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleFIR(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleSLI(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleRPSI(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandlePsfbApp(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleTMMBR(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleTMMBN(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleXr(RtcpCompoundParser* parser, RtcpPacketInfo& info);
  void HandleApp(RtcpCompoundParser* parser, RtcpPacketInfo& info);

  Clock* const clock_;
  const bool receiver_only_;
  RtcpMode method_;
  int64_t last_received_;
  RtcpReceiverModule* const owner_;

  const std::unique_ptr<CriticalSectionWrapper> crit_feedbacks_;
  RtcpBandwidthListener* const cb_rtcp_bandwidth_observer_;
  RtcpKeyFrameListener* const cb_rtcp_intra_frame_observer_;

  const std::unique_ptr<CriticalSectionWrapper> crit_rtcp_receiver_;
  uint32_t main_ssrc_;
  uint32_t remote_ssrc_;
  std::set<uint32_t> registered_ssrcs_;

  // The TMMBR bounding-set computation of the requests received.
  TmmbrNegotiator tmmbr_;

  // Of the last accepted SR.
  uint32_t remote_sender_ntp_secs_;
  uint32_t remote_sender_ntp_frac_;
  uint32_t remote_sender_rtp_timestamp_;
  uint32_t remote_sender_packet_count_;
  uint32_t remote_sender_octet_count_;
  uint32_t last_received_sr_ntp_secs_;
  uint32_t last_received_sr_ntp_frac_;

  XrReceiveTimeInfo remote_xr_receive_time_info_;
  uint32_t last_received_xr_ntp_secs_;
  uint32_t last_received_xr_ntp_frac_;
  int64_t xr_rr_rtt_ms_;

  ReportBlockMap received_report_blocks_;
  std::map<uint32_t, RemoteSsrcInfo*> received_info_map_;
  std::map<uint32_t, std::string> received_cname_map_;

  int64_t last_received_rb_ms_;
  int64_t last_increased_sequence_number_ms_;

  RtcpStatsListener* stats_callback_;
  RtcpPacketCountListener* const packet_type_counter_observer_;
  RtcpPacketCounters packet_type_counter_;
  NackRequestStats nack_stats_;
};

}  // namespace webrtc
