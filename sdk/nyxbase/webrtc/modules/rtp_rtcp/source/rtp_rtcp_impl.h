#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <set>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_send_observers.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

class PacedSender;
class ReceiveStatistics;
class RtpTelephoneEventListener;

// The receive-side bandwidth estimate a module forwards as its TMMBR
// target: the estimators of the receiving video engine implement it.
class RemoteEstimateSource {
 public:
  // The latest estimate and the SSRCs it covers; false while there is none.
  virtual bool LatestEstimate(std::vector<uint32_t>* ssrcs,
                              uint32_t* bitrate_bps) const = 0;

 protected:
  virtual ~RemoteEstimateSource() {}
};

enum KeyFrameRequestMethod {
  kKeyFrameRequestFirRtp = 1,
  kKeyFrameRequestPliRtcp = 2,
  kKeyFrameRequestFirRtcp = 3,
};

// One RTP stream's module: owns its RTP sender, RTCP sender and RTCP
// receiver, and runs every 5 ms on a process thread (bitrates, round-trip
// times, receiver-report timeouts, regular RTCP).
//
// Locks: the module holds none of its own while it calls into its parts,
// the pacer or the transport, so the packet router may hold its lock while
// the pacer's thread calls TimeToSendPacket and TimeToSendPadding here, and
// a NACK arriving at the same time may hand retransmissions to the pacer.
// Only the RTT value has a lock of its own. The parts' order holds: RTCP
// sender before RTCP receiver.
class ModuleRtpRtcpImpl : public ProcessModule,
                          public PacedRtpModule,
                          public RtcpReceiverModule,
                          public RtcpBoundingSetSource {
 public:
  static constexpr int64_t kProcessIntervalMs = 5;
  static constexpr int64_t kBitrateProcessIntervalMs = 10;
  static constexpr int64_t kRttProcessIntervalMs = 1000;
  static constexpr int kMaxNackEntriesPerPacket = 253;

  struct Configuration {
    Configuration();

    int32_t id;
    bool audio;
    bool receiver_only;
    Clock* clock;
    ReceiveStatistics* receive_statistics;
    Transport* outgoing_transport;
    RtcpKeyFrameListener* intra_frame_callback;
    RtcpBandwidthListener* bandwidth_callback;
    RttObserver* rtt_stats;
    RtcpPacketCountListener* rtcp_packet_type_counter_observer;
    RtpTelephoneEventListener* audio_messages;
    RemoteEstimateSource* remote_bitrate_estimator;
    PacedSender* paced_sender;
    BitrateStatisticsObserver* send_bitrate_observer;
    FrameCountObserver* send_frame_count_observer;
    SendSideDelayObserver* send_side_delay_observer;
  };

  // The real-time clock stands in when the configuration has none.
  static ModuleRtpRtcpImpl* Create(const Configuration& configuration);

  explicit ModuleRtpRtcpImpl(const Configuration& configuration);
  ~ModuleRtpRtcpImpl() override;

  // Process thread.
  int64_t TimeUntilNextProcess();
  int64_t NextProcessDelayMs() override { return TimeUntilNextProcess(); }
  int32_t Process() override;

  // Receive side.
  int32_t IncomingRtcpPacket(const uint8_t* incoming_packet, size_t length);
  void SetRemoteSSRC(uint32_t ssrc);
  uint32_t RemoteSSRC() const;

  // Sizes.
  int32_t SetMaxTransferUnit(uint16_t mtu);
  int32_t SetTransportOverhead(bool tcp, bool ipv6,
                               uint8_t authentication_overhead = 0);
  uint16_t MaxPayloadLength() const;
  uint16_t MaxDataPayloadLength() const;

  // Send payloads and extensions.
  int32_t RegisterSendPayload(const CodecInst& voice_codec);
  int32_t RegisterSendPayload(const VideoCodec& video_codec);
  int32_t DeRegisterSendPayload(int8_t payload_type);
  int32_t RegisterSendRtpHeaderExtension(RTPExtensionType type, uint8_t id);
  int32_t DeregisterSendRtpHeaderExtension(RTPExtensionType type);

  // Identity.
  uint32_t StartTimestamp() const;
  void SetStartTimestamp(uint32_t timestamp);
  uint16_t SequenceNumber() const;
  void SetSequenceNumber(uint16_t seq);
  bool SetRtpStateForSsrc(uint32_t ssrc, const RtpState& rtp_state);
  bool GetRtpStateForSsrc(uint32_t ssrc, RtpState* rtp_state);
  uint32_t SSRC() const override;
  void SetSSRC(uint32_t ssrc);
  void SetCsrcs(const std::vector<uint32_t>& csrcs);

  // RTX.
  void SetRtxSendStatus(int mode);
  int RtxSendStatus() const;
  void SetRtxSsrc(uint32_t ssrc);
  void SetRtxSendPayloadType(int payload_type, int associated_payload_type);
  std::pair<int, int> RtxSendPayloadType() const;

  // Sending.
  int32_t SetSendingStatus(bool sending);
  bool Sending() const;
  void SetSendingMediaStatus(bool sending);
  bool SendingMedia() const override;
  void BitrateSent(uint32_t* total_rate, uint32_t* video_rate,
                   uint32_t* fec_rate, uint32_t* nack_rate) const;
  int32_t SendOutgoingData(FrameType frame_type, int8_t payload_type,
                           uint32_t time_stamp, int64_t capture_time_ms,
                           const uint8_t* payload_data, size_t payload_size,
                           const RTPFragmentationHeader* fragmentation = nullptr,
                           const RtpVideoHeader* rtp_video_hdr = nullptr);
  bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number,
                        int64_t capture_time_ms, bool retransmission) override;
  size_t TimeToSendPadding(size_t bytes) override;
  void RegisterSendChannelRtpStatisticsCallback(
      StreamDataCountersListener* callback);
  StreamDataCountersListener* GetSendChannelRtpStatisticsCallback() const;

  // RTCP.
  RtcpMode GetRtcpMode() const;
  int32_t SetRtcpMode(RtcpMode method);
  int32_t SetCNAME(const char* c_name);
  int32_t RemoteCNAME(uint32_t remote_ssrc, char c_name[256]) const;
  int32_t RemoteNTP(uint32_t* received_ntpsecs, uint32_t* received_ntpfrac,
                    uint32_t* rtcp_arrival_time_secs,
                    uint32_t* rtcp_arrival_time_frac,
                    uint32_t* rtcp_timestamp) const;
  int32_t AddMixedCNAME(uint32_t ssrc, const char* c_name);
  int32_t RemoveMixedCNAME(uint32_t ssrc);
  int32_t RTT(uint32_t remote_ssrc, int64_t* rtt, int64_t* avg_rtt,
              int64_t* min_rtt, int64_t* max_rtt) const;
  int32_t SendRTCP(RtcpPacketKind rtcp_packet_type);
  int32_t SendCompoundRTCP(const std::set<RtcpPacketKind>& rtcp_packet_types);
  int32_t SendRTCPReferencePictureSelection(uint64_t picture_id);
  int32_t SendRTCPSliceLossIndication(uint8_t picture_id);
  int32_t DataCountersRTP(size_t* bytes_sent, uint32_t* packets_sent) const;
  void GetSendStreamDataCounters(StreamDataCounters* rtp_counters,
                                 StreamDataCounters* rtx_counters) const;
  int32_t RemoteRTCPReportBlocks(std::vector<RtcpReportBlock>* receive_blocks) const;
  int32_t RemoteRTCPSenderInfo(uint32_t* ntp_secs, uint32_t* ntp_frac,
                               uint32_t* rtp_timestamp, uint32_t* packet_count,
                               uint32_t* octet_count) const;
  int32_t SetRTCPApplicationSpecificData(uint8_t sub_type, uint32_t name,
                                         const uint8_t* data, uint16_t length);
  int32_t SetRTCPVoIPMetrics(const RtcpVoipMetric* voip_metric);
  void SetRtcpXrRrtrStatus(bool enable);
  bool RtcpXrRrtrStatus() const;
  bool RembEnabled() const;
  void SetRembEnabled(bool enable);
  void SetREMBData(uint32_t bitrate, const std::vector<uint32_t>& ssrcs);
  bool ExtendedJitterReportEnabled() const;
  void SetExtendedJitterReportEnabled(bool enable);
  bool TmmbrEnabled() const;
  void SetTmmbrEnabled(bool enable);
  int SelectiveRetransmissions() const;
  int SetSelectiveRetransmissions(uint8_t settings);
  int32_t SendNACK(const uint16_t* nack_list, uint16_t size);
  void SetStorePacketsStatus(bool enable, uint16_t number_to_store);
  bool StorePackets() const;
  void RegisterRtcpStatisticsCallback(RtcpStatsListener* callback);
  RtcpStatsListener* GetRtcpStatisticsCallback();

  // Audio.
  int32_t SetAudioPacketSize(uint16_t packet_size_samples);
  int32_t SendTelephoneEventOutband(uint8_t key, uint16_t time_ms,
                                    uint8_t level);
  int32_t SetSendREDPayloadType(int8_t payload_type);
  int32_t SendREDPayloadType(int8_t* payload_type) const;
  int32_t SetAudioLevel(uint8_t level_d_bov);

  // Video.
  void SetTargetSendBitrate(uint32_t bitrate_bps);
  int32_t SetGenericFECStatus(bool enable, uint8_t payload_type_red,
                              uint8_t payload_type_fec);
  int32_t GenericFECStatus(bool* enable, uint8_t* payload_type_red,
                           uint8_t* payload_type_fec);
  int32_t SetFecParameters(const FecProtectionParams* delta_params,
                           const FecProtectionParams* key_params);
  int32_t SetKeyFrameRequestMethod(KeyFrameRequestMethod method);
  int32_t RequestKeyFrame();

  // RtcpBoundingSetSource.
  int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* bounding_set) override;

  // RtcpReceiverModule: what the RTCP receiver asks of its module.
  void OnRequestSendReport() override;
  void OnReceivedNACK(const std::vector<uint16_t>& nack_sequence_numbers)
      override;
  int32_t SetTMMBN(const TmmbrSet* bounding_set) override;
  int64_t SendTimeOfSendReport(uint32_t send_report) override;
  bool SendTimeOfXrRrReport(uint32_t mid_ntp, int64_t* time_ms) const override;

  RtcpFeedbackState GetFeedbackState();

  // For tests: the owned parts.
  RTPSender* rtp_sender() { return &rtp_sender_; }
  RTCPSender* rtcp_sender() { return &rtcp_sender_; }
  RTCPReceiver* rtcp_receiver() { return &rtcp_receiver_; }
  uint16_t PacketOverhead() const { return packet_overhead_; }

 private:
  void SetRtcpReceiverSsrcs(uint32_t main_ssrc);
  void set_rtt_ms(int64_t rtt_ms);
  int64_t rtt_ms() const;
  bool TimeToSendFullNackList(int64_t now) const;
  // The module's RTT, else the RTCP receiver's average to the remote SSRC.
  int64_t RttForNack() const;

  RTPSender rtp_sender_;
  RTCPSender rtcp_sender_;
  RTCPReceiver rtcp_receiver_;

  Clock* const clock_;
  const bool audio_;
  bool collision_detected_;
  int64_t last_process_time_;
  int64_t last_bitrate_process_time_;
  int64_t last_rtt_process_time_;
  uint16_t packet_overhead_;
  int64_t nack_last_time_sent_full_;
  uint16_t nack_last_seq_number_sent_;
  KeyFrameRequestMethod key_frame_req_method_;
  RemoteEstimateSource* const remote_bitrate_;
  RttObserver* const rtt_stats_;
  const std::unique_ptr<CriticalSectionWrapper> critical_section_rtt_;
  int64_t rtt_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ModuleRtpRtcpImpl);
};

}  // namespace webrtc
